// The languages page: the program's language (one of the language library's
// languages), the report language (ENGLISH and the folders under LANG\) and
// the country (text resource 5613: "name,code" lines).
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>

#include "general_options.h"
#include "option_dialog_ids.h"
#include "vx_base_settings.h"
#include "vx_host_message.h"
#include "vx_language_resources.h"
#include "vx_program_folder.h"
#include "vx_windows.h"

namespace vxh {

namespace {

std::string g_program_language;  // as the page opened, to see a change

void add_string(HWND combo, const std::string& text) {
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Selects the item whose whole text matches, ignoring case. Without a match the first item is
// selected, so a filled combo does not end up without a choice.
void select_exact(HWND combo, const std::string& text) {
  LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageA(combo, CB_SETCURSEL, at == CB_ERR ? 0 : at, 0);
}

// Called once for each language in which the enumerated menu exists. It returns TRUE even for a
// language it cannot name, since FALSE would end the enumeration and lose the languages after it.
BOOL CALLBACK AddProgramLanguageName(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR combo) {
  char name[100] = "";
  if (GetLocaleInfoA(MAKELCID(language, SORT_DEFAULT), LOCALE_SENGLANGUAGE, name, sizeof name) <= 0) return TRUE;
  CharUpperA(name);
  HWND box = reinterpret_cast<HWND>(combo);
  // Several language ids can share one English name: US English (0x0409) and UK English (0x0809)
  // both give ENGLISH, which is listed once.
  if (SendMessageA(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name)) == CB_ERR)
    add_string(box, name);
  return TRUE;
}

void fill_report_languages(HWND combo) {
  add_string(combo, "ENGLISH");
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((GetProgramFolderPath() + "LANG\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      // Only the part before the first dot counts: a folder "GERMAN.OLD" gives "GERMAN", and a
      // name without a dot stays whole. A name that starts with a dot becomes empty and is skipped
      // below.
      name = name.substr(0, name.find('.'));
      if (!name.empty() &&
          SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str())) ==
              CB_ERR)
        add_string(combo, name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  // Selecting has to wait until the folders are listed, or a stored language other than ENGLISH
  // would not be found.
  select_exact(combo, ReadReportLanguage());
}

// Each country line keeps its code as the item's data (a heap copy freed
// when the page goes); a line without a comma has none and is never chosen
// as the current country.
void fill_countries(HWND combo) {
  DWORD size = 0;
  ResourceCopy text = LoadTextResource(5613, &size);
  if (!text) return;
  const std::string wanted = ReadLanguageCountry();
  // The resource need not end in a zero, so the length is bounded by its size as well as by the
  // first zero byte.
  std::string all(text.get(), strnlen(text.get(), size));
  int selected = -1;
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find('\n', at);
    // The last line may lack a line feed; it then runs to the end of the text, and `at` passes the
    // end and stops the loop.
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // The last comma separates the code, so a name may contain commas itself: "Korea, Republic
    // of,KR" gives the name "Korea, Republic of" and the code "KR".
    size_t comma = line.rfind(',');
    std::string name = comma == std::string::npos ? line : line.substr(0, comma);
    LRESULT item = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // A negative answer is a combo box error, not an index, so no code may be attached to it.
    if (item < 0 || comma == std::string::npos) continue;
    std::string code = line.substr(comma + 1);
    SendMessageA(combo, CB_SETITEMDATA, item, reinterpret_cast<LPARAM>(new std::string(code)));
    // The first line with the stored code wins. The index is remembered while lines are still
    // being added, so it holds as long as later lines go in behind it.
    if (selected < 0 && lstrcmpiA(code.c_str(), wanted.c_str()) == 0) selected = static_cast<int>(item);
  }
  // A stored code without a line (the default "US" has none) stays
  // unchosen, so OK does not replace it with the first line's.
  SendMessageA(combo, CB_SETCURSEL, selected, 0);
}

// Must run while the combo still exists. Items without a code hold 0 and are passed over, and each
// freed item is set back to 0, so a second run would delete nothing twice.
void free_countries(HWND combo) {
  const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    LRESULT data = SendMessageA(combo, CB_GETITEMDATA, i, 0);
    if (data && data != CB_ERR) delete reinterpret_cast<std::string*>(data);
    SendMessageA(combo, CB_SETITEMDATA, i, 0);
  }
}

// The buffer starts out empty, and apply takes an empty result as "nothing chosen" and leaves that
// setting alone.
std::string selected_text(HWND page, int id) {
  char text[256] = "";
  GetComboSelectedText(page, id, text, sizeof text, -1);
  return text;
}

void apply(HWND page) {
  const std::string program = selected_text(page, IDC_LANG_PROGRAM);
  if (!program.empty()) {
    WriteProgramLanguage(program);
    if (lstrcmpiA(program.c_str(), g_program_language.c_str()) != 0) {
      // The language library is chosen at start: say so once.
      ShowHostMessageId(page, 9179, 9178, MB_OK | MB_ICONINFORMATION);
      // Moving the remembered language on keeps a second Apply from showing the message again for
      // the same change.
      g_program_language = program;
    }
  }
  const std::string report = selected_text(page, IDC_LANG_REPORT);
  if (!report.empty()) WriteReportLanguage(report);
  HWND countries = GetDlgItem(page, IDC_LANG_COUNTRY);
  LRESULT item = SendMessageA(countries, CB_GETCURSEL, 0, 0);
  // With no country selected the index is negative, `data` becomes 0 and the stored code is left
  // untouched.
  LRESULT data = item >= 0 ? SendMessageA(countries, CB_GETITEMDATA, item, 0) : 0;
  if (data && data != CB_ERR) WriteLanguageCountry(*reinterpret_cast<std::string*>(data));
}

}  // namespace

}  // namespace vxh

using namespace vxh;

INT_PTR CALLBACK ConfigDefaultsDlg(HWND page, UINT message, WPARAM, LPARAM lp) {
  switch (message) {
    case WM_INITDIALOG: {
      StartOptionPage(page);
      fill_report_languages(GetDlgItem(page, IDC_LANG_REPORT));
      HWND programs = GetDlgItem(page, IDC_LANG_PROGRAM);
      // The languages offered are those in which the language library holds menu 100.
      EnumResourceLanguagesA(LanguageModule(), reinterpret_cast<LPCSTR>(RT_MENU), MAKEINTRESOURCEA(100),
                             reinterpret_cast<ENUMRESLANGPROCA>(AddProgramLanguageName),
                             reinterpret_cast<LONG_PTR>(programs));
      select_exact(programs, ReadProgramLanguage());
      // Read back from the combo rather than taken from the setting: if the stored language is not
      // listed, select_exact has fallen back to the first item, and that must not count as a
      // change by the user.
      g_program_language = selected_text(page, IDC_LANG_PROGRAM);
      fill_countries(GetDlgItem(page, IDC_LANG_COUNTRY));
      return TRUE;
    }
    case WM_NOTIFY:
      return HandleOptionPageNotify(page, reinterpret_cast<NMHDR*>(lp), 1181, apply, true);
    case WM_DESTROY:
      // WM_DESTROY reaches the page before its child windows are destroyed, so the combo can still
      // hand out its item data here.
      free_countries(GetDlgItem(page, IDC_LANG_COUNTRY));
      EndOptionPage(page);
      break;
  }
  return FALSE;
}
