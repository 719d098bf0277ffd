// The pages of the filter sheet: Type, Title, Elements (General when
// editing), one page per criterion and Summary. A page loads its controls
// from the filter when it becomes active and stores them when it is left.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FltrWzrd/filter_pages.h"
#include "FltrWzrd/filter_sheet.h"
#include "log_ids.h"
#include "module_state.h"
#include "vx_ui.h"

namespace vxlog {

// Drives the pages of the filter sheet over the shared filter_run() record, which holds the
// filter, the sheet window, the wizard flag and the page table filled in here. In the wizard the
// filter is made when the Type page is left, so that page has to run before any page that reads
// it. The Elements page switches criterion bits in dwFlags and calls SyncFilterPages after each
// change. Criterion pages share one procedure and differ by page id alone; a failed check on
// leaving keeps the user on the page.
FilterRun::FilterRun()
    : pages{
          {kPageReturnCode, nullptr, FilterReturnCodePageProc, IDD_FILTER_RETURN_CODE, nullptr},
          {kPageUserAddress, nullptr, FilterUserAddressPageProc, IDD_FILTER_USER_ADDRESS, nullptr},
          {kPageDomain, nullptr, FilterDomainPageProc, IDD_FILTER_DOMAIN, nullptr},
          {kPageDirectory, nullptr, FilterDirectoryPageProc, IDD_FILTER_DIRECTORY, nullptr},
          {kPageFile, nullptr, FilterFilePageProc, IDD_FILTER_FILE, nullptr},
          {kPageEntryPage, nullptr, FilterEntryPagePageProc, IDD_FILTER_ENTRY_PAGE, nullptr},
          {kPageReferrer, nullptr, FilterReferrerPageProc, IDD_FILTER_REFERRER, nullptr},
          {kPageAdvertising, nullptr, FilterAdvertisingPageProc, IDD_FILTER_ADVERTISING, nullptr},
          {kPageBrowser, nullptr, FilterBrowserPageProc, IDD_FILTER_BROWSER, nullptr},
          {kPageUsername, nullptr, FilterUsernamePageProc, IDD_FILTER_USERNAME, nullptr},
          {kPageDay, nullptr, FilterDayPageProc, IDD_FILTER_DAY, nullptr},
          {kPageHour, nullptr, FilterHourPageProc, IDD_FILTER_HOUR, nullptr},
          {kPageSummary, nullptr, FilterSummaryPageProc, IDD_FILTER_SUMMARY, nullptr},
          {kPageNotesDatabase, nullptr, FilterNotesDatabasePageProc, IDD_FILTER_NOTES_DB, nullptr},
          {kPageNotesView, nullptr, FilterNotesViewPageProc, IDD_FILTER_NOTES_VIEW, nullptr},
          {kPageNotesDocument, nullptr, FilterNotesDocumentPageProc, IDD_FILTER_NOTES_DOC, nullptr},
          {kPageDominoAction, nullptr, FilterDominoActionPageProc, IDD_FILTER_DOMINO_ACTION, nullptr},
      } {}

namespace {

// Records the sheet window the first time a page asks and leaves the record alone afterwards. The
// return value comes from the page itself, so it doesn't depend on what was recorded.
HWND SheetOf(HWND page) {
  if (!filter_run().sheet) filter_run().sheet = GetParent(page);
  return GetParent(page);
}

// Without a filter the answer is true, and any type other than FILTER_EXCLUDE counts as include.
// The answer picks captions as well as the rules of some checks.
bool IsInclude() { return !filter_run().filter || filter_run().filter->FilterType != FILTER_EXCLUDE; }

int Warn(HWND page, WORD text, WORD caption, UINT flags) {
  return MessageBoxA(page, LoadLngString(text, 0), LoadLngString(caption, 1), flags);
}

// Text longer than kFilterTextLen - 1 characters is cut by GetDlgItemTextA. The buffer starts out
// as an empty string, so a control that can't be read gives "".
std::string ItemText(HWND page, int id) {
  char text[kFilterTextLen] = "";
  GetDlgItemTextA(page, id, text, sizeof text);
  return text;
}

// A list field: the old list freed, the text parsed (nothing when empty).
void StoreList(FilterString** list, const std::string& text) {
  // The pointer is cleared right after the free, so that empty text leaves a null list and not a
  // dangling one. Pointers into the old list are invalid from here on.
  FreeFilterStrings(*list);
  *list = nullptr;
  if (!text.empty()) FilterStringToStruct(text.c_str(), list, 1);
}

// A null list still writes "" to the control, because a page is loaded again on each activation
// and may show older text.
void ShowList(HWND page, int id, const FilterString* list) {
  char text[kFilterTextLen] = "";
  if (list) FilterStructToString(list, text, sizeof text);
  SetDlgItemTextA(page, id, text);
}

void Check(HWND page, int id, INT32 on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }
// Compares with BST_CHECKED, so an indeterminate box counts as 0 and the filter fields only ever
// receive 0 or 1 from here.
INT32 Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED ? 1 : 0; }

// Shared page messages: bold label, picture, wizard buttons and caption.
void InitFilterPage(HWND page) {
  if (filter_run().bold_font)
    SendDlgItemMessageA(page, IDT_FILTER_LABEL, WM_SETFONT, reinterpret_cast<WPARAM>(filter_run().bold_font), 0);
  HWND picture = GetDlgItem(page, IDC_FILTER_PICTURE);
  // The library's picture 22 when it has one (it goes with the control),
  // else the module's icon.
  if (const UINT bitmap = picture ? VXUI_GetBitmapResource(22) : 0) {
    VXUI_SubclassFancyBitmap(picture, bitmap, VXUI_GetBitmapInstance());
  } else if (picture) {
    // STM_SETICON works only on a static control of type SS_ICON, so the type bits are swapped
    // before the icon is sent. The other style bits are kept.
    SetWindowLongPtrA(picture, GWL_STYLE,
                      (GetWindowLongPtrA(picture, GWL_STYLE) & ~SS_TYPEMASK) | SS_ICON | SS_CENTERIMAGE);
    SendMessageA(picture, STM_SETICON, reinterpret_cast<WPARAM>(module().icons[0]), 0);
  }
  // Called for its side effect: it records the sheet handle in filter_run() as soon as the first
  // page is initialised.
  SheetOf(page);
}

// Does nothing when editing, where the sheet has no wizard buttons and keeps its own caption. The
// title is posted rather than set here, so it is written after the sheet has finished handling the
// page change.
void ActivateFilterPage(HWND page, DWORD buttons) {
  if (!filter_run().wizard) return;
  PostMessageA(page, kMsgFilterPageTitle, 0, 0);
  PropSheet_SetWizButtons(SheetOf(page), buttons);
}

void SetFilterPageTitle(HWND page) {
  if (!filter_run().wizard) return;
  char own[128] = "", title[kLngStringSize + 128];
  GetWindowTextA(page, own, sizeof own);
  // The sheet caption is a loaded prefix followed by the page's own dialog caption, so each page's
  // caption in the resources shows up here. The buffer has room for both parts, and snprintf cuts
  // anything longer.
  snprintf(title, sizeof title, "%s%s", LoadLngString(IDS_ADD_FILTER_TITLE, 2), own);
  SetWindowTextA(SheetOf(page), title);
}

// Opens a topic of the module's help file, or of its Domino counterpart in the same folder when
// domino is set.
void ShowHelp(HWND page, DWORD topic, bool domino = false) {
  std::string file = module().help_file;
  if (domino) {
    std::string lower = file;
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    // The search runs on a lower-case copy so that any spelling of the name matches; the copy has
    // the same length, so the position also fits the original. 11 is the length of both file
    // names. If the name isn't found, the file stays as it was.
    const size_t at = lower.find("vxm_log.hlp");
    if (at != std::string::npos) file.replace(at, 11, "vxm_dom.hlp");
  }
  WinHelpA(page, file.c_str(), HELP_CONTEXT, topic);
}

// ---- Checks of the criterion pages ------------------------------------------------

// Return codes: digits, blanks and commas, or "*" alone among blanks and
// commas. 0 passes, else the message id.
WORD CheckReturnCodes(const std::string& text) {
  // Examples: "200, 404" and "*" pass, as does empty text; "4xx" gives IDS_BAD_CODES at the x; "*
  // 200" has both a star and a digit and gives IDS_WILDCARD_CODES.
  bool star = false, digit = false;
  for (char c : text) {
    if (c == '*') star = true;
    else if (c >= '0' && c <= '9') digit = true;
    else if (c != ' ' && c != ',') return IDS_BAD_CODES;
  }
  return star && digit ? IDS_WILDCARD_CODES : 0;
}

// A directory entry whose first separator (blank, else comma) does not
// start another path, with no quotes at all, probably needs quotes.
bool DirectoryNeedsQuotes(const std::string& text) {
  // One quote anywhere is taken to mean that the user has already dealt with blanks, so nothing
  // further is checked.
  if (text.find_first_of("\"'") != std::string::npos) return false;
  // Blanks are looked for before commas. "/my docs" finds the blank, sees 'd' next and returns
  // true; "/a, /b" finds the blank after the comma, sees '/' and returns false. Only this one
  // separator is examined.
  size_t at = text.find(' ');
  if (at == std::string::npos) at = text.find(',');
  if (at == std::string::npos) return false;
  // A separator at the very end has no next character; '\0' stands in for it, which also counts as
  // needing quotes.
  const char next = at + 1 < text.size() ? text[at + 1] : '\0';
  return next != '/' && next != '\\';
}

bool ReferrerLooksWrong(const FilterString* list) {
  static const char* const kStarts[] = {"*", "http:", "ftp:", "mail:", "file:"};
  char none[kLngStringSize];
  LoadLngString(IDS_NO_REFERRER, none);
  for (; list; list = list->next) {
    const char* t = list->text ? list->text : "";
    // Empty entries and the localised text for "no referrer" are valid without any scheme.
    if (!t[0] || lstrcmpiA(t, none) == 0) continue;
    bool ok = false;
    // Each start is compared as a prefix, so "*" admits any entry that begins with a star, not
    // just a lone one.
    for (const char* s : kStarts) ok = ok || _strnicmp(t, s, strlen(s)) == 0;
    if (!ok) return true;
  }
  return false;
}

// ---- Advertising ------------------------------------------------------------------------

struct Ad {
  // The description is what the combo box shows and what storing looks up; view and click are the
  // texts that go into AdView and AdClick.
  std::string description, view, click;
};

// Reads the whole ad file anew on each call, so loading and storing both work from its current
// contents. A file that can't be opened gives an empty list.
std::vector<Ad> ReadAds() {
  std::vector<Ad> ads;
  FILE* stream = RIR_OpenAdViewsDataFile();
  if (!stream) return ads;
  // The reader writes straight into these strings, so each must keep its full kAdViewsFieldSize
  // length. Going through c_str() below copies only up to the first zero byte and leaves the
  // padding out.
  std::string description(kAdViewsFieldSize, '\0'), view(kAdViewsFieldSize, '\0'), click(kAdViewsFieldSize, '\0');
  int read;
  while ((read = RIR_GetAdViewsEntry(stream, description.data(), view.data(), click.data())) == 1)
    ads.push_back({description.c_str(), view.c_str(), click.c_str()});
  // A malformed line has closed the stream already.
  if (read == 0) RIR_CloseAdViewsDataFile(stream);
  return ads;
}

void LoadAdvertising(HWND page, const Filter* f) {
  HWND list = GetDlgItem(page, IDC_ADVERTISING);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  // Row 0 is not an ad: it reads "*" for an include filter and is empty for an exclude filter.
  // StoreAdvertising recognises both texts.
  SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(IsInclude() ? "*" : ""));
  // The filter keeps no description, so the ad is found again through its view text, or its click
  // text when there is no view list. Only the first entry of that list is used.
  const FilterString* first = f->AdView ? f->AdView : f->AdClick;
  const char* key = first && first->text ? first->text : "";
  int selected = 0, index = 1;
  for (const Ad& ad : ReadAds()) {
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ad.description.c_str()));
    // The first matching ad wins, and without a match row 0 stays selected. Ads are counted from 1
    // in the order they are added, which holds only while the combo box doesn't sort its rows.
    if (!selected && key[0] && (ad.click == key || ad.view == key)) selected = index;
    ++index;
  }
  SendMessageA(list, CB_SETCURSEL, selected, 0);
}

