// The URL exports of the site manager: status texts, content classes, a
// record's full URL and the file its data is saved to.
#include <cstring>
#include <string>

#include "link_tables.h"
#include "link_url.h"
#include "vx_win_barrier.h"
#include "vx_win_text.h"
#include "vxla.h"

using namespace vxlink;

namespace {

// The extension of a saved data file: at most three letters or digits after
// the last '.' of the path's last segment, else "HTM". The path comes from a
// page, so nothing else (separators, ':', '.') may reach the file name.
std::string SaveExtension(const char* path) {
  const char* segment = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') segment = p + 1;
  const char* dot = strrchr(segment, '.');
  if (!dot) return "HTM";
  std::string ext;
  for (const char* p = dot + 1; *p && ext.size() < 3; ++p) {
    if (!isalnum(static_cast<unsigned char>(*p))) break;
    ext += *p;
  }
  return ext.empty() ? "HTM" : ext;
}

}  // namespace

extern "C" {

char* WINAPI VXLA_GetErrorString(int code, char* out) try {
  if (!out) return out;
  const LinkStatus* row = LinkStatus_Find(nullptr, code);
  strcpy(out, row ? row->text : "");
  return out;
} VXW_BARRIER(out)

int WINAPI GetHTTPContentType(LinkAnalysisDataStruct* data, const char* url) try {
  if (!url) return 1;
  const char* slash = strrchr(url, '/');
  const char* segment = slash ? slash + 1 : url;
  const char* dot = strrchr(segment, '.');
  const char* ext = dot ? dot + 1 : "";
  size_t n = strlen(ext);
  if (n && data) {
    for (const LinkFileType& row : data->fileTypes)
      for (int i = 0; i < row.count && i < LINK_MAX_EXTENSIONS; ++i)
        if (strnlen(row.extensions[i], sizeof row.extensions[i]) >= n && _strnicmp(row.extensions[i], ext, n) == 0)
          return row.classId;
  }
  return strstr(segment, "map") ? 13 : 1;
} VXW_BARRIER(1)

void WINAPI VXLA_ConstructFullURL(LinkAnalysisDataStruct* data, const LinkPageRecord* record, char* out,
                                  BOOL with_port) try {
  if (!out) return;
  out[0] = 0;
  if (!data || !record) return;
  bool outside = record->pageFlags & LINK_PAGE_OUTSIDE;
  bool web = record->schemeKind == LINK_SCHEME_HTTP || record->schemeKind == LINK_SCHEME_HTTPS;
  std::string path(record->path, strnlen(record->path, sizeof record->path));
  std::string host(record->host, strnlen(record->host, sizeof record->host));
  if (outside || data->searchMode != 1) {
    if (web && (outside || with_port))
      LinkUrl_Join(data, record, host.c_str(), path.c_str(), out, 0, true);
    else
      vxw::CopyBounded(out, kUrlLen, path.c_str());
    return;
  }
  std::string local = data->localFilePath;
  if (path == "/") {
    local += data->startingPage;
  } else {
    for (char& c : path)
      if (c == '/') c = '\\';
    local += path;
  }
  vxw::CopyBounded(out, kUrlLen, local.c_str());
} VXW_BARRIER()

char* WINAPI VXLA_ComputeSaveFilename(LinkAnalysisDataStruct* data, const LinkPageRecord* record, char* out) try {
  if (!out) return out;
  out[0] = 0;
  if (!data || !record) return out;
  std::string path(record->path, strnlen(record->path, sizeof record->path));
  std::string name = std::string(data->dataFolder) + std::to_string(record->index) + "." + SaveExtension(path.c_str());
  vxw::CopyBounded(out, MAX_PATH, name.c_str());
  return out;
} VXW_BARRIER(out)

}  // extern "C"
