/*
 * vx_ui: the suite's user-interface and utility library.
 * Text copies, path and URL helpers, IPv4 address ranges and subnets.
 * Every deliverable imports it; all text is single-byte ANSI.
 */
#ifndef VX_UI_H
#define VX_UI_H

#include <windows.h>

#ifdef VXUI_BUILDING
#define VXUI_API __declspec(dllexport)
#else
#define VXUI_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Size of every path buffer the path helpers write to or extend. */
#define VXUI_PATH_LEN 260

/* A parsed address range (first and last address) or subnet (network and
   mask), addresses in host byte order. */
typedef struct VXUI_ADDRESS_PAIR {
  UINT32 first;
  UINT32 second;
} VXUI_ADDRESS_PAIR;

/* Copies at most capacity - 1 characters and always terminates dst
   (nothing is written when capacity is 0). A null source copies "". */
VXUI_API void WINAPI VXUI_BufCopy(char* dst, const char* src, int capacity);

/* 0 when two file names or URLs are equal without regard to letter case
   ('\' and '/' count as the same); otherwise <0 or >0 like strcmp. */
VXUI_API int WINAPI VXUI_stricmpf(const char* a, const char* b);

/* Append "\" or "/" in place unless the text already ends with one. The
   buffer is VXUI_PATH_LEN bytes; a full buffer is left unchanged. */
VXUI_API void WINAPI VXUI_EnsureEndBackslash(char* text);
VXUI_API void WINAPI VXUI_EnsureEndSlash(char* text);
/* Removes one trailing "/" in place. */
VXUI_API void WINAPI VXUI_StripEndSlash(char* text);

/* Splits a URL path or file path into directory (with its trailing
   separator), file name and extension (without its dot). Each out buffer,
   when not null, is VXUI_PATH_LEN bytes. `reserved` must be null. */
VXUI_API void WINAPI VXUI_ParsePath(const char* path, void* reserved, char* directory, char* file_name,
                                    char* extension);

/* Splits a URL into scheme (without "://"), host (without user, password
   and port) and the rest (port and path: ":8080/a/b"). Out buffers, when not
   null, are VXUI_PATH_LEN bytes. Returns nonzero when the URL had a host. */
VXUI_API BOOL WINAPI VXUI_ParseURL(const char* url, char* scheme, char* host, char* rest);

/* Text forms: a range is "first-last" ("192.0.2.1-192.0.2.9"); a subnet is
   "address/mask" with a dotted mask or a prefix length
   ("192.0.2.0/255.255.255.0", "192.0.2.0/24"). */
VXUI_API BOOL WINAPI VXUI_IsAddressRangeString(const char* text);
VXUI_API BOOL WINAPI VXUI_IsSubnetString(const char* text);
VXUI_API BOOL WINAPI VXUI_ParseAddressRangeString(const char* text, VXUI_ADDRESS_PAIR* range);
VXUI_API BOOL WINAPI VXUI_ParseSubnetString(const char* text, VXUI_ADDRESS_PAIR* subnet);
/* out holds at least 32 bytes. */
VXUI_API void WINAPI VXUI_AddressRangeToString(const VXUI_ADDRESS_PAIR* range, char* out);
VXUI_API void WINAPI VXUI_SubnetToString(const VXUI_ADDRESS_PAIR* subnet, char* out);
VXUI_API BOOL WINAPI VXUI_IsAddressInSubnet(UINT32 address, const VXUI_ADDRESS_PAIR* subnet);
VXUI_API BOOL WINAPI VXUI_IsAddressStringInSubnet(const char* address, const VXUI_ADDRESS_PAIR* subnet);
VXUI_API BOOL WINAPI VXUI_IsAddressStringInAddressRange(const char* address, const VXUI_ADDRESS_PAIR* range);

/* Parses a dotted IPv4 address ("192.0.2.7") into host byte order. */
VXUI_API BOOL WINAPI VXUI_ParseDottedAddress(const char* text, UINT32* address);

#ifdef __cplusplus
}
#endif

#endif /* VX_UI_H */
