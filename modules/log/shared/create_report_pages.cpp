// The Range, Format, Save As / Mail To and Style pages of Create Report,
// and the range helpers the SetReport dialog shares.
#include <windows.h>

#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "create_ids.h"
#include "create_report_state.h"
#include "language.h"
#include "module_files.h"
#include "module_state.h"
#include "output_names.h"
#include "quillan.h"
#include "report_handoff.h"
#include "settings.h"
#include "vx_dates.h"
#include "vx_login_dialog.h"
#include "vx_url_text.h"
#include "vx_windows.h"

namespace vxlog {
namespace {

// The range names' string ids in range-code order.
const WORD kRangeStrings[] = {9330, 9331, 9396, 9397, 9399, 9491, 9492, 9493, 9494, 9416, 9392, 9412, 9417,
                              9495, 9496, 9418, 9497, 9498, 9413, 9414, 9499, 9502, 9500, 9613, 9415, 9332,
                              9333, 9334, 9335, 9419, 9336, 9337, 9422, 9338, 9339, 9423, 9340, 9341, 9342,
                              9407, 9343, 9408, 9402, 9403, 9404, 9405, 9398, 9406, 9409};
// Range code 0 is the profile's whole span, 1 takes its times from the typed fields, and every
// higher code is worked out by RIR_CalculateRealtimeReportRange.
constexpr WORD kCustomRange = 1;
constexpr WORD kRangeCount = sizeof kRangeStrings / sizeof kRangeStrings[0];

// Indexed by document type, like kExtensions. The two arrays must keep the same order, since the
// entry in the format list is used directly as the type.
const WORD kDocumentNames[kDocumentTypeCount] = {IDS_DOCTYPE_HTML, IDS_DOCTYPE_WORD, IDS_DOCTYPE_EXCEL, IDS_DOCTYPE_COMMA,
                                                   IDS_DOCTYPE_TEXT};
const char* const kExtensions[kDocumentTypeCount] = {".HTM", ".DOC", ".XLS", ".CMA", ".TXT"};
// The order of the kind list's entries: 0 file, 1 FTP, 2 mail. SaveToPageProc uses kDestFile and
// kDestFtp as entry numbers as they are and translates only kDestMail to and from entry 2.
const char* const kKindPrefixes[] = {"file:///", "ftp://", "mailto:"};

// How much of a field, and of the e-mail address, the pages read back.
constexpr size_t kFieldRead = 301, kMailRead = 129;

// Text beyond 300 characters is cut off, one byte of the buffer being kept for the terminator; a
// control that is not there gives an empty string.
std::string ItemText(HWND window, int id) {
  char text[kFieldRead] = "";
  GetDlgItemTextA(window, id, text, sizeof text);
  return text;
}

// CB_GETCURSEL gives -1 when nothing is selected; that is read as the first entry, so callers do
// not see a negative index.
int ComboSelection(HWND window, int id) {
  const LRESULT at = SendDlgItemMessageA(window, id, CB_GETCURSEL, 0, 0);
  return at < 0 ? 0 : static_cast<int>(at);
}

void BoldLabels(HWND page, std::initializer_list<int> ids) {
  HFONT bold = create_state().bold;
  if (!bold) return;
  for (int id : ids) vxh::SwitchFontToBold(page, id, bold);
}

// The profile's first and last times: log times, widened by the database's.
bool ProfileTimes(const ReportProfile* p, time_t* first, time_t* last) {
  time_t db_first = 0, db_last = 0;
  identity().report_dialog->times(p, first, last, &db_first, &db_last);
  // The database's times stand in only when the log gives neither end; one known end is enough to
  // keep the log's pair.
  if (!*first && !*last) {
    *first = db_first;
    *last = db_last;
  }
  // A database time of 0 means unknown, so it must not pull the start down to 0. Log times 1000 to
  // 2000 with database times 500 to 1500 give 500 to 2000.
  if (db_first && db_first < *first) *first = db_first;
  if (db_last > *last) *last = db_last;
  return *first || *last;
}

// Stricter than ProfileTimes, which is content with one known end: here both must be nonzero.
// RangeTimes asks this before it takes typed times.
bool LogTimesKnown(const ReportProfile* p) {
  time_t first, last;
  return ProfileTimes(p, &first, &last) && first && last;
}

// A typed time and date as the engine makes report times; a text that
// makes no time gives the current time.
time_t ParsedTime(const std::string& time_text, const std::string& date_text) {
  int hour = 0, minute = 0, second = 0, month = 0, day = 1, year = 70;
  vxh::ParseDateTimeText(time_text.c_str(), date_text.c_str(), &hour, &minute, &second, &month, &day, &year);
  const time_t t = Y2K_mktimeEx(static_cast<WORD>(hour), static_cast<WORD>(minute), static_cast<WORD>(second),
                                static_cast<WORD>(month), static_cast<WORD>(day), static_cast<WORD>(year), nullptr);
  return t == static_cast<time_t>(-1) ? time(nullptr) : t;
}

void ShowTimes(RangeTexts* texts, WORD range, time_t first, time_t last, bool known) {
  char time_text[vxh::kDateTimeTextLen], date_text[vxh::kDateTimeTextLen];
  std::string* fields[2][2] = {{&texts->start_time, &texts->start_date}, {&texts->end_time, &texts->end_date}};
  const time_t times[2] = {first, last};
  for (int k = 0; k < 2; ++k) {
    if (!known) {
      *fields[k][0] = *fields[k][1] = LoadLngString(IDS_NOT_AVAILABLE, 4);
      continue;
    }
    // Range 0 is formatted as UTC and every other range as local time, so the same time_t can read
    // differently when the range changes.
    if (range == 0) vxh::FormatDateTimeUTC(time_text, date_text, times[k]);
    else vxh::FormatDateTimeLocal(time_text, date_text, times[k]);
    *fields[k][0] = time_text;
    *fields[k][1] = date_text;
  }
}

RangeTexts ReadRangeTexts(HWND window) {
  return {ItemText(window, IDE_RANGE_START_TIME), ItemText(window, IDE_RANGE_START_DATE),
          ItemText(window, IDE_RANGE_END_TIME), ItemText(window, IDE_RANGE_END_DATE)};
}

void WriteRangeTexts(HWND window, const RangeTexts& texts) {
  SetDlgItemTextA(window, IDE_RANGE_START_TIME, texts.start_time.c_str());
  SetDlgItemTextA(window, IDE_RANGE_START_DATE, texts.start_date.c_str());
  SetDlgItemTextA(window, IDE_RANGE_END_TIME, texts.end_time.c_str());
  SetDlgItemTextA(window, IDE_RANGE_END_DATE, texts.end_date.c_str());
}

// ---- Save As / Mail To helpers

void ShowDestinationHints(HWND page, WORD kind) {
  const bool mail = kind == kDestMail;
  HWND button = GetDlgItem(page, IDB_SAVE_TO_BROWSE);
  if (mail) {
    SetWindowTextA(button, "");
    ShowWindow(button, SW_HIDE);
    SetDlgItemTextA(page, IDT_SAVE_TO_EXAMPLE, "Example: .\\report.htm");
  } else {
    // One button serves both kinds: OnBrowse opens the login dialog for FTP and the file chooser
    // for a file, so the caption has to follow the kind.
    SetWindowTextA(button, LoadLngString(kind == kDestFtp ? IDS_LOGIN : IDS_BROWSE, 4));
    ShowWindow(button, SW_SHOW);
    SetDlgItemTextA(page, IDT_SAVE_TO_EXAMPLE,
                    kind == kDestFtp ? "Example: ftp.example.com/reports/report.htm" : "Example: c:\\websrvr\\report.htm");
  }
  for (int id : {IDT_SAVE_TO_MAIL_LABEL, IDT_SAVE_TO_MAIL_EXAMPLE, IDE_SAVE_TO_MAIL})
    ShowWindow(GetDlgItem(page, id), mail ? SW_SHOW : SW_HIDE);
}

// The file a file destination is written to, in full, as Start resolves
// the typed name; nothing for the other kinds.
void ShowWrittenPath(HWND page) {
  HWND line = GetDlgItem(page, IDT_SAVE_TO_WRITTEN);
  if (!line) return;
  std::string text, rest;
  vxh::SplitUrl(&rest, ItemText(page, IDE_SAVE_TO_NAME));
  if (create_state().current.kind == kDestFile && !rest.empty()) {
    // Order matters: macros are expanded in the typed name, the result is resolved against the
    // reports folder, and only then is the chosen format's extension brought in.
    const std::string named = ResolveRelativeReportPath(ExpandDateMacros(rest), identity().reports_folder);
    const std::string path = ResolveReportOutputPath(named, DocumentTypeExtension(ChosenFormat()), identity().reports_folder);
    // A name without a drive is taken from the current folder: say which.
    char full[MAX_PATH] = "";
    // GetFullPathNameA returns 0 when it fails; the unresolved path is then shown as it is, cut to
    // fit MAX_PATH.
    if (!GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr)) lstrcpynA(full, path.c_str(), MAX_PATH);
    char shown[600];
    snprintf(shown, sizeof shown, LoadLngString(IDS_SAVE_TO_WRITTEN, 4), full);
    text = shown;
  }
  SetWindowTextA(line, text.c_str());
  ShowWindow(line, text.empty() ? SW_HIDE : SW_SHOW);
}

void OnBrowse(HWND page) {
  CreateReportState& s = create_state();
  if (s.current.kind == kDestFtp) {
    vxh::LoginRecord login = {};
    login.mode = 1;
    lstrcpynA(login.user, s.current.user.c_str(), sizeof login.user);
    lstrcpynA(login.password, s.current.password.c_str(), sizeof login.password);
    char location[301];
    lstrcpynA(location, ItemText(page, IDE_SAVE_TO_NAME).c_str(), sizeof location);
    // The record points at this buffer, so it has to stay alive through the dialog, and the path
    // is read back from it afterwards.
    login.remote_path = location;
    const INT_PTR answer = vxh::RunLoginDialog(page, module().instance, GetDialogTemplate(IDD_FTP_LOGIN), &login);
    // The location goes back to the field whatever the answer, and the field's EN_CHANGE then
    // stores it as the destination; the user name and password are taken over only on answer 1.
    SetDlgItemTextA(page, IDE_SAVE_TO_NAME, location);
    if (answer == 1) {
      s.current.user = login.user;
      s.current.password = login.password;
    }
    // Wipes the copy on the stack. A compiler may drop a plain memset on a variable that is not
    // read again; SecureZeroMemory is not dropped.
    SecureZeroMemory(login.password, sizeof login.password);
    return;
  }
  std::string name = ItemText(page, IDE_SAVE_TO_NAME);
  if (name.empty()) name = "REPORT";
  name = ResolveReportOutputPath(ResolveRelativeReportPath(name, identity().reports_folder), ".HTM", identity().reports_folder);
  // When the chooser returns false, the field and the stored destination stay as they were.
  if (!ChooseReportFileName(page, name, false, false, &name)) return;
  s.current.destination = name;
  SetDlgItemTextA(page, IDE_SAVE_TO_NAME, name.c_str());
}

// ---- Style page helpers

// The index of a text in a list, compared as a list box compares them.
int FindExact(const std::vector<std::string>& list, const std::string& text) {
  for (size_t k = 0; k < list.size(); ++k)
    if (lstrcmpiA(list[k].c_str(), text.c_str()) == 0) return static_cast<int>(k);
  return -1;
}

// "(Default)" and the report languages the templates folder holds, each once.
std::vector<std::string> LanguageChoices() {
  // "(Default)" must stay at index 0: KeepPageValues falls back to that entry when the program's
  // language is not listed.
  std::vector<std::string> choices = {"(Default)"};
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((GetLocalSubPath() + "template\\*.RPL").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      const size_t dot = name.find_last_of('.');
      if (dot != std::string::npos) name.erase(dot);
      for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
      // FindExact ignores case, so names that differ only in case are listed once.
      if (FindExact(choices, name) < 0) choices.push_back(name);
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
  return choices;
}

void FillLanguages(HWND page) {
  HWND combo = GetDlgItem(page, IDC_STYLE_LANGUAGE);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const std::string& name : LanguageChoices())
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

void FillStyles(HWND page) {
  HWND combo = GetDlgItem(page, IDC_STYLE_STYLE);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  const std::string ini = module().program_folder + "Style.ini";
  // Numbering starts at 1 and stops at the first missing or empty key: with Style 1, Style 2 and
  // Style 4 in the file, only the first two are listed.
  for (int n = 1;; ++n) {
    char key[32], value[261] = "";
    snprintf(key, sizeof key, "Style %d", n);
    if (!GetPrivateProfileStringA("Vexlanes Styles", key, "", value, sizeof value, ini.c_str()) || !value[0]) break;
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(value));
  }
  // Without a style file the engine's default style is the one choice.
  if (SendMessageA(combo, CB_GETCOUNT, 0, 0) == 0)
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("(Default)"));
  // CB_SETCURSEL sends no CBN_SELCHANGE, so filling the list does not change current.style.
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

bool SelectText(HWND page, int id, const std::string& text) {
  // A start index of -1 searches the whole list from the top; the match is on the full string,
  // ignoring case.
  const LRESULT at = SendDlgItemMessageA(page, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(text.c_str()));
  if (at < 0) return false;
  SendDlgItemMessageA(page, id, CB_SETCURSEL, at, 0);
  return true;
}

}  // namespace

