// The cached report languages (see report_language_cache.h).
#include "report_language_cache.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include "analysis_settings.h"
#include "engine_hooks.h"
#include "language_vars.h"
#include "report_language.h"

namespace {

// What a file looked like when it was read; a file that is missing has a
// stamp too, so its appearance counts as a change.
struct Stamp {
  bool exists = false;
  FILETIME written{};
  uint64_t size = 0;
  bool operator==(const Stamp& o) const {
    return exists == o.exists && written.dwLowDateTime == o.written.dwLowDateTime &&
           written.dwHighDateTime == o.written.dwHighDateTime && size == o.size;
  }
};

Stamp StampOf(const std::string& path) {
  Stamp stamp;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return stamp;
  stamp.exists = true;
  stamp.written = data.ftLastWriteTime;
  stamp.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return stamp;
}

struct Entry {
  std::string folder, language;
  Stamp ini, rpl;
  ReportLanguage* record = nullptr;  // never handed out: callers get copies
};

// Languages in use are few (one per report language of the module folder).
constexpr size_t kEntries = 4;

struct Cache {
  std::mutex lock;
  std::vector<Entry> entries;
};

// Kept for the life of the process: freeing at unload would race the
// library's own teardown for nothing.
Cache& TheCache() {
  static Cache* cache = new Cache;
  return *cache;
}

std::string RplPath(const std::string& folder, const std::string& language) {
  return folder + "Template\\" + language + ".RPL";
}

}  // namespace

int LoadReportLanguageCached(const std::string& moduleFolder, const std::string& language, ReportLanguage** out) {
  *out = nullptr;
  const std::string rpl = RplPath(moduleFolder, language);
  const Stamp ini = StampOf(moduleFolder + "REPORT.INI"), rplStamp = StampOf(rpl);
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> hold(cache.lock);

  Entry* found = nullptr;
  for (Entry& e : cache.entries)
    if (e.folder == moduleFolder && e.language == language) found = &e;
  if (found && !(found->ini == ini && found->rpl == rplStamp)) {
    FreeReportLanguage(found->record);
    found->record = nullptr;
  }
  if (found && found->record) {
    // Templates expand the same language's variables after this.
    char path[MAX_PATH] = "";
    snprintf(path, sizeof path, "%s", rpl.c_str());
    LanguageVars_Load(path, EngineHook_ReportLanguageKeys().languageFileOptional);
    return CopyReportLanguage(found->record, out);
  }

  ReportLanguage* record = nullptr;
  if (!LoadReportLanguage(moduleFolder, language, &record)) {
    FreeReportLanguage(record);
    return 0;
  }
  if (!found) {
    if (cache.entries.size() >= kEntries) {
      FreeReportLanguage(cache.entries.front().record);
      cache.entries.erase(cache.entries.begin());
    }
    cache.entries.push_back(Entry{moduleFolder, language});
    found = &cache.entries.back();
  }
  found->ini = ini;
  found->rpl = rplStamp;
  found->record = record;
  return CopyReportLanguage(record, out);
}
