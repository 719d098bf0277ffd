// The report language of a module folder, read once and copied for each
// analysis that asks for it: a real-time pass loads the settings of every
// day anew, and rebuilding the language from REPORT.INI key by key was most
// of a pass. A changed REPORT.INI or language file is read anew.
#pragma once

#include <string>

struct ReportLanguage;

// As LoadReportLanguage: *out receives a record the caller owns and frees
// with FreeReportLanguage (null when none could be made). 1 complete, 0 when
// memory ran out.
int LoadReportLanguageCached(const std::string& moduleFolder, const std::string& language, ReportLanguage** out);