void StoreAdvertising(HWND page, Filter* f) {
  // The chosen text is read before the lists are freed. After the free both fields are null, which
  // is also the result for an empty choice or a description that is no longer in the file.
  const std::string chosen = ItemText(page, IDC_ADVERTISING);
  FreeFilterStrings(f->AdView);
  FreeFilterStrings(f->AdClick);
  f->AdView = f->AdClick = nullptr;
  if (chosen == "*") {
    FilterStringToStruct("*", &f->AdView, 0);
    FilterStringToStruct("*", &f->AdClick, 0);
    return;
  }
  if (chosen.empty()) return;
  // If several ads share a description, the first one in the file is taken.
  for (const Ad& ad : ReadAds())
    if (ad.description == chosen) {
      FilterStringToStruct(ad.view.c_str(), &f->AdView, 0);
      FilterStringToStruct(ad.click.c_str(), &f->AdClick, 0);
      return;
    }
}

// ---- Loading and storing the criterion pages ------------------------------------------

void LoadCriterionPage(HWND page, int id) {
  // Runs on each activation, so it sets every control from the filter again, including captions
  // that depend on include or exclude.
  Filter* f = filter_run().filter;
  if (!f) return;
  char text[kFilterTextLen] = "";
  switch (id) {
    case kPageReturnCode:
      ReturnCodeStructToString(f, text, sizeof text);
      // The converted text is shown only when the first code is set; otherwise the field is blank.
      SetDlgItemTextA(page, IDC_RETURN_CODES, f->ReturnCodes[0] ? text : "");
      break;
    case kPageUserAddress:
      // Users, address ranges and subnets are separate fields of the filter but appear as one text
      // in a single control.
      if (f->Users || f->AddressRanges || f->Subnets) UserFiltersStructsToString(f, text, sizeof text);
      SetDlgItemTextA(page, IDC_USER_ADDRESSES, text);
      break;
    case kPageDomain: ShowList(page, IDE_DOMAINS, f->MultiHomeDomain); break;
    case kPageDirectory:
      ShowList(page, IDE_DIRECTORIES, f->Directory);
      SetDlgItemTextA(page, IDX_SUBDIRECTORIES,
                      LoadLngString(IsInclude() ? IDS_ALSO_INCLUDE_SUBDIRS : IDS_ALSO_EXCLUDE_SUBDIRS, 2));
      Check(page, IDX_SUBDIRECTORIES, f->IncludeSubDirs);
      // IDX_OPTION means something different on each page that has it: case sensitivity here,
      // default pages on the File page, all authenticated users on the Username page. Loading and
      // storing must agree for each page.
      Check(page, IDX_OPTION, f->DirectoryCaseSensitive);
      break;
    case kPageFile:
      ShowList(page, IDC_FILES, f->Files);
      SetDlgItemTextA(page, IDX_OPTION,
                      LoadLngString(IsInclude() ? IDS_ALSO_INCLUDE_NO_FILE : IDS_ALSO_EXCLUDE_NO_FILE, 2));
      Check(page, IDX_OPTION, f->IncludeDefaultPages);
      Check(page, IDX_FILE_CASE, f->FilesCaseSensitive);
      break;
    case kPageEntryPage:
      if (f->EntryPage) EntryPageFilter_ToString(f->EntryPage, text, sizeof text);
      SetDlgItemTextA(page, IDE_ENTRY_PAGES, text);
      Check(page, IDX_ENTRY_PAGE_CASE, f->EntryPageCaseSensitive);
      break;
    case kPageReferrer: ShowList(page, IDC_REFERRERS, f->Referrer); break;
    case kPageAdvertising: LoadAdvertising(page, f); break;
    case kPageBrowser: ShowList(page, IDC_BROWSERS, f->Browser); break;
    case kPageUsername:
      ShowList(page, IDE_USERNAMES, f->Username);
      SetDlgItemTextA(page, IDX_OPTION, LoadLngString(IsInclude() ? IDS_INCLUDE_ONLY_AUTH : IDS_EXCLUDE_ALL_AUTH, 2));
      Check(page, IDX_USERNAME_CASE, f->UsernameCaseSensitive);
      Check(page, IDX_OPTION, f->UsernameAll);
      // With the option for all users on, single names have no role and their controls are greyed.
      // CriterionPage repeats this when the box is clicked.
      EnableWindow(GetDlgItem(page, IDE_USERNAMES), !f->UsernameAll);
      EnableWindow(GetDlgItem(page, IDX_USERNAME_CASE), !f->UsernameAll);
      break;
    case kPageDay:
      // Bit d of DayMask belongs to the box IDX_DAY_FIRST + d, so the seven control ids must be
      // consecutive. A mask of 5, binary 101, checks the first and third boxes.
      for (int d = 0; d < 7; ++d) Check(page, IDX_DAY_FIRST + d, (f->DayMask >> d) & 1);
      break;
    case kPageHour: {
      SetDlgItemTextA(page, IDR_HOURS_ALL, LoadLngString(IsInclude() ? IDS_HOURS_ALL : IDS_HOURS_NONE, 2));
      // The spin range only limits the arrows; typed numbers are checked when the page is stored.
      for (int spin : {IDC_HOUR_BEGIN_SPIN, IDC_HOUR_END_SPIN})
        SendDlgItemMessageA(page, spin, UDM_SETRANGE32, 0, 23);
      SetDlgItemInt(page, IDE_HOUR_BEGIN, static_cast<UINT>(f->HourBegin), FALSE);
      SetDlgItemInt(page, IDE_HOUR_END, static_cast<UINT>(f->HourEnd), FALSE);
      CheckRadioButton(page, IDR_HOURS_ALL, IDR_HOURS_BETWEEN, f->HourAllNone ? IDR_HOURS_ALL : IDR_HOURS_BETWEEN);
      for (int c : {IDE_HOUR_BEGIN, IDE_HOUR_END, IDC_HOUR_BEGIN_SPIN, IDC_HOUR_END_SPIN})
        EnableWindow(GetDlgItem(page, c), !f->HourAllNone);
      break;
    }
    // The summary is rebuilt on each activation and so reflects what the pages before it have
    // stored.
    case kPageSummary: BuildFilterSummary(GetDlgItem(page, IDE_SUMMARY), f); break;
    // The Notes pages and the Domino action page use the same control id IDE_NOTES in their
    // separate dialogs; the page id decides which list it stands for.
    case kPageNotesDatabase: ShowList(page, IDE_NOTES, f->DominoDb); break;
    case kPageNotesView: ShowList(page, IDE_NOTES, f->DominoView); break;
    case kPageNotesDocument: ShowList(page, IDE_NOTES, f->DominoDoc); break;
    case kPageDominoAction:
      ShowList(page, IDE_NOTES, f->DominoCmd);
      ShowList(page, IDE_DOMINO_ARGS, f->DominoArg);
      break;
  }
}