// ---- Document types

const char* DocumentTypeExtension(int type) {
  return type >= 0 && type < kDocumentTypeCount ? kExtensions[type] : kExtensions[0];
}

int IsDocumentType(const char* extension) {
  if (!extension || strlen(extension) < 2) return 0;
  char list[1001] = "";
  GetModuleProfileString("Defaults", "DocumentTypes", "", list, sizeof list);
  const char* wanted = extension + 1;
  std::string text = list;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find(' ', at);
    std::string token = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    // An entry may be a plain word or carry braces; then the text between the brace and the next
    // comma is compared. "Web{htm,1}" yields "htm", while braces without a comma leave the token
    // whole.
    const size_t open = token.find('{');
    if (open != std::string::npos) {
      const size_t comma = token.find(',', open);
      if (comma != std::string::npos) token = token.substr(open + 1, comma - open - 1);
    }
    if (!token.empty() && lstrcmpiA(token.c_str(), wanted) == 0) return 1;
  }
  return 0;
}

std::string ApplyDocumentTypeExtension(const std::string& name, int type) {
  const size_t dot = name.find_last_of('.');
  // A name without a dot, or with its only dot in front, gets the extension added: "report" with
  // type 4 becomes "report.TXT".
  if (dot == std::string::npos || dot == 0) return name + DocumentTypeExtension(type);
  // Type 0 accepts any extension listed in DocumentTypes, so such a name stays as typed. For the
  // other types the extension is replaced: "report.htm" with type 2 becomes "report.XLS".
  if (type == 0 && IsDocumentType(name.substr(dot).c_str())) return name;
  return name.substr(0, dot) + DocumentTypeExtension(type);
}

