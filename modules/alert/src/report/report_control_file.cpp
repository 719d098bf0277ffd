// The control file that tells the report script where the report goes and
// which objects it holds, and the run's output folder and report file.
#include <cstdio>
#include <cstring>

#include "alert_report.h"

namespace vxalrt::report {
namespace {

// Turns a report request into a control file in the module folder and works out where the report
// itself will go. WriteReportControlFile splits the destination into folder and file name, stores
// the resulting paths in the run, then fills the numbered |n| marks that Template leaves in its
// text: 1 report file, 2 style, 3 language file, 4 template file, 5 event count. The paths reach
// the run only after the name has passed its check and ensure_folder, if given, has accepted the
// folder.
constexpr char kGeneral[] =
    "[General]\r\nSaveReportAs=|1|\r\nReportStyle=|2|\r\nReportLanguage=|3|\r\nTemplateFile=|4|\r\n"
    "ReportFormat=HTML\r\n";
// Shared by the short and complete kinds, so a section added here changes both. ReportObjects must
// match the number of sections: 2 for the short kind, 4 with the two that the complete kind adds.
constexpr char kShortObjects[] =
    "[Object1]\r\nName=GeneralStatsChapter\r\nType=SIMPLE\r\nDesc=SHORT\r\n"
    "[Object2]\r\nName=GeneralStatsSection\r\nType =SIMPLE\r\nDesc=SHORT\r\n";

// A kind without a case of its own gets the summary layout. Only the complete kind carries |5|, so
// the event count shows up in no other control file.
std::string Template(int kind) {
  switch (kind) {
    case kShortReport:
      return std::string(kGeneral) + "[Content]\r\nReportObjects=2\r\nTableOfContents=0\r\n" + kShortObjects;
    case kCompleteReport:
      return std::string(kGeneral) + "[Content]\r\nReportObjects=4\r\nTableOfContents=1\r\n" + kShortObjects +
             "[Object3]\r\nName=DetailsChapter\r\nType=SIMPLE\r\nDesc=SHORT\r\n"
             "[Object4]\r\nName=DetailsTable1\r\nType=TABLE\r\nDesc=SHORT\r\nNested=2\r\n"
             "TableElements1=|5|\r\nTableElements2=3\r\n";
    default:
      return std::string(kGeneral) + "[Content]\r\nReportObjects=2\r\nTableOfContents=0\r\n"
             "[Object1]\r\nName=SummaryReportChapter\r\nType=SIMPLE\r\nDesc=SHORT\r\n"
             "[Object2]\r\nName=SummaryReportSection\r\nType =SIMPLE\r\n";
  }
}

bool StartsWithNoCase(const char* text, const char* prefix) {
  return _strnicmp(text, prefix, strlen(prefix)) == 0;
}

void CutPrefix(char* text, const char* prefix) {
  if (StartsWithNoCase(text, prefix)) memmove(text, text + strlen(prefix), strlen(text) - strlen(prefix) + 1);
}

std::string AfterLastSlash(const std::string& s) {
  size_t cut = s.find_last_of("\\/");
  return cut == std::string::npos ? s : s.substr(cut + 1);
}

}  // namespace

// A named language wins. Null, empty or "(Default)" falls back to the module's INI file, and to
// ENGLISH when there is no file or no such key.
std::string ResolveReportLanguage(const char* language, const std::string& module_ini) {
  if (language && *language && _stricmp(language, "(Default)") != 0) return language;
  char text[256] = "ENGLISH";
  if (!module_ini.empty()) GetPrivateProfileStringA("Language", "Report", "ENGLISH", text, sizeof text, module_ini.c_str());
  return text;
}

// The destination is edited in place, so it must be writable, and a caller that needs the full
// text afterwards has to copy it first.
bool WriteReportControlFile(AlertReportRun& run, int event_count, int kind, char* destination, int url_type,
                            const std::string& module_folder, const std::string& report_folder,
                            const std::function<bool(const std::string&)>& ensure_folder, std::string* message) {
  std::string language = ResolveReportLanguage(run.settings ? run.settings->language : "", run.module_ini);
  std::string folder, name;
  if (url_type == 0) {
    CutPrefix(destination, "file:///");
    std::string d = destination;
    size_t cut = d.find_last_of("\\/");
    folder = cut == std::string::npos ? std::string() : d.substr(0, cut + 1);
    name = AfterLastSlash(d);
  } else if (url_type == 1) {
    CutPrefix(destination, "ftp://");
    name = AfterLastSlash(destination);
    folder = report_folder;
  } else if (url_type == 3) {
    // The first slash parts the mail recipient from the file name: "box/r.htm" gives the name
    // "r.htm" and leaves "box" in destination. Without a slash the name stays empty and is refused
    // below.
    char* slash = strchr(destination, '/');
    if (!slash) slash = strchr(destination, '\\');
    name = slash ? slash + 1 : "";
    if (slash) *slash = '\0';
    folder = report_folder;
  } else {
    *message = "This kind of destination cannot receive an alert report.";
    return false;
  }
  // A file name from a destination must stay inside the report folder.
  if (name.empty() || name.find_first_of("\\/:") != std::string::npos || name == "." || name == "..") {
    *message = "The report's file name \"" + name + "\" is not a plain file name.";
    return false;
  }
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  if (ensure_folder && !ensure_folder(folder)) return false;
  run.output_folder = folder;
  run.report_file = folder + name;
  // Background and dialog runs write different files, so neither replaces the other's.
  run.control_file = module_folder + (run.background ? "BKGND.WCT" : "ALERT.WCT");

  static const char* const kTemplates[] = {"SHORT.VAR", "COMPLETE.VAR", "SUMMARY.VAR"};
  std::string values[] = {
      run.report_file,
      run.settings ? run.settings->style : "",
      module_folder + "TEMPLATE\\" + language + ".rpl",
      module_folder + "TEMPLATE\\" + kTemplates[kind >= 1 && kind <= 3 ? kind - 1 : 2],
      std::to_string(event_count),
  };
  std::string text, templ = Template(kind);
  for (size_t i = 0; i < templ.size();) {
    if (templ[i] != '|') {
      text += templ[i++];
      continue;
    }
    size_t close = templ.find('|', i + 1);
    // Marks count from 1 and values from 0. A value goes straight to the output and is not scanned
    // again, so a | inside it is copied as it stands. With 12 events, "TableElements1=|5|" becomes
    // "TableElements1=12".
    int n = atoi(templ.substr(i + 1, close - i - 1).c_str());
    text += values[n - 1];
    i = close + 1;
  }
  HANDLE file = CreateFileA(run.control_file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *message = "Unable to create the Perl control file\r\n" + run.control_file + ".";
    return false;
  }
  DWORD written = 0;
  // A short write counts as a failure, since the script would otherwise read a control file cut
  // off in the middle.
  BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
            written == text.size();
  CloseHandle(file);
  return ok != FALSE;
}

}  // namespace vxalrt::report
