// The proxy report's section list and its selection from a template (see
// proxy_sections.h).
#include "proxy_sections.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {

const char* const kSectionNames[PROX_SectionCount] = {
    "TopWeekdays",      "TopHours",          "TopExtensions",       "TopSuffixes",       "TopCountries",
    "TopForms",         "TopDownloads",      "TopDocuments",        "TopDirectory",      "TopCompanies",
    "TopVisitedSites",  "TopReferers",       "TopBrowsers",         "TopPlatforms",      "TopCities",
    "TopStates",        "TopVisitors",       "TopServerErrors",     "TopClientErrors",   "TopFormErrors",
    "GeneralStats",     "TechnicalStats",    "ActivityStats",       "TopSpiders",        "TopNetscape",
    "TopExplorer",      "TopUploads",        "TopAuthUsers",        "TopBandwidth",      "TopUsers",
    "TopSearchEngines", "TopSearchKeywords", "DetailedProxyStatus", "SummaryProxyStatus",
};

// Templates are read in chunks of this size; a variable is counted only
// when its closing "%%" lies in the same chunk as its opening one.
constexpr size_t kChunk = 10240;
// Longer names are no variable of any section and are passed over.
constexpr size_t kMaxName = 219;

void Reset(ProxReportSectionList& list) {
  list.count = PROX_SectionCount;
  for (size_t i = 0; i < PROX_SectionCount; ++i) list.entries[i] = {kSectionNames[i], 0, 1, 0};
}

// The number after the name's last '[' (0 when there is none).
uint16_t RowOf(std::string_view name) {
  const size_t open = name.rfind('[');
  if (open == std::string_view::npos) return 0;
  uint32_t n = 0;
  for (size_t i = open + 1; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    n = n * 10 + static_cast<uint32_t>(name[i] - '0');
    if (n > 0xFFFF) return 0xFFFF;
  }
  return static_cast<uint16_t>(n);
}

void Select(ProxReportSectionList& list, std::string_view name) {
  if (name.size() > kMaxName) return;
  for (ProxSectionEntry& e : list.entries) {
    const size_t n = strlen(e.name);
    if (n > name.size() || _strnicmp(name.data(), e.name, n) != 0) continue;
    e.selected = 1;
    e.topRow = std::max(e.topRow, RowOf(name));
    return;
  }
}

struct FileCloser {
  HANDLE h;
  ~FileCloser() { CloseHandle(h); }
};

}  // namespace

ProxReportSectionList ProxInitialSectionList() {
  ProxReportSectionList list;
  Reset(list);
  for (ProxSection s : {PROX_GeneralStats, PROX_TechnicalStats, PROX_ActivityStats}) list.entries[s].selected = 1;
  return list;
}

void ProxLoadSectionSelection(ProxReportSectionList& list, const char* templatePath) {
  Reset(list);
  if (!templatePath) return;
  HANDLE file = CreateFileA(templatePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  FileCloser closer{file};
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) return;
  const uint64_t total = static_cast<uint64_t>(size.QuadPart);
  std::string chunk(kChunk, '\0');

  uint64_t pos = 0;
  while (pos < total) {
    const DWORD want = static_cast<DWORD>(std::min<uint64_t>(kChunk, total - pos));
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(pos);
    DWORD got = 0;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !ReadFile(file, chunk.data(), want, &got, nullptr) ||
        got != want)
      return;  // a short read keeps what was found before it
    const std::string_view data(chunk.data(), got);
    size_t next = 0;                          // just after the last complete variable
    size_t pending = std::string_view::npos;  // an opening "%%" whose name the chunk cut off
    for (size_t i = 0;;) {
      const size_t open = data.find("%%", i);
      if (open == std::string_view::npos) break;
      const size_t close = data.find("%%", open + 2);
      if (close == std::string_view::npos) {
        pending = open;
        break;
      }
      Select(list, data.substr(open + 2, close - open - 2));
      next = i = close + 2;
    }
    if (pos + got >= total) break;
    // A cut variable is read again whole with the next chunk; one that fills
    // the chunk from its start is too long for any section and is passed.
    if (pending != std::string_view::npos)
      pos += pending > 0 ? pending : got;
    else if (next > 0)
      pos += next;
    else
      pos += data.back() == '%' ? got - 1 : got;  // a lone '%' may open a variable with the next chunk
  }
}