// Stores the page into the filter; false to stay on the page.
bool StoreCriterionPage(HWND page, int id) {
  Filter* f = filter_run().filter;
  if (!f) return true;
  switch (id) {
    case kPageReturnCode: {
      const std::string text = ItemText(page, IDC_RETURN_CODES);
      // The check comes before anything is written, so refused text leaves the codes in the filter
      // as they were.
      if (const WORD bad = CheckReturnCodes(text)) {
        Warn(page, bad, bad == IDS_BAD_CODES ? IDS_BAD_CODES_CAPTION : IDS_WILDCARD_CODES_CAPTION,
             MB_OK | MB_ICONEXCLAMATION);
        return false;
      }
      ReturnCodeStringToStruct(text.c_str(), f);
      return true;
    }
    case kPageUserAddress:
      // The whole text first goes into Users. UpdateUserFilters has to follow, since it works on
      // the filter and needs the new list in place.
      StoreList(&f->Users, ItemText(page, IDC_USER_ADDRESSES));
      UpdateUserFilters(f);
      return true;
    case kPageDomain: StoreList(&f->MultiHomeDomain, ItemText(page, IDE_DOMAINS)); return true;
    case kPageDirectory: {
      const std::string text = ItemText(page, IDE_DIRECTORIES);
      // The question is asked only if the text looks doubtful. Cancel returns before StoreList, so
      // the filter keeps its old directories; OK accepts the text as typed.
      if (DirectoryNeedsQuotes(text) &&
          Warn(page, IDS_QUOTE_DIRS, IDS_QUOTE_DIRS_CAPTION, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL)
        return false;
      StoreList(&f->Directory, text);
      f->IncludeSubDirs = Checked(page, IDX_SUBDIRECTORIES);
      f->DirectoryCaseSensitive = Checked(page, IDX_OPTION);
      return true;
    }
    case kPageFile: {
      f->FilesCaseSensitive = Checked(page, IDX_FILE_CASE);
      f->IncludeDefaultPages = Checked(page, IDX_OPTION);
      // Stored before the check because the check reads the parsed list. After Cancel the filter
      // already holds the new values, and the next attempt to leave the page writes them again.
      StoreList(&f->Files, ItemText(page, IDC_FILES));
      const char* first = f->Files && f->Files->text ? f->Files->text : "";
      // The default-page option adds nothing if an include filter already takes every file, which
      // is judged by the first entry being "*" or "*.*". For an exclude filter the test is an
      // empty file list.
      const bool no_effect = IsInclude() ? strcmp(first, "*") == 0 || strcmp(first, "*.*") == 0 : !f->Files;
      if (f->IncludeDefaultPages && no_effect &&
          Warn(page, IsInclude() ? IDS_NO_EFFECT_INCLUDE : IDS_NO_EFFECT_EXCLUDE, IDS_NO_EFFECT_CAPTION,
               MB_OKCANCEL | MB_ICONINFORMATION) == IDCANCEL)
        return false;
      return true;
    }
    case kPageEntryPage: {
      f->EntryPageCaseSensitive = Checked(page, IDX_ENTRY_PAGE_CASE);
      const std::string text = ItemText(page, IDE_ENTRY_PAGES);
      if (!text.empty()) {
        EntryPageFilter_Free(f->EntryPage);
        f->EntryPage = EntryPageFilter_New(text.c_str());
      }
      return true;
    }
    case kPageReferrer: {
      StoreList(&f->Referrer, ItemText(page, IDC_REFERRERS));
      // This check also needs the parsed entries, so the list is stored first and stays stored if
      // the user cancels.
      if (ReferrerLooksWrong(f->Referrer) &&
          Warn(page, IDS_REFERRER_FORMAT, IDS_REFERRER_FORMAT_CAPTION, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL)
        return false;
      return true;
    }
    case kPageAdvertising: StoreAdvertising(page, f); return true;
    case kPageBrowser: {
      const std::string text = ItemText(page, IDC_BROWSERS);
      // A star may stand only among blanks, commas and other stars: "*" passes, while "*, abc" and
      // "abc*" are refused before the filter is changed.
      if (text.find('*') != std::string::npos && text.find_first_not_of("*, ") != std::string::npos) {
        Warn(page, IDS_WILDCARD_BROWSER, IDS_WILDCARD_BROWSER_CAPTION, MB_YESNO | MB_ICONEXCLAMATION);
        return false;
      }
      StoreList(&f->Browser, text);
      return true;
    }
    case kPageUsername:
      f->UsernameCaseSensitive = Checked(page, IDX_USERNAME_CASE);
      f->UsernameAll = Checked(page, IDX_OPTION);
      // Names are stored even with UsernameAll on, so switching the option off later brings them
      // back.
      StoreList(&f->Username, ItemText(page, IDE_USERNAMES));
      return true;
    case kPageDay: {
      // Built from nothing on each store, so cleared boxes drop their bits. With the first and
      // third boxes checked the mask is 1 | 4 = 5; with none it is 0.
      UINT32 mask = 0;
      for (int d = 0; d < 7; ++d)
        if (Checked(page, IDX_DAY_FIRST + d)) mask |= 1u << d;
      f->DayMask = mask;
      return true;
    }
    case kPageHour: {
      const bool all = Checked(page, IDR_HOURS_ALL) != 0;
      BOOL ok_begin = FALSE, ok_end = FALSE;
      const UINT begin = GetDlgItemInt(page, IDE_HOUR_BEGIN, &ok_begin, FALSE);
      const UINT end = GetDlgItemInt(page, IDE_HOUR_END, &ok_end, FALSE);
      // The numbers matter only when hours are limited. GetDlgItemInt reports failure for empty
      // text and, being unsigned here, for a minus sign; 24 converts but is over the limit of 23.
      if (!all && (!ok_begin || !ok_end || begin > 23 || end > 23)) {
        Warn(page, IDS_BAD_HOURS, IDS_BAD_HOURS_CAPTION, MB_OK | MB_ICONEXCLAMATION);
        return false;
      }
      // With all hours chosen the stored begin and end are left alone, so they reappear if the
      // user goes back to a range.
      if (!all) {
        f->HourBegin = static_cast<INT32>(begin);
        f->HourEnd = static_cast<INT32>(end);
      }
      f->HourAllNone = all ? 1 : 0;
      return true;
    }
    case kPageNotesDatabase: StoreList(&f->DominoDb, ItemText(page, IDE_NOTES)); return true;
    case kPageNotesView: StoreList(&f->DominoView, ItemText(page, IDE_NOTES)); return true;
    case kPageNotesDocument: StoreList(&f->DominoDoc, ItemText(page, IDE_NOTES)); return true;
    case kPageDominoAction:
      StoreList(&f->DominoCmd, ItemText(page, IDE_NOTES));
      StoreList(&f->DominoArg, ItemText(page, IDE_DOMINO_ARGS));
      return true;
  }
  // Ids without a case, such as the Summary page, have nothing to store and can be left at once.
  return true;
}

// Help topic numbers of a criterion page: one for the sheet's Help button and one for the page's
// examples button, where 0 means there is none. With domino set they belong to the Domino help
// file.
struct HelpTopics {
  DWORD page, examples;
  bool domino;
};
// The default branch serves the Domino action page, so an id added without a case of its own would
// get that page's topics.
HelpTopics TopicsOf(int id) {
  switch (id) {
    case kPageReturnCode: return {4058, 0, false};
    case kPageUserAddress: return {4059, 4127, false};
    case kPageDomain: return {4139, 0, false};
    case kPageDirectory: return {4128, 4140, false};
    case kPageFile: return {4133, 4154, false};
    case kPageEntryPage: return {4180, 4183, false};
    case kPageReferrer: return {4134, 4148, false};
    case kPageAdvertising: return {4135, 0, false};
    case kPageBrowser: return {4060, 0, false};
    case kPageUsername: return {4062, 0, false};
    case kPageDay: return {4064, 0, false};
    case kPageHour: return {4065, 0, false};
    case kPageSummary: return {4141, 0, false};
    case kPageNotesDatabase: return {12001, 12008, true};
    case kPageNotesView: return {12002, 12005, true};
    case kPageNotesDocument: return {12003, 12007, true};
    default: return {12004, 12006, true};
  }
}

bool IsExamplesButton(int control) {
  switch (control) {
    case IDB_EXAMPLES_USER_ADDRESS:
    case IDB_EXAMPLES_DIRECTORY:
    case IDB_EXAMPLES_FILE:
    case IDB_EXAMPLES_ENTRY_PAGE:
    case IDB_EXAMPLES_REFERRER:
    case IDB_EXAMPLES_NOTES: return true;
  }
  return false;
}

// Common dialog procedure of the criterion pages. Results of sheet notifications go through
// DWLP_MSGRESULT, which the sheet reads only if the procedure returns TRUE.
INT_PTR CriterionPage(int id, HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: InitFilterPage(page); return TRUE;
    case kMsgFilterPageTitle: SetFilterPageTitle(page); return TRUE;
    case WM_COMMAND: {
      const int control = LOWORD(wparam);
      if (IsExamplesButton(control) && HIWORD(wparam) == BN_CLICKED) {
        const HelpTopics t = TopicsOf(id);
        ShowHelp(page, t.examples, t.domino);
        return TRUE;
      }
      // Keeps the name controls in step with the box while the page is open; the filter itself
      // changes only when the page is left.
      if (id == kPageUsername && control == IDX_OPTION) {
        const bool all = Checked(page, IDX_OPTION) != 0;
        EnableWindow(GetDlgItem(page, IDE_USERNAMES), !all);
        EnableWindow(GetDlgItem(page, IDX_USERNAME_CASE), !all);
        return TRUE;
      }
      if (id == kPageHour && (control == IDR_HOURS_ALL || control == IDR_HOURS_BETWEEN)) {
        const bool between = Checked(page, IDR_HOURS_BETWEEN) != 0;
        for (int c : {IDE_HOUR_BEGIN, IDE_HOUR_END, IDC_HOUR_BEGIN_SPIN, IDC_HOUR_END_SPIN})
          EnableWindow(GetDlgItem(page, c), between);
        return TRUE;
      }
      // Commands not handled above go to the preset helper, whichever page they come from.
      FilterPresetCombo(page, wparam);
      return FALSE;
    }
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const NMHDR*>(lparam);
      switch (note->code) {
        case PSN_SETACTIVE:
          // Loading comes before the buttons and title are set. The Summary page is the wizard's
          // last, so it offers Finish in place of Next.
          LoadCriterionPage(page, id);
          ActivateFilterPage(page, id == kPageSummary ? PSWIZB_BACK | PSWIZB_FINISH : PSWIZB_BACK | PSWIZB_NEXT);
          SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
          return TRUE;
        case PSN_KILLACTIVE:
          // The sense is reversed: TRUE tells the sheet to stay on the page, so a successful store
          // answers FALSE.
          SetWindowLongPtrA(page, DWLP_MSGRESULT, StoreCriterionPage(page, id) ? FALSE : TRUE);
          return TRUE;
        case PSN_HELP: {
          const HelpTopics t = TopicsOf(id);
          ShowHelp(page, t.page, t.domino);
          return TRUE;
        }
      }
      return FALSE;
    }
  }
  return FALSE;
}