// ---- Range helpers

void RangePage_FillRangeCombo(HWND window, const ReportRunContext* context) {
  HWND combo = GetDlgItem(window, IDC_RANGE_COMBO);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (WORD code = 0; code < kRangeCount; ++code) {
    // Without a run context codes 1 to 4 are left out, so entry 1 is code 5 and so on. With one,
    // entry and code are equal, which ChosenRange and RangePageProc depend on.
    if (!context && code >= 1 && code <= 4) continue;
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadLngString(kRangeStrings[code], 4)));
  }
  int select = 0;
  if (!context) {
    select = GetModuleProfileInt("Defaults", "RTRange", 0);
    // RTRange holds a range code, and the four omitted codes shift the entries: code 5 selects
    // entry 1, and code 0 stays at 0.
    if (select) select -= 4;
  }
  SendMessageA(combo, CB_SETCURSEL, select, 0);
}

void RangePage_ClearCustomDates(HWND window) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
  // The loop needs the four field ids to be consecutive, from the start time to the end date.
  // RefreshRangeFields counts through them too.
  for (int id = IDE_RANGE_START_TIME; id <= IDE_RANGE_END_DATE; ++id) {
    SetDlgItemTextA(window, id, "");
    SendDlgItemMessageA(window, id, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
}

void RangePage_ShowCustomDates(HWND window, const MemorizedReportSettings& record) {
  if (record.ReportRange != kCustomRange) return;
  SetDlgItemTextA(window, IDE_RANGE_START_TIME, record.StartTime);
  SetDlgItemTextA(window, IDE_RANGE_START_DATE, record.StartDate);
  SetDlgItemTextA(window, IDE_RANGE_END_TIME, record.StopTime);
  SetDlgItemTextA(window, IDE_RANGE_END_DATE, record.StopDate);
}

void RangePage_Choose(HWND window, WORD range, const MemorizedReportSettings* record, ReportProfile* profile) {
  SendDlgItemMessageA(window, IDC_RANGE_COMBO, CB_SETCURSEL, range, 0);
  // The record's times go in before the refresh, because RefreshRangeFields reads the fields back
  // for the custom range; the other way round it would check the old text.
  if (record) {
    RangePage_ClearCustomDates(window);
    RangePage_ShowCustomDates(window, *record);
  }
  RefreshRangeFields(window, range, profile);
}

void ChooseRange(WORD range, const MemorizedReportSettings* record, ReportProfile* profile) {
  if (HWND page = CreateReportPage(kPageRange)) {
    RangePage_Choose(page, range, record, profile);
  } else if (KeptPageValues* kept = KeptPages()) {
    // Matches the page: CB_SETCURSEL with an index past the list clears the selection, which
    // ComboSelection reads as 0.
    kept->range = range < kRangeCount ? range : 0;
    if (record) {
      // Cleared first so that a record with another range leaves no old typed times behind, as
      // RangePage_ClearCustomDates does on the page.
      kept->range_texts = RangeTexts();
      if (record->ReportRange == kCustomRange)
        kept->range_texts = {record->StartTime, record->StartDate, record->StopTime, record->StopDate};
    }
    RefreshRangeTexts(create_state().dialog, range, profile, &kept->range_texts);
  }
}

WORD ChosenRange() {
  if (HWND page = CreateReportPage(kPageRange)) return static_cast<WORD>(ComboSelection(page, IDC_RANGE_COMBO));
  const KeptPageValues* kept = KeptPages();
  return kept ? kept->range : 0;
}

void ChosenRangeTimes(WORD range, ReportProfile* profile, bool refresh, time_t* start, time_t* stop) {
  HWND page = CreateReportPage(kPageRange);
  // The kept values are looked up only without a page. With neither, RangeTimes gets a null
  // window, and typed times read as empty.
  KeptPageValues* kept = page ? nullptr : KeptPages();
  if (!kept) {
    if (refresh && page) RefreshRangeFields(page, range, profile);
    RangeTimes(page, range, profile, start, stop);
    return;
  }
  // The refresh comes before the times are taken: for the custom range it fills four empty fields
  // with the log's times and replaces invalid ones, and RangeTimes then parses those texts.
  if (refresh) RefreshRangeTexts(create_state().dialog, range, profile, &kept->range_texts);
  RangeTimes(kept->range_texts, range, profile, start, stop);
}

void KeepPageValues() {
  CreateReportState& s = create_state();
  KeptPageValues& kept = s.kept;
  kept = KeptPageValues();
  // The first range, its fields showing the logs' span.
  RefreshRangeTexts(s.dialog, 0, s.profile, &kept.range_texts);
  std::string rest;
  const int kind = vxh::SplitUrl(&rest, s.current.destination);
  s.current.kind = kind == vxh::kUrlFtp ? kDestFtp : kind == vxh::kUrlMail ? kDestMail : kDestFile;
  // This fills the kept name and address and then overwrites current.destination with the name
  // alone, so the kind has to be taken from the prefix first.
  SaveToPage_SetDestination(s.current.kind, s.current);
  // The program's report language when the list has it, else "(Default)".
  kept.languages = LanguageChoices();
  char language[30];
  GetReportLanguage(language);
  const int listed = FindExact(kept.languages, language);
  s.current.language = kept.languages[listed < 0 ? 0 : listed];
}

void RangePage_Refresh(HWND window, ReportProfile* profile) {
  // Refreshes as range 0 whatever the list shows, so the four fields are disabled and hold the
  // profile's whole span.
  RefreshRangeFields(window, 0, profile);
  EnableWindow(GetDlgItem(window, IDC_RANGE_COMBO), TRUE);
}

// Returns true when it has written the texts and false when valid typed texts were left alone;
// RefreshRangeFields writes the fields back only on true.
bool RefreshRangeTexts(HWND owner, WORD range, ReportProfile* profile, RangeTexts* texts) {
  time_t first = 0, last = 0;
  const bool known = ProfileTimes(profile, &first, &last);
  if (range == kCustomRange) {
    // Typed fields stay when valid; an empty field takes the log's time.
    const struct {
      const std::string* text;
      bool date;
      WORD message;
    } checks[] = {{&texts->start_date, true, IDS_INVALID_START_DATE},
                  {&texts->end_date, true, IDS_INVALID_END_DATE},
                  {&texts->start_time, false, IDS_INVALID_START_TIME},
                  {&texts->end_time, false, IDS_INVALID_END_TIME}};
    bool all_empty = true;
    for (const auto& c : checks) all_empty = all_empty && c.text->empty();
    // Only four empty fields together fall through to the log's times. Once one is filled, all
    // four are checked, dates before times.
    if (!all_empty) {
      for (const auto& c : checks) {
        const bool valid = c.date ? vxh::IsValidDateText(c.text->c_str()) : vxh::IsValidTimeText(c.text->c_str());
        if (valid) continue;
        SayToUser(owner, LoadLngString(c.message, 0), LoadLngString(IDS_INVALID_DATE_CAPTION, 1),
                  MB_OK | MB_ICONWARNING);
        // The first invalid field gives one message, then all four texts are replaced with the
        // profile's span, so the remaining ones need no check.
        ShowTimes(texts, range, first, last, known);
        return true;
      }
      return false;
    }
  } else if (range > kCustomRange && known) {
    // The "of log" ranges count from the logs' own first and last times.
    DWORD start = static_cast<DWORD>(first), end = static_cast<DWORD>(last);
    // The function changes DWORD seconds in place, and time_t may be wider, so copies go in and
    // come back instead of a cast pointer.
    RIR_CalculateRealtimeReportRange(range, &start, &end);
    first = static_cast<time_t>(start);
    last = static_cast<time_t>(end);
  }
  ShowTimes(texts, range, first, last, known);
  return true;
}

void RefreshRangeFields(HWND window, WORD range, ReportProfile* profile) {
  const bool custom = range == kCustomRange;
  for (int id = IDE_RANGE_START_TIME; id <= IDE_RANGE_END_DATE; ++id) EnableWindow(GetDlgItem(window, id), custom);
  ShowWindow(GetDlgItem(window, IDT_RANGE_CUSTOM_HINT), custom ? SW_SHOW : SW_HIDE);
  RangeTexts texts;
  // Only the custom range reads the fields, since its typed texts are the input; for the others
  // the texts are made anew.
  if (custom) texts = ReadRangeTexts(window);
  if (RefreshRangeTexts(window, range, profile, &texts)) WriteRangeTexts(window, texts);
}

void RangeTimes(const RangeTexts& texts, WORD range, ReportProfile* profile, time_t* start, time_t* end) {
  *start = *end = 0;
  // The span is the starting value in every case: range 0 returns it unchanged, the higher codes
  // compute from it, and the custom range falls back to it when the log times are not both known.
  ProfileTimes(profile, start, end);
  if (range == kCustomRange) {
    // The custom range as typed, when the profile's log times are known.
    if (!LogTimesKnown(profile)) return;
    *start = ParsedTime(texts.start_time, texts.start_date);
    *end = ParsedTime(texts.end_time, texts.end_date);
  } else if (range > kCustomRange) {
    DWORD s = static_cast<DWORD>(*start), e = static_cast<DWORD>(*end);
    RIR_CalculateRealtimeReportRange(range, &s, &e);
    *start = static_cast<time_t>(s);
    *end = static_cast<time_t>(e);
  }
}

void RangeTimes(HWND range_page, WORD range, ReportProfile* profile, time_t* start, time_t* end) {
  // The window is read only for the custom range, so for any other it may be null.
  RangeTimes(range == kCustomRange ? ReadRangeTexts(range_page) : RangeTexts(), range, profile, start, end);
}

// ---- Pages

INT_PTR CALLBACK RangePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    BoldLabels(page, {9951, 9952, 9953});
    RangePage_FillRangeCombo(page, reinterpret_cast<const ReportRunContext*>(lparam));
    RangePage_ClearCustomDates(page);
    // Posted, not sent, so the first refresh runs after WM_INITDIALOG has returned; it goes
    // through the same CBN_SELCHANGE branch as a user's choice.
    PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_RANGE_COMBO, CBN_SELCHANGE), 0);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == IDC_RANGE_COMBO && HIWORD(wparam) == CBN_SELCHANGE) {
    if (create_state().profile)
      RefreshRangeFields(page, static_cast<WORD>(ComboSelection(page, IDC_RANGE_COMBO)), create_state().profile);
    return TRUE;
  }
  return FALSE;
}

