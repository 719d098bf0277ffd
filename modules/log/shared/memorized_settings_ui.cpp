// Memorized reports in the report dialogs: a record shown in a dialog's
// controls, a record filled from them, and the combo of descriptions.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "content_page.h"
#include "create_ids.h"
#include "create_report_state.h"
#include "language.h"
#include "module_state.h"
#include "report_request.h"
#include "vx_url_text.h"

namespace vxlog {
namespace {

constexpr int kViewTypeCombo = 19010;
constexpr int kOrderByCombo = 19020;

// The range page of Create Report, or the dialog itself (SetReport keeps
// the range controls on its own face).
HWND RangeWindow(HWND window) {
  // The page counts only while its parent is this very window. Otherwise the window itself is
  // returned, and the range controls are looked up directly on it.
  HWND page = CreateReportPage(kPageRange);
  return page && GetParent(page) == window ? page : window;
}

// CB_GETCURSEL answers -1 when nothing is selected. That case and a missing combo both come back
// as 0, so a caller cannot tell them from the first entry.
int ComboSelection(HWND window, int id) {
  HWND combo = GetDlgItem(window, id);
  if (!combo) return 0;
  const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  return at < 0 ? 0 : static_cast<int>(at);
}

// lstrcpynA writes at most size - 1 characters and a terminating null, so longer text is cut
// without notice. Pass the size of the whole array, not of the text.
void CopyField(char* field, size_t size, const std::string& text) { lstrcpynA(field, text.c_str(), static_cast<int>(size)); }

// The size includes the terminating null: 13 reads at most 12 characters. The string is then cut
// to the length really read, and is empty when the control is missing.
std::string ItemText(HWND window, int id, int size) {
  std::string text(static_cast<size_t>(size), '\0');
  const int n = GetDlgItemTextA(window, id, &text[0], size);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

}  // namespace

// Fills the controls and *current together from the record. The steps depend on their order:
// *current is set before the save page reads it, and the sections come last because the function
// returns early without them.
void ApplyMemorizedSettings(HWND window, const MemorizedReportSettings& record, CurrentReportSettings* current,
                            ReportProfile* profile) {
  if (HWND view = GetDlgItem(window, kViewTypeCombo)) SendMessageA(view, CB_SETCURSEL, 0, 0);
  if (HWND order = GetDlgItem(window, kOrderByCombo)) SendMessageA(order, CB_SETCURSEL, record.OrderBy, 0);
  // The Create Report dialog sets its range through ChooseRange. Another dialog is handled only if
  // it has the range combo on its own face.
  if (window == create_state().dialog) ChooseRange(record.ReportRange, &record, profile);
  else if (GetDlgItem(window, IDC_RANGE_COMBO)) RangePage_Choose(window, record.ReportRange, &record, profile);

  current->style = record.ReportStyle;
  current->destination = record.SaveReportAs;
  current->user = record.SaveToUserName;
  current->password = record.SaveToPassword;
  std::string rest;
  // Only the kind of the URL is used here; the remainder in rest is dropped. A destination that is
  // neither FTP nor mail counts as a file.
  const int kind = vxh::SplitUrl(&rest, record.SaveReportAs);
  current->kind = kind == vxh::kUrlFtp ? kDestFtp : kind == vxh::kUrlMail ? kDestMail : kDestFile;
  // The page is handed *current, so destination, user, password and kind must all be in place
  // before this call.
  SaveToPage_SetDestination(current->kind, *current);

  // An empty language or style in the record leaves the page's selection as it stands.
  if (record.ReportLanguage[0]) StylePage_SelectLanguage(record.ReportLanguage);
  if (record.ReportStyle[0]) StylePage_SelectStyle(record.ReportStyle);
  current->title = record.ReportTitle;
  if (HWND style = CreateReportPage(kPageStyle)) SetDlgItemTextA(style, IDE_STYLE_TITLE, record.ReportTitle);

  // The template's sections as the record chose them; a section it does
  // not name returns to the template's defaults, left out.
  ContentSectionList& list = content_sections();
  if (!list.sections) return;
  auto* entries = static_cast<TemplateSectionEntry*>(GlobalLock(list.sections));
  if (!entries) return;
  // The count comes from the record, so it is capped at kMemorizedSections to keep the search
  // below within the entries a record is filled with.
  const WORD memorized = std::min<WORD>(record.ContentCount, kMemorizedSections);
  for (WORD k = 0; k < list.count; ++k) {
    TemplateSectionEntry& section = entries[k];
    const TemplateSectionEntry* chosen = nullptr;
    // The search stops at the first match, so a later duplicate in the record has no effect. Kind
    // and marker name must both agree, the name without regard to case.
    for (WORD m = 0; m < memorized && !chosen; ++m) {
      const TemplateSectionEntry& c = record.Sections[m];
      if (c.kind == section.kind && lstrcmpiA(c.markerName, section.markerName) == 0) chosen = &c;
    }
    if (!chosen) {
      // The default entry may itself be selected, so the flag is cleared after the copy, not
      // before it.
      if (k < list.defaults.size()) section = list.defaults[k];
      section.selected = 0;
      continue;
    }
    section.kind = chosen->kind;
    section.graphKind = chosen->graphKind;
    section.topCount = chosen->topCount;
    section.threeD = chosen->threeD;
    section.selected = chosen->selected;
    // 0xFFFF in the record means no value for repeatInner, and the section keeps the one it has.
    if (chosen->repeatInner != 0xFFFF) section.repeatInner = chosen->repeatInner;
  }
  GlobalUnlock(list.sections);
  // The list control is refilled only after the loop has updated the entries and the memory is
  // unlocked. Without a content page the new choice is kept in memory alone.
  if (HWND content = CreateReportPage(kPageContent)) ContentList_Fill(content);
}

// Returns false only when the destination cannot be read from the save page. The record is then
// partly filled and must not be stored.
bool CollectMemorizedSettings(HWND window, MemorizedReportSettings* record, const CurrentReportSettings& current,
                              const ReportProfile* profile, const char* description, bool with_destination) {
  // Clearing first leaves the destination, user and password empty when with_destination is false,
  // and the section entries past ContentCount zero.
  memset(record, 0, sizeof *record);
  CopyField(record->Description, sizeof record->Description, description);
  CopyField(record->SetName, sizeof record->SetName, identity().report_dialog->file_name(profile));
  CopyField(record->SetExtension, sizeof record->SetExtension, identity().report_dialog->file_extension(profile));
  CopyField(record->ReportStyle, sizeof record->ReportStyle, current.style);
  if (with_destination) {
    std::string destination;
    if (!ReadReportDestination(CreateReportPage(kPageSaveTo), current.kind, &destination)) return false;
    CopyField(record->SaveReportAs, sizeof record->SaveReportAs, destination);
    CopyField(record->SaveToUserName, sizeof record->SaveToUserName, current.user);
    CopyField(record->SaveToPassword, sizeof record->SaveToPassword, current.password);
  }
  record->OrderBy = static_cast<uint16_t>(ComboSelection(window, kOrderByCombo));
  HWND range = RangeWindow(window);
  record->ReportRange = static_cast<uint16_t>(ComboSelection(range, IDC_RANGE_COMBO));
  CopyField(record->StartTime, sizeof record->StartTime, ItemText(range, IDE_RANGE_START_TIME, 13));
  CopyField(record->StartDate, sizeof record->StartDate, ItemText(range, IDE_RANGE_START_DATE, 13));
  CopyField(record->StopTime, sizeof record->StopTime, ItemText(range, IDE_RANGE_END_TIME, 13));
  CopyField(record->StopDate, sizeof record->StopDate, ItemText(range, IDE_RANGE_END_DATE, 13));
  HWND style = CreateReportPage(kPageStyle);
  // Without a style page there is no title control to read, so the title in current is used.
  CopyField(record->ReportTitle, sizeof record->ReportTitle, style ? ItemText(style, IDE_STYLE_TITLE, 129) : current.title);

  ContentSectionList& list = content_sections();
  auto* entries = list.sections ? static_cast<TemplateSectionEntry*>(GlobalLock(list.sections)) : nullptr;
  WORD count = 0;
  // Only listed sections with selected equal to 1 are kept, packed from index 0 in template order.
  // Once kMemorizedSections are stored, further ones are left out. A failed lock gives a count of
  // 0.
  for (WORD k = 0; entries && k < list.count && count < kMemorizedSections; ++k)
    if (entries[k].selected == 1 && IsListedSection(entries[k])) record->Sections[count++] = entries[k];
  if (entries) GlobalUnlock(list.sections);
  record->ContentCount = count;
  return true;
}

// Asks a plain question when no schedule uses the report, and otherwise a warning that names the
// schedules. True only for a Yes.
bool ConfirmMemorizedDelete(HWND owner, const char* name, uint16_t activity) {
  const std::vector<std::string> users = identity().report_dialog->schedules_using(name, activity);
  if (users.empty())
    return MessageBoxA(owner, LoadLngString(IDS_DELETE_SURE, 0), LoadLngString(IDS_DELETE_SURE_CAPTION, 1),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
  std::string named;
  // At most three names are shown: five schedules A to E give "A, B, C, ..." while the message
  // still receives the full count of 5.
  for (size_t k = 0; k < users.size() && k < 3; ++k) named += (k ? ", " : "") + users[k];
  if (users.size() > 3) named += ", ...";
  char text[1200];
  // The format is a language text, so each translation must take a string, an int and a string in
  // this order. The result is cut to fit the buffer.
  snprintf(text, sizeof text, LoadLngString(IDS_DELETE_SCHEDULED, 0), name, static_cast<int>(users.size()),
           named.c_str());
  // The second button, No, is the default here, so pressing Enter at once deletes nothing.
  return MessageBoxA(owner, text, LoadLngString(IDS_DELETE_SURE_CAPTION, 1), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) ==
         IDYES;
}

}  // namespace vxlog
