// The MS-Word and Excel and the Log File Cache pages shared by the log
// modules' options sheets.
#include "office_cache_pages.h"

#include <prsht.h>

#include <string>

#include "language.h"
#include "module_state.h"
#include "office_cache_ids.h"
#include "quillan_ini.h"
#include "settings.h"
#include "vx_windows.h"

namespace vxlog {
namespace {

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
void Check(HWND page, int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }

// Reads a setting as a string; a value longer than 299 characters does not fit the buffer.
std::string ModuleText(const char* section, const char* key, const char* fallback) {
  char text[300] = "";
  GetModuleProfileString(section, key, fallback, text, sizeof text);
  return text;
}

// Start and Apply both walk this table, so a box is saved under the same key it was read from. A
// new box needs only a row here.
constexpr struct {
  int id;
  const char* key;
} kExcelBoxes[] = {
    {IDX_LOGOPT_GLOSSARY, "Glossary"}, {IDX_LOGOPT_DESCRIPTIONS, "Descriptions"}, {IDX_LOGOPT_EXCEL_GRAPHS, "ExcelGraphs"}};

constexpr struct {
  int id;
  const char* value;
} kDownloadModes[] = {{IDR_LOGOPT_FTP_ALWAYS, "Always"}, {IDR_LOGOPT_FTP_ONCE, "Once"}, {IDR_LOGOPT_FTP_DETECT, "Detect"}};

}  // namespace

void OfficeOptions_Start(HWND page, HFONT bold_font) {
  char author[256], company[256];
  GetAuthorAndCompany(author, sizeof author, company, sizeof company);
  // The limit of 255 characters matches the 256-byte buffer in OfficeOptions_Apply, so nothing
  // typed is cut on saving. Change the two together.
  SendDlgItemMessageA(page, IDE_LOGOPT_AUTHOR, EM_LIMITTEXT, 255, 0);
  SendDlgItemMessageA(page, IDE_LOGOPT_COMPANY, EM_LIMITTEXT, 255, 0);
  SetDlgItemTextA(page, IDE_LOGOPT_AUTHOR, author);
  SetDlgItemTextA(page, IDE_LOGOPT_COMPANY, company);
  // A key missing from the INI file reads as 1, so its box starts out checked.
  for (const auto& box : kExcelBoxes) Check(page, box.id, GetModuleProfileInt("Defaults", box.key, 1) != 0);
  static const int kBold[] = {IDT_LOGOPT_WORD_GROUP, IDT_LOGOPT_EXCEL_GROUP};
  if (bold_font)
    for (int id : kBold) vxh::SwitchFontToBold(page, id, bold_font);
}

LRESULT OfficeOptions_Apply(HWND page) {
  char text[256];
  GetDlgItemTextA(page, IDE_LOGOPT_AUTHOR, text, sizeof text);
  WriteModuleProfileString("Main", "Author", text);
  GetDlgItemTextA(page, IDE_LOGOPT_COMPANY, text, sizeof text);
  WriteModuleProfileString("Main", "Company", text);
  for (const auto& box : kExcelBoxes) WriteModuleProfileInt("Defaults", box.key, Checked(page, box.id) ? 1 : 0);
  return PSNRET_NOERROR;
}

void LogCacheOptions_Start(HWND page) {
  const std::string mode = ModuleText("Defaults", "FTPDownload", "Detect");
  int checked = IDR_LOGOPT_FTP_ALWAYS;  // also for a value that is neither of the others
  for (const auto& m : kDownloadModes)
    if (lstrcmpiA(mode.c_str(), m.value) == 0) checked = m.id;
  // CheckRadioButton clears every button whose id lies from the first to the last given, then
  // checks one. The ids of all three modes must therefore stay within this range.
  CheckRadioButton(page, IDR_LOGOPT_FTP_DETECT, IDR_LOGOPT_FTP_ALWAYS, checked);
}

LRESULT LogCacheOptions_Apply(HWND page) {
  // Writes the mode whose button is checked. If none is, the stored setting stays unchanged.
  for (const auto& m : kDownloadModes)
    if (Checked(page, m.id)) WriteModuleProfileString("Defaults", "FTPDownload", m.value);
  return PSNRET_NOERROR;
}

void LogCacheOptions_Command(HWND page, WPARAM wparam) {
  // The page passes its commands here, and everything but a click on the flush button is ignored.
  if (LOWORD(wparam) != IDB_LOGOPT_FLUSH_CACHE || HIWORD(wparam) != BN_CLICKED) return;
  if (MessageBoxA(page, LoadLngString(IDS_LOGOPT_FLUSH_CACHE, 0), kMessageCaption, MB_YESNO | MB_ICONWARNING) != IDYES)
    return;
  char folder[MAX_PATH + 1] = "";
  RIR_GetDatfilesPath(folder);
  // The number of entries left behind is not used here; the user gets no message about them.
  FlushLogFileCache(folder);
}

// The folder must end in a backslash, because the patterns are appended directly. A failed
// deletion is counted and the work goes on, so one locked file does not stop the rest.
int FlushLogFileCache(const char* datfiles) {
  int left = 0;
  const std::string folder = datfiles;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "*.ftp").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      // This pass takes folders only, so a plain file named "*.ftp" is left alone. The "*.dir"
      // pass below does the reverse.
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      const std::string cache = folder + found.cFileName;
      WIN32_FIND_DATAA file;
      HANDLE inner = FindFirstFileA((cache + "\\*").c_str(), &file);
      if (inner != INVALID_HANDLE_VALUE) {
        do {
          // Skips "." and ".." and also any real subfolder, whose contents are not touched.
          if (file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
          if (!DeleteFileA((cache + "\\" + file.cFileName).c_str())) ++left;
        } while (FindNextFileA(inner, &file));
        // The search is closed before the folder is removed, since an open search handle keeps the
        // folder in use.
        FindClose(inner);
      }
      // RemoveDirectoryA works only on an empty folder, so anything left inside counts once more.
      // A folder with three files, one of them locked, adds 2: the file and the folder.
      if (!RemoveDirectoryA(cache.c_str())) ++left;
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
  h = FindFirstFileA((folder + "*.dir").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      if (!DeleteFileA((folder + found.cFileName).c_str())) ++left;
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
  return left;
}

}  // namespace vxlog
