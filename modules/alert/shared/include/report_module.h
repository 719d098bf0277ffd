// Who is using the shared report code: the texts, folders, file names and
// rules that differ between the modules that link it. Each module defines
// one ReportModule and hands it to every call; the library keeps no state of
// its own about its caller.
#pragma once

#include <windows.h>

namespace vxrep {

// How a two-digit or four-digit year typed in a schedule date is read.
enum class YearRule {
  // 0-35 are 2000-2035, 36-79 are refused, 80 and above count from 1900.
  kCutAt36,
  // below 70 is 2000 plus it, 1900-1969 are refused, 1970 and above are
  // years, anything else counts from 1900.
  kPivotAt70,
};

struct ReportModule {
  HINSTANCE instance;             // holds the module's dialog templates
  const char* caption;            // of every message box
  const char* module_folder;      // under the program folder, with '\'
  const char* ini_name;           // the module INI, in the module folder
  const char* data_subfolder;     // of memorized reports and events ("" or "DATFILES\")
  const char* report_subfolder;   // under "REPORTS\", with '\'
  const char* file_prefix;        // of new data files ("LINK", "ALERT")
  const char* memorized_pattern;  // "*.LAR"
  const char* schedule_pattern;   // "*.LAS"
  const char* memorized_section;  // where a memorized report keeps its description
  const char* memorized_desc_key;
  const char* default_report_file;  // proposed for a new file or mail destination
  const char* empty_destination_file;  // proposed when a destination is empty
  const char* ftp_example;        // the example text of an FTP destination
  YearRule year_rule;
  // A mail destination asks for the mail settings when they are missing
  // (otherwise the caller checks them when the report starts).
  bool ask_mail_settings;
};

}  // namespace vxrep