void SelectFormatByFileName(const std::string& name) {
  const WORD type = GetDocumentType(name.c_str());
  // A type outside the list leaves the chosen format as it is.
  if (type >= kDocumentTypeCount) return;
  if (HWND page = CreateReportPage(kPageFormat)) SendDlgItemMessageA(page, IDC_FORMAT_TYPE, CB_SETCURSEL, type, 0);
  else if (KeptPageValues* kept = KeptPages()) kept->format = type;
}

int ChosenFormat() {
  if (HWND page = CreateReportPage(kPageFormat)) return ComboSelection(page, IDC_FORMAT_TYPE);
  const KeptPageValues* kept = KeptPages();
  return kept ? kept->format : 0;
}

INT_PTR CALLBACK DocTypePageProc(HWND page, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    BoldLabels(page, {9993});
    // The entry number is later read as the document type, so the list must keep kDocumentNames'
    // order and not be sorted.
    for (WORD id : kDocumentNames)
      SendDlgItemMessageA(page, IDC_FORMAT_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadLngString(id, 4)));
    SendDlgItemMessageA(page, IDC_FORMAT_TYPE, CB_SETCURSEL, 0, 0);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == IDC_FORMAT_TYPE && HIWORD(wparam) == CBN_SELCHANGE) {
    HWND save_to = CreateReportPage(kPageSaveTo);
    if (save_to) {
      const std::string name = ItemText(save_to, IDE_SAVE_TO_NAME);
      const std::string typed = ApplyDocumentTypeExtension(name, ComboSelection(page, IDC_FORMAT_TYPE));
      // Written only when the name changes. The new text raises EN_CHANGE on the Save As page,
      // which updates current.destination and the written path.
      if (typed != name) SetDlgItemTextA(save_to, IDE_SAVE_TO_NAME, typed.c_str());
    }
    return TRUE;
  }
  return FALSE;
}

