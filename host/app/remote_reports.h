// The remote users' report folders under the users root: reading a report's
// status.rep, naming reports, listing, deleting and ageing them.
#pragma once

#include <string>
#include <vector>

#include "vx_remote_status.h"

struct RemoteUserSession;

namespace vxh::remote {

// "<user>\<digits>" with a plain user name; for a session that is not an
// administrator the user must be its own name. item may also use "/".
bool IsReportItem(const std::string& item, const RemoteUserSession* session, std::string* normalised);

// Reads the whole status file of the report folder item (already checked);
// texts are made NUL-terminated within their fields. False when it cannot be
// opened or is short.
bool ReadStatusFile(const std::string& users_root, const std::string& item, RemoteReportStatusFile* status);

std::string StatusFilePath(const std::string& users_root, const std::string& item);

// Report folders of one user ("<user>\<name>"), and every user\report pair;
// names beginning with "." are skipped.
std::vector<std::string> ListUserReports(const std::string& users_root, const std::string& user);
std::vector<std::string> ListAllReports(const std::string& users_root);

// Deletes the files of the report folder item, the folder, then the user's
// folder when it is empty. False when the folder stays.
bool DeleteReportFolder(const std::string& users_root, const std::string& item);

// Removes every report whose submission time is older than days days of
// 86,400 seconds before now (a local-time FILETIME); returns how many.
int RemoveOldReports(const std::string& users_root, int days, const FILETIME& now_local);

// The report's output extension by its format text: "htm" "doc" "xls" "cvs" "txt".
const char* ReportExtension(const char* format);

}  // namespace vxh::remote
