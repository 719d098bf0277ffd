// Report output names: the date macros of file names, the reports folder,
// names relative to it, the default extension, and the destination text
// of the Save To page with its "ftp://" and "mailto:" forms.
#pragma once

#include <windows.h>

#include <ctime>
#include <string>

namespace vxlog {

// Replaces the date macros (%yyyy%, %mm%, %dd%, %date-N%, ...) of a name by
// the local date and time of `now`; other text, '%' included, stays.
std::string ExpandDateMacros(const std::string& name, time_t now = time(nullptr));

// The program folder + "REPORTS\" + the module's reports folder, made when
// absent (no trailing backslash).
std::string MakeReportsFolder();

// A name whose last part has no '.' gets default_ext; a name with no
// folder at all goes into the program folder's Reports\<subfolder>\ (made
// when absent).
std::string ResolveReportOutputPath(const std::string& name, const char* default_ext, const char* subfolder);
// A name beginning ".\" goes into the program folder's Reports\<subfolder>
// (made when absent); other names stay.
std::string ResolveRelativeReportPath(const std::string& name, const char* subfolder);

// The "Summarize To..." file dialog over the reports folder, starting with
// the file-name part of `name` ("REPORT" when empty; a name with date macros
// starts empty). With make_relative a choice inside the reports folder comes
// back as ".\<rest>". True with *chosen when a file was chosen.
bool ChooseReportFileName(HWND owner, const std::string& name, bool make_relative, bool open, std::string* chosen);

// The local report file of a file destination as a run writes it: dates
// expanded, made absolute, ".HTM" when it has no extension.
std::string LocalReportFile(const std::string& name);

// The destination text of a Save As name, an e-mail address and a
// destination kind (0 file, 1 FTP, 3 e-mail). 0 with *out set, or the id
// of the text that says what is missing (the Save As name, the address).
UINT MakeReportDestination(WORD kind, const std::string& save_as, const std::string& address, std::string* out);

}  // namespace vxlog