// ---- Elements (General when editing) -------------------------------------------------

void SetCriteriaEnabled(HWND page, bool enabled) {
  UINT32 bit;
  int box;
  // CheckBoxOfCriterion lists the criteria by index and ends the loop by returning 0, so new
  // criteria are picked up here without a change.
  for (size_t i = 0; (box = CheckBoxOfCriterion(i, &bit)) != 0; ++i) EnableWindow(GetDlgItem(page, box), enabled);
}

void LoadElements(HWND page) {
  Filter* f = filter_run().filter;
  if (!f) return;
  SetDlgItemTextA(page, IDR_FILTER_DEFAULT, LoadLngString(IsInclude() ? IDS_INCLUDE_ALL_ACTIVITY : IDS_EXCLUDE_NOTHING, 2));
  SetDlgItemTextA(page, IDR_FILTER_CRITERIA, LoadLngString(IsInclude() ? IDS_INCLUDE_BASED_ON : IDS_EXCLUDE_BASED_ON, 2));
  UINT32 bit;
  int box;
  for (size_t i = 0; (box = CheckBoxOfCriterion(i, &bit)) != 0; ++i) Check(page, box, (f->dwFlags & bit) != 0);
  // A filter without any flags counts as default, just like one with ENABLE_DEFAULT. The criterion
  // boxes still show their bits but are greyed.
  const bool by_default = f->dwFlags == 0 || (f->dwFlags & ENABLE_DEFAULT);
  CheckRadioButton(page, IDR_FILTER_CRITERIA, IDR_FILTER_DEFAULT, by_default ? IDR_FILTER_DEFAULT : IDR_FILTER_CRITERIA);
  SetCriteriaEnabled(page, !by_default);
  // The name field is used on this page only when editing; in the wizard the Title page handles
  // the name.
  if (!filter_run().wizard) SetDlgItemTextA(page, IDE_FILTER_GENERAL_NAME, f->Name);
}