void SaveToPage_SetDestination(WORD kind, const CurrentReportSettings& current) {
  std::string rest;
  // The passed settings may be the module's own, as when KeepPageValues calls, and their
  // destination is overwritten below, so the split is done first into a separate string.
  vxh::SplitUrl(&rest, current.destination);
  if (HWND page = CreateReportPage(kPageSaveTo)) {
    SendDlgItemMessageA(page, IDC_SAVE_TO_KIND, CB_SETCURSEL, kind == kDestMail ? 2 : kind == kDestFtp ? 1 : 0, 0);
    // Sent, so the hints are in place before the fields are filled. ShowWrittenPath goes by
    // create_state().current.kind, not by the kind passed here, so the two have to agree.
    SendMessageA(page, WM_SAVE_TO_HINTS, kind, 0);
    SetDestinationFields(page, IDE_SAVE_TO_NAME, IDE_SAVE_TO_MAIL, rest.c_str(), kind);
  } else if (KeptPageValues* kept = KeptPages()) {
    SplitDestinationFields(rest, kind, &kept->save_name, &kept->save_mail);
    // As far as the page reads its fields back.
    kept->save_name.resize(std::min<size_t>(kept->save_name.size(), kFieldRead - 1));
    kept->save_mail.resize(std::min<size_t>(kept->save_mail.size(), kMailRead - 1));
    // The name field's change notice takes its text as the destination.
    create_state().current.destination = kept->save_name;
  }
}

