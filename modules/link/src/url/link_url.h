// The spider's URL toolkit: schemes, splitting, resolving, joining, the URL
// hash, entity decoding with percent-encoding, and the HTML attribute
// reader. Pages are hostile input: every reader takes a length and never
// reads past it, and every copy is cut to its buffer.
#pragma once

#include <cstdint>

#include "vxla.h"

namespace vxlink {

constexpr int kUrlLen = 1024;  // URL and path buffers
constexpr int kHostLen = 64;   // host names kept by the splitter (63 characters)

int LinkUrl_HasScheme(const char* text);
// kind and flags as the scheme table finds them; 0x20 marks an absolute
// URL. A kind of 8 (https) on entry is kept.
void LinkUrl_Classify(const char* text, int* kind, uint32_t* flags);
int LinkUrl_SchemeClass(const char* text);
// out (kUrlLen) = text without "http://", "//" or "https://"; with port,
// the port is taken out of it too.
void LinkUrl_StripScheme(char* out, const char* text, int* port);
void LinkUrl_TakePort(char* text, int* port);
// Splits url (kUrlLen, in/out) into host (kUrlLen... cut to 63), path,
// port and the credentials inside it (user and password buffers of
// LINK_USER_LEN, cut to 40 characters). Returns 1.
int LinkUrl_Split(const LinkAnalysisDataStruct* data, const char* base_host, char* host, char* url, uint32_t* flags,
                  int* kind, int* port, char* user, char* password);

struct LinkUrlParts {
  char scheme[256];
  char host[256];
  char user[41];
  char password[41];
  char path[1024];
  char extra[256];
  int port;
};
// Canonical form of url into out (kUrlLen); null when it does not parse.
char* LinkUrl_Canonicalize(const char* url, LinkUrlParts* parts, char* out);
// relative (kUrlLen, in/out) against base; the canonical result in out.
char* LinkUrl_Resolve(char* relative, const char* base, int base_kind, char* out);
// host and path joined into a full URL in out (kUrlLen); mode 1 is the
// local folder. Returns the scheme kind.
int LinkUrl_Join(const LinkAnalysisDataStruct* data, const LinkPageRecord* record, const char* host,
                 const char* path, char* out, int mode, bool with_port);
// url (kUrlLen, in/out) into "http://host" or the scheme and host, and the
// path (kUrlLen each).
void LinkUrl_SplitHostPath(char* url, char* scheme_host, char* path, bool with_scheme);
int LinkUrl_IsBelow(const LinkAnalysisDataStruct* data, const char* host_a, const char* path_a, const char* host_b,
                    const char* path_b);
int LinkUrl_IsSame(const LinkAnalysisDataStruct* data, const char* host_a, const char* path_a, const char* host_b,
                   const char* path_b, int* had_query);
uint32_t LinkUrl_Hash(const char* host, const char* path);
// Decodes the entities of length bytes of text, then percent-encodes
// blanks, controls and bytes above 127 into out. 0 when it does not fit.
int LinkUrl_Encode(const char* text, int length, char* out, int out_size);
const char* LinkUrl_FindAttributeValue(const LinkAnalysisDataStruct* data, const char* text, int* remaining,
                                       bool seek_equals, int* status);
const char* LinkUrl_CopyAttributeValue(const LinkAnalysisDataStruct* data, const char* text, int* remaining,
                                       char* out, int out_size, int* status, char end1, char end2);
void LinkUrl_ReplaceChar(const char* text, char from, char to, int length, char* out, bool terminate);
int LinkUrl_IsValidMailto(const char* address);
int LinkUrl_IsDottedNumber(const char* host);
const LinkStatus* LinkStatus_Find(const LinkAnalysisDataStruct* data, int code);
// The site name key of a web server name into key (64 bytes).
void LinkUrl_SiteKey(const char* server, char* key);

}  // namespace vxlink
