// Where a report goes: a file, a file uploaded by FTP, or the report's files
// mailed to an address. One URL-like text keeps the destination
// ("file:///C:\REPORTS\R.HTM", "ftp://host/dir/r.htm",
// "mailto:user@example.com/R.HTM"); the dialogs edit it in three controls.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "report_module.h"

namespace vxrep {

enum UrlType { kUrlFile = 0, kUrlFtp = 1, kUrlHttp = 2, kUrlMail = 3, kUrlOdbc = 4 };

// The controls of one set of destination controls.
struct DestinationControls {
  int type_combo;   // "file:///", "ftp://", "mailto:" as indexes 0, 1, 2
  int destination;  // the destination edit
  int mail;         // the e-mail address edit
  int example;      // the example text
  int browse;       // "&Browse" for a file, "&Login" for FTP
  int mail_label1;  // the labels of the e-mail address
  int mail_label2;
};

// The type of a text's prefix ("http://", "ftp://", "mailto:", "file:///",
// letter case aside); a text with none of them is HTTP.
int GetUrlType(const char* text);
// The type's prefix before the text, unless it already begins with one.
// FTP and HTTP texts need a '/', mail texts an '@'; none may hold '\' or
// begin with '/'. False when refused.
bool MakeDestinationUrl(int type, const std::string& text, std::string* url);

// A plain file name: not empty, no folder, drive, stream or device part,
// not "." or "..". The names that go to a server or into a mail must be.
bool IsPlainBaseName(const std::string& name);

// Fills the controls from a stored destination and selects its type into
// *type; an empty destination proposes the report folder and the module's
// empty-destination file name.
void InitReportDestination(const ReportModule& module, HWND dialog, const DestinationControls& c,
                           const char* destination, int* type);
// The type combo's selection change: the controls, example and proposal of
// the chosen type.
void OnReportDestinationType(const ReportModule& module, HWND dialog, const DestinationControls& c, int* type);
// Reads and checks the entries and builds the destination URL into *url.
// A refusal tells the user, turns `tab` (when given) to `page_index`,
// focuses the field at fault and answers false.
bool ValidateReportDestination(const ReportModule& module, HWND dialog, HWND tab, int page_index,
                               const DestinationControls& c, int type, std::string* url);

// A save dialog for a report file starting in the report folder; true when
// a file was chosen (then in path).
bool BrowseReportFileName(const ReportModule& module, HWND dialog, std::string* path);

// The folder of a report file (text up to its last '\') exists, or is made
// after asking (without asking when quiet). False when refused or failed.
bool EnsureReportDirectory(const ReportModule& module, HWND owner, const std::string& folder, bool quiet);

// Sends finished report files to an FTP or mail destination: the first file
// under the destination's file name, the others under their own. A file
// destination has nothing to send. False when the destination is not
// usable or the transfer failed; *error then says why.
bool DeliverReportFiles(HWND progress, const std::string& url, const char* user, const char* password,
                        const std::vector<std::string>& files, std::string* error);

}  // namespace vxrep