INT_PTR CALLBACK SaveToPageProc(HWND page, UINT message, WPARAM wparam, LPARAM) {
  CreateReportState& s = create_state();
  switch (message) {
    case WM_INITDIALOG: {
      BoldLabels(page, {9986, IDT_SAVE_TO_MAIL_LABEL});
      for (const char* prefix : kKindPrefixes)
        SendDlgItemMessageA(page, IDC_SAVE_TO_KIND, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(prefix));
      // EM_LIMITTEXT restricts only typing; text set by the program can be longer, and ItemText
      // then cuts it at 300 characters.
      SendDlgItemMessageA(page, IDE_SAVE_TO_NAME, EM_LIMITTEXT, 259, 0);
      SendDlgItemMessageA(page, IDE_SAVE_TO_MAIL, EM_LIMITTEXT, 127, 0);
      std::string rest;
      const WORD kind = static_cast<WORD>(vxh::SplitUrl(&rest, s.current.destination));
      s.current.kind = kind == vxh::kUrlFtp ? kDestFtp : kind == vxh::kUrlMail ? kDestMail : kDestFile;
      SendDlgItemMessageA(page, IDC_SAVE_TO_KIND, CB_SETCURSEL, s.current.kind == kDestMail ? 2 : s.current.kind, 0);
      ShowDestinationHints(page, s.current.kind);
      // The kind is stored before the fields are filled, because filling the name raises
      // EN_CHANGE, whose handler stores the text as the destination and uses the kind for the
      // written path.
      SetDestinationFields(page, IDE_SAVE_TO_NAME, IDE_SAVE_TO_MAIL, rest.c_str(), s.current.kind);
      ShowWrittenPath(page);
      return TRUE;
    }
    case WM_SAVE_TO_HINTS:
      ShowDestinationHints(page, static_cast<WORD>(wparam));
      ShowWrittenPath(page);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      if (id == IDC_SAVE_TO_KIND && code == CBN_SELCHANGE) {
        // Choosing a kind drops the stored login, so it is not carried over to another
        // destination.
        s.current.user.clear();
        s.current.password.clear();
        const int entry = ComboSelection(page, IDC_SAVE_TO_KIND);
        s.current.kind = static_cast<WORD>(entry == 2 ? kDestMail : entry);
        ShowDestinationHints(page, s.current.kind);
        ShowWrittenPath(page);
      } else if (id == IDE_SAVE_TO_NAME && code == EN_CHANGE) {
        s.current.destination = ItemText(page, IDE_SAVE_TO_NAME);
        ShowWrittenPath(page);
      } else if (id == IDB_SAVE_TO_BROWSE && code == BN_CLICKED) {
        OnBrowse(page);
      }
      return TRUE;
    }
  }
  return FALSE;
}

