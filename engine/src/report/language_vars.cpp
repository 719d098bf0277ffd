// The sorted variable list of one report-language file (see language_vars.h).
#include "language_vars.h"
#include "error_display.h"
#include "file_text.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "quillan_report_files.h"
#include "report_language_paths.h"
#include "export_barrier.h"

namespace {

// Holds the variables of one language file in memory and answers look-ups by binary search.
// LanguageVars_Load reads, parses and sorts the entries and records the path; LanguageVars_Get
// searches the same static list, and the exported functions wrap both for C strings. Sorting and
// searching must use the same comparison, less_by_name. A failed load clears loadedName, so the
// next request reads the disk again.
struct VariableList {
  std::vector<LanguageVariable> variables;  // sorted by name
  std::string loadedName;
};

VariableList& List() {
  static VariableList list;
  return list;
}

bool less_by_name(const LanguageVariable& a, const LanguageVariable& b) { return a.first < b.first; }

void copy_path(char* buffer, const std::string& path) {
  size_t n = std::min<size_t>(path.size(), MAX_PATH - 1);
  path.copy(buffer, n);
  buffer[n] = '\0';
}

HANDLE open_existing(const char* path) {
  return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool LanguageVars_Load(char* path, bool quiet) {
  VariableList& list = List();
  // loadedName is the path really read. After a fallback, a request for the missing file therefore
  // does not match and goes through the attempts again.
  if (!list.loadedName.empty() && lstrcmpiA(path, list.loadedName.c_str()) == 0) return true;

  // Taken before the fallbacks overwrite path.
  const std::string folder = ReportFiles_FolderOf(path);
  list.variables.clear();

  HANDLE file = open_existing(path);
  if (file == INVALID_HANDLE_VALUE) {
    char language[260] = "";
    GetPrivateProfileStringA("Language", "Report", "english", language, sizeof language,
                             ReportFiles_ModuleIniPath().c_str());
    copy_path(path, folder + language + ".rpl");
    file = open_existing(path);
  }
  if (file == INVALID_HANDLE_VALUE) {
    copy_path(path, folder + "english.rpl");
    file = open_existing(path);
  }
  if (file == INVALID_HANDLE_VALUE) {
    // Belongs to the last attempt, as does the path in the message; read at once, before another
    // call can change it.
    DWORD error = GetLastError();
    char message[400];
    snprintf(message, sizeof message, "Can't load file %s  (err = %lu)", path, static_cast<unsigned long>(error));
    if (!quiet) Engine_ShowErrorOrBox("Load", message);
    // The list is empty now, so the earlier file must be read again when asked for.
    list.loadedName.clear();
    return false;
  }

  std::string text;
  bool ok = ReadWholeFile(file, text);
  CloseHandle(file);
  if (!ok) {
    list.loadedName.clear();
    return false;
  }
  list.variables = ParseReportLanguageText(text);
  // Stable, so equal names stay in file order and the look-up, which stops at the first of them,
  // yields the earliest definition.
  std::stable_sort(list.variables.begin(), list.variables.end(), less_by_name);
  list.loadedName = path;
  return true;
}

bool LanguageVars_Get(const std::string& name, std::string& value) {
  const auto& vars = List().variables;
  auto it = std::lower_bound(vars.begin(), vars.end(), LanguageVariable(name, std::string()), less_by_name);
  // lower_bound gives the first name not less than the wanted one, which may be a different name.
  if (it == vars.end() || it->first != name) {
    value.clear();
    return false;
  }
  value = it->second;
  return true;
}

void LanguageVars_Reset() {
  List().variables.clear();
  List().loadedName.clear();
}

extern "C" {

QUILLAN_API int WINAPI fetchvar_ReadVarData(char* path) try {
  if (!path) return 0;
  return LanguageVars_Load(path) ? 1 : 0;
} QUILLAN_BARRIER(0)

QUILLAN_API int WINAPI fetchvar_GetVarData(const char* name, char* out) try {
  if (!out) return 0;
  out[0] = '\0';
  std::string value;
  if (!name || !LanguageVars_Get(name, value)) return 0;
  // out must hold kFetchVarOutSize bytes; a longer value is cut and still returns 1.
  size_t n = std::min<size_t>(value.size(), kFetchVarOutSize - 1);
  value.copy(out, n);
  out[n] = '\0';
  return 1;
} QUILLAN_BARRIER(0)

}  // extern "C"