// Unlike the criterion pages, this page writes clicks to the filter at once, because the set of
// pages in the sheet has to follow them.
void ElementsCommand(HWND page, int control) {
  Filter* f = filter_run().filter;
  if (!f) return;
  if (control == IDR_FILTER_DEFAULT || control == IDR_FILTER_CRITERIA) {
    // Only ENABLE_DEFAULT changes here. The criterion bits survive, so switching to the default
    // and back restores the earlier choice.
    const bool by_default = Checked(page, IDR_FILTER_DEFAULT) != 0;
    if (by_default)
      f->dwFlags |= ENABLE_DEFAULT;
    else
      f->dwFlags &= ~static_cast<UINT32>(ENABLE_DEFAULT);
    SetCriteriaEnabled(page, !by_default);
    SyncFilterPages();
    return;
  }
  // A control that is no criterion box yields 0 and is ignored.
  if (const UINT32 bit = CriterionBitOfCheckBox(control)) {
    if (Checked(page, control))
      f->dwFlags |= bit;
    else
      f->dwFlags &= ~bit;
    SyncFilterPages();
  }
}

}  // namespace

// ---- Page procedures -------------------------------------------------------------------

INT_PTR CALLBACK FilterTypePageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      InitFilterPage(page);
      CheckRadioButton(page, IDR_FILTER_INCLUDE, IDR_FILTER_EXCLUDE, IDR_FILTER_INCLUDE);
      return TRUE;
    case kMsgFilterPageTitle: SetFilterPageTitle(page); return TRUE;
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const NMHDR*>(lparam);
      switch (note->code) {
        case PSN_SETACTIVE:
          ActivateFilterPage(page, PSWIZB_NEXT);
          SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
          return TRUE;
        case PSN_KILLACTIVE: {
          FilterRun& run = filter_run();
          // Leaving this page replaces the filter each time, even if the type is unchanged, so
          // anything entered in the earlier one is lost. Pointers to the old filter must not be
          // kept across this step.
          if (run.filter) FreeOneFilter(run.filter);
          const bool exclude = Checked(page, IDR_FILTER_EXCLUDE) != 0;
          run.filter = exclude ? CreateNewExcludeFilter() : CreateNewIncludeFilter();
          if (!run.filter) Warn(page, IDS_NO_MEMORY_FILTER, IDS_NO_MEMORY_CAPTION, MB_OK | MB_ICONSTOP);
          // If no filter could be created the user is kept here, so the later pages aren't reached
          // without one.
          SetWindowLongPtrA(page, DWLP_MSGRESULT, run.filter ? FALSE : TRUE);
          return TRUE;
        }
        case PSN_HELP: ShowHelp(page, 4165); return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

INT_PTR CALLBACK FilterTitlePageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      InitFilterPage(page);
      // One character less than the array, leaving room for the terminating zero.
      SendDlgItemMessageA(page, IDE_FILTER_NAME, EM_LIMITTEXT, FILTER_NAME_LEN - 1, 0);
      return TRUE;
    case kMsgFilterPageTitle: SetFilterPageTitle(page); return TRUE;
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const NMHDR*>(lparam);
      Filter* f = filter_run().filter;
      switch (note->code) {
        case PSN_SETACTIVE: {
          char name[FILTER_NAME_LEN] = "";
          // A name already in the filter is kept when the user returns; only an empty one is
          // replaced by a suggestion made from the filter type and the profile.
          if (f && f->Name[0])
            lstrcpynA(name, f->Name, sizeof name);
          else if (f)
            MakeDefaultFilterName(name, f->FilterType, filter_run().profile);
          SetDlgItemTextA(page, IDE_FILTER_NAME, name);
          // Only Next is enabled, so the wizard offers no way back from this page.
          ActivateFilterPage(page, PSWIZB_NEXT);
          SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
          return TRUE;
        }
        case PSN_KILLACTIVE: {
          char name[FILTER_NAME_LEN] = "";
          GetDlgItemTextA(page, IDE_FILTER_NAME, name, sizeof name);
          // Only an empty field is refused; a name made of blanks passes.
          if (!name[0]) {
            Warn(page, IDS_NO_FILTER_NAME, IDS_NO_FILTER_NAME_CAPTION, MB_OK | MB_ICONEXCLAMATION);
            SetWindowLongPtrA(page, DWLP_MSGRESULT, TRUE);
            return TRUE;
          }
          if (f) lstrcpynA(f->Name, name, sizeof f->Name);
          SetWindowLongPtrA(page, DWLP_MSGRESULT, FALSE);
          return TRUE;
        }
        case PSN_HELP: ShowHelp(page, 4163); return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

INT_PTR CALLBACK FilterElementsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      InitFilterPage(page);
      // When editing, the filter exists from the start and the controls are loaded once here. The
      // wizard loads them on each activation instead, since the Type page may have put a new
      // filter in place.
      if (!filter_run().wizard) {
        SendDlgItemMessageA(page, IDE_FILTER_GENERAL_NAME, EM_LIMITTEXT, FILTER_NAME_LEN - 1, 0);
        LoadElements(page);
        // Pages join the sheet once it has finished making itself.
        PostMessageA(page, kMsgSyncFilterPages, 0, 0);
      }
      return TRUE;
    case kMsgFilterPageTitle: SetFilterPageTitle(page); return TRUE;
    case kMsgSyncFilterPages: SyncFilterPages(); return TRUE;
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED) ElementsCommand(page, LOWORD(wparam));
      return FALSE;
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const NMHDR*>(lparam);
      switch (note->code) {
        case PSN_SETACTIVE:
          if (filter_run().wizard) {
            LoadElements(page);
            // The sheet's pages are matched to the flags before the user can press Next.
            SyncFilterPages();
          }
          ActivateFilterPage(page, PSWIZB_BACK | PSWIZB_NEXT);
          SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
          return TRUE;
        case PSN_KILLACTIVE:
          // Applies the Title page's rule for names when editing, where this page holds the name.
          // The new name reaches the filter only after it has passed.
          if (!filter_run().wizard && filter_run().filter) {
            char name[FILTER_NAME_LEN] = "";
            GetDlgItemTextA(page, IDE_FILTER_GENERAL_NAME, name, sizeof name);
            if (!name[0]) {
              Warn(page, IDS_NO_FILTER_NAME, IDS_NO_FILTER_NAME_CAPTION, MB_OK | MB_ICONEXCLAMATION);
              SetWindowLongPtrA(page, DWLP_MSGRESULT, TRUE);
              return TRUE;
            }
            lstrcpynA(filter_run().filter->Name, name, FILTER_NAME_LEN);
          }
          SetWindowLongPtrA(page, DWLP_MSGRESULT, FALSE);
          return TRUE;
        case PSN_HELP: ShowHelp(page, filter_run().wizard ? 4164 : 4130); return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// A dialog procedure gets no page id from the sheet, so each page needs a function of its own that
// passes the id on. The pairs below must match those in the table of FilterRun; otherwise a dialog
// would be loaded and stored as another criterion.
#define VX_CRITERION_PAGE(name, id)                                                      \
  INT_PTR CALLBACK name(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {         \
    return CriterionPage(id, page, message, wparam, lparam);                             \
  }
VX_CRITERION_PAGE(FilterReturnCodePageProc, kPageReturnCode)
VX_CRITERION_PAGE(FilterUserAddressPageProc, kPageUserAddress)
VX_CRITERION_PAGE(FilterDomainPageProc, kPageDomain)
VX_CRITERION_PAGE(FilterDirectoryPageProc, kPageDirectory)
VX_CRITERION_PAGE(FilterFilePageProc, kPageFile)
VX_CRITERION_PAGE(FilterEntryPagePageProc, kPageEntryPage)
VX_CRITERION_PAGE(FilterReferrerPageProc, kPageReferrer)
VX_CRITERION_PAGE(FilterAdvertisingPageProc, kPageAdvertising)
VX_CRITERION_PAGE(FilterBrowserPageProc, kPageBrowser)
VX_CRITERION_PAGE(FilterUsernamePageProc, kPageUsername)
VX_CRITERION_PAGE(FilterDayPageProc, kPageDay)
VX_CRITERION_PAGE(FilterHourPageProc, kPageHour)
VX_CRITERION_PAGE(FilterSummaryPageProc, kPageSummary)
VX_CRITERION_PAGE(FilterNotesDatabasePageProc, kPageNotesDatabase)
VX_CRITERION_PAGE(FilterNotesViewPageProc, kPageNotesView)
VX_CRITERION_PAGE(FilterNotesDocumentPageProc, kPageNotesDocument)
VX_CRITERION_PAGE(FilterDominoActionPageProc, kPageDominoAction)
#undef VX_CRITERION_PAGE

}  // namespace vxlog