bool ReadReportDestination(HWND page, WORD kind, std::string* out) {
  std::string save_as, address;
  const KeptPageValues* kept = page ? nullptr : KeptPages();
  if (kept) {
    save_as = kept->save_name;
    address = kept->save_mail;
  } else {
    save_as = ItemText(page, IDE_SAVE_TO_NAME);
    char field[kMailRead] = "";
    GetDlgItemTextA(page, IDE_SAVE_TO_MAIL, field, sizeof field);
    address = field;
  }
  // The result is 0 for success, else the string id of the message to show, which also tells which
  // field gets the focus.
  const UINT missing = MakeReportDestination(kind, save_as, address, out);
  if (!missing) return true;
  SayToUser(page, LoadLngString(static_cast<WORD>(missing), 0), kMessageCaption, MB_OK | MB_ICONEXCLAMATION);
  if (!create_state().self_run && page)
    SetFocus(GetDlgItem(page, missing == IDS_MAIL_ADDRESS_MISSING ? IDE_SAVE_TO_MAIL : IDE_SAVE_TO_NAME));
  return false;
}

void StylePage_SelectLanguage(const std::string& language) {
  bool listed = false;
  if (HWND page = CreateReportPage(kPageStyle)) listed = SelectText(page, IDC_STYLE_LANGUAGE, language);
  else if (const KeptPageValues* kept = KeptPages()) listed = FindExact(kept->languages, language) >= 0;
  if (listed) create_state().current.language = language;
}

