// Listing described files and filling the memorized-report combo boxes.
#include "described_files.h"

#include "report_folders.h"

namespace vxrep {

// Collects the files of a folder that match a pattern, each with the description stored under one
// of its INI keys, and offers those descriptions in a dialog's combo box.
// FillMemorizedReportChoices hands the list to the caller, who needs it later to turn the selected
// text back into a path, so list and combo have to be refilled together. The fill ends by sending
// CBN_SELCHANGE to the dialog, so the dialog's own handler runs before the fill returns.
std::vector<DescribedFile> ListDescribedFiles(const std::string& folder, const char* pattern, const char* section,
                                              const char* key, const char* fallback) {
  std::vector<DescribedFile> files;
  std::string base = folder;
  if (!base.empty() && base.back() != '\\') base += '\\';
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((base + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    DescribedFile file;
    file.path = base + found.cFileName;
    char text[kDescriptionLen];
    GetPrivateProfileStringA(section, key, "", text, sizeof text, file.path.c_str());
    // A file without the key, or with an empty one, still gets an entry, under the fallback text.
    file.description = text[0] ? text : fallback;
    files.push_back(std::move(file));
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return files;
}

std::vector<DescribedFile> ListMemorizedReports(const ReportModule& module) {
  return ListDescribedFiles(DataFolder(module), module.memorized_pattern, module.memorized_section,
                            module.memorized_desc_key, "Report description");
}

// Ignores case and returns the first match in list order, so of two files described alike only the
// earlier one can be found. An empty result means no match.
std::string FindFileByDescription(const std::vector<DescribedFile>& files, const char* description) {
  for (const DescribedFile& file : files)
    if (lstrcmpiA(file.description.c_str(), description) == 0) return file.path;
  return {};
}

void FillMemorizedReportChoices(const ReportModule& module, HWND dialog, int combo_id, const char* select_path,
                                std::vector<DescribedFile>* list) {
  *list = ListMemorizedReports(module);
  const std::vector<DescribedFile>& files = *list;
  HWND combo = GetDlgItem(dialog, combo_id);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  if (files.empty()) {
    // This line goes into the combo but not into *list; an empty list is how callers tell it from
    // a real description.
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("No memorized reports found"));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    // The dialog loads its defaults from the change too.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(combo_id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    return;
  }
  char last[kDescriptionLen];
  GetPrivateProfileStringA("Main", "LastReport", "", last, sizeof last, ModuleIniFile(module).c_str());
  long chosen = -1;
  // A given path decides alone. The description kept as LastReport counts only when no path is
  // passed.
  bool by_path = select_path && select_path[0];
  for (size_t i = 0; i < files.size(); ++i) {
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(files[i].description.c_str()));
    bool match = by_path ? lstrcmpiA(files[i].path.c_str(), select_path) == 0
                         : last[0] && lstrcmpiA(files[i].description.c_str(), last) == 0;
    if (match && chosen < 0) chosen = static_cast<long>(i);
  }
  SendMessageA(combo, CB_SETCURSEL, chosen < 0 ? 0 : chosen, 0);
  // CB_SETCURSEL sends no CBN_SELCHANGE of its own, so the dialog would not load the selected
  // report without this.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(combo_id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

std::string SelectedComboText(HWND dialog, int combo_id) {
  HWND combo = GetDlgItem(dialog, combo_id);
  LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return {};
  LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, index, 0);
  if (length == CB_ERR) return {};
  // CB_GETLBTEXT also writes a terminator, which the reported length leaves out.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(lstrlenA(text.c_str()));
  return text;
}

}  // namespace vxrep
