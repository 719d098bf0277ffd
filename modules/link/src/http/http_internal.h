// What the client's files share among themselves.
#pragma once

#include <string>

#include "spider_http.h"

namespace vxlink {

// A record's host without a port the URL splitter left in it
// ("localhost:38919"), and the record's port with that one in place.
std::string HostName(const LinkPageRecord* record);
int HostPort(const LinkPageRecord* record);

// The request text for record (method "HEAD" or "GET").
std::string BuildRequest(LinkAnalysisDataStruct* data, const LinkPageRecord* record, const LinkWorkerBlock* block,
                         const char* method);
// The request as the debug log shows it: login values masked.
std::string MaskCredentials(const std::string& request);
// Writes the answer's body of a fetched record to its save file; 1/0.
int WriteDataFile(LinkAnalysisDataStruct* data, const LinkPageRecord* record, const LinkWorkerBlock* block);
// The file below folder that a local-folder path names; false when the
// decoded path leaves the folder or is no plain file name.
bool LocalFileFor(const char* folder, const char* relative, std::string* out);
// Does host domain-match domain (equal, or ending in "." + domain, and not
// an address)?
bool DomainMatches(const char* host, const char* domain);
// The text of the first stored cookie that covers host and path; empty
// when none.
std::string CookieFor(LinkAnalysisDataStruct* data, const char* host, const char* path);
// The end of the answer's header in [data, data + length): the offset just
// past the blank line, or 0 when there is none.
uint32_t HeaderEnd(const char* data, uint32_t length);

}  // namespace vxlink
