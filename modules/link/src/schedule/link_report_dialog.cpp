// "Create Link Analysis Report" on the link module's template: the Content
// page of table limits, the .LAR file and the mail check at Start.
#include <windows.h>

#include <cstdint>

#include "link_report_dialog.h"
#include "link_report_module.h"
#include "link_report_pages.h"
#include "link_schedule_res.h"
#include "link_sheet.h"
#include "report_dialog_frame.h"
#include "vx_ui.h"

namespace {

// The shared dialog carries the record as void*; these adapters turn it back. The casts hold only
// because LinkReportDialog_Run passes a LinkMemorizedReport.
LinkMemorizedReport* Record(void* record) { return static_cast<LinkMemorizedReport*>(record); }

bool ReadRecord(void* record, const char* path) { return LinkMemorizedReport_Read(Record(record), path) != FALSE; }

bool WriteRecord(const void* record, const char* path) {
  return LinkMemorizedReport_Write(static_cast<const LinkMemorizedReport*>(record), path) != FALSE;
}

// Passes one buffer as both source and target, so the resolved name replaces the chosen one in
// place; the buffer must hold 256 bytes.
void ResolveLanguage(char* language) { LinkModule_ResolveReportLanguage(language, language); }

// Asks for valid mail settings only when the kind is 3 (e-mail); kinds 0 and 1 pass at the first
// half of the test.
bool MayStart(HWND dialog, const void* record) {
  if (static_cast<const LinkMemorizedReport*>(record)->destinationKind != 3 || VXUI_IsMailOptionsValid()) return true;
  MessageBoxA(dialog,
              "Use the Vexlanes General Options panel to configure your SMTP e-Mail settings,\r\n"
              "or select another report \"Save As\" path (file or FTP instead of e-Mail).",
              "Vexlanes", MB_OK | MB_ICONWARNING);
  return false;
}

// Returns pointers into *r rather than copies: what the shared dialog writes through them lands in
// the record itself, so r must outlive the dialog.
vxrep::ReportRecordFields FieldsOf(LinkMemorizedReport* r) {
  // Apart from the destination, the fields go over as bare pointers without a length, so a changed
  // array size has to stop the build here.
  static_assert(sizeof r->path == vxrep::kRecordPathSize && sizeof r->description == vxrep::kRecordDescriptionSize &&
                    sizeof r->language == vxrep::kRecordTextSize && sizeof r->style == vxrep::kRecordTextSize &&
                    sizeof r->title == vxrep::kRecordTextSize,
                "the shared dialog writes these sizes");
  return {r->path,
          r->description,
          r->language,
          r->style,
          r->title,
          {r->destination, sizeof r->destination, &r->destinationKind, r->username, r->password}};
}

// The initialisers are matched by position, so their order must follow ReportDialogSetup.
const vxrep::ReportDialogSetup kSetup = {
    vxlink::LinkReportModule,
    IDD_LINK_REPORT,
    {IDC_REPORT_PICTURE, IDT_REPORT_MEMORIZED_FRAME, IDC_REPORT_MEMORIZED, IDC_REPORT_TABS, IDB_REPORT_MEMORIZE,
     IDB_REPORT_DELETE, IDB_REPORT_START, IDB_HELP},
    "Content",
    CreateLinkReportTablesPage,
    {IDD_LINK_REPORT_STYLE, IDE_STYLE_TITLE, IDC_STYLE_LANGUAGE, IDC_STYLE_STYLE, {IDT_STYLE_TITLE_LABEL}},
    "",
    MB_ICONWARNING,
    3018,
    vxlink::ShowLinkHelp,
    ReadRecord,
    WriteRecord,
    ResolveLanguage,
    MayStart,
};

}  // namespace

INT_PTR LinkReportDialog_Run(HWND owner, LinkReportDialogParams* params) {
  LinkMemorizedReport* r = params->record;
  return vxrep::RunReportDialog(owner, kSetup,
                                {r, FieldsOf(r), params->memorize_only != FALSE, params->two_pages != FALSE});
}