void StylePage_SelectStyle(const std::string& style) {
  HWND page = CreateReportPage(kPageStyle);
  // No style list is kept for a self-run, so without the page the call does nothing and
  // current.style keeps its value.
  if (page && SelectText(page, IDC_STYLE_STYLE, style)) create_state().current.style = style;
}

INT_PTR CALLBACK StylePageProc(HWND page, UINT message, WPARAM wparam, LPARAM) {
  CreateReportState& s = create_state();
  if (message == WM_INITDIALOG) {
    BoldLabels(page, {9971, 9972, 9973});
    FillLanguages(page);
    char language[30];
    GetReportLanguage(language);
    if (!SelectText(page, IDC_STYLE_LANGUAGE, language)) SendDlgItemMessageA(page, IDC_STYLE_LANGUAGE, CB_SETCURSEL, 0, 0);
    char chosen[80] = "";
    // Read back from the list instead of copied from language: the search ignores case, and the
    // first entry may have been taken instead, so current holds the list's own text.
    GetDlgItemTextA(page, IDC_STYLE_LANGUAGE, chosen, sizeof chosen);
    s.current.language = chosen;
    FillStyles(page);
    SendDlgItemMessageA(page, IDE_STYLE_TITLE, EM_LIMITTEXT, 199, 0);
    SetDlgItemTextA(page, IDE_STYLE_TITLE, s.current.title.c_str());
    return TRUE;
  }
  if (message == WM_COMMAND && HIWORD(wparam) == CBN_SELCHANGE) {
    char text[261] = "";
    const int id = LOWORD(wparam);
    const LRESULT at = SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0);
    // CB_GETLBTEXT takes no buffer size, so text must hold the longest entry. FillStyles cuts
    // style names to 260 characters, which the 261 bytes here match; a longer limit there needs a
    // larger buffer here.
    SendDlgItemMessageA(page, id, CB_GETLBTEXT, at < 0 ? 0 : at, reinterpret_cast<LPARAM>(text));
    if (id == IDC_STYLE_LANGUAGE) s.current.language = text;
    else if (id == IDC_STYLE_STYLE) s.current.style = text;
    return TRUE;
  }
  return FALSE;
}

}  // namespace vxlog
