// The summary of every monitored device: from the progress dialog, or by
// itself every so many minutes on a monitor worker, with its settings taken
// from the memorized report that the module INI names.
#include <cstring>

#include "alert_report.h"
#include "report_busy.h"

namespace vxalrt::report {

int GenerateAutomaticReport(const BackgroundSources& src) {
  ReportBusyGuard busy(true, false);
  if (!busy.held()) return 0;
  src.log("BEGIN: background report");
  int result = 0;
  std::string message;
  AlertReportSettings settings{};
  char name[260] = "";
  GetPrivateProfileStringA("AutoReport", "MemRptFilename", "", name, sizeof name, src.module_ini.c_str());
  if (!name[0]) {
    message = "No memorized report filename field found in the INI file\r\n" + src.module_ini + ".";
  } else if (!ReadAlertMemorizedReport(&settings, name)) {
    message = std::string("Unable to obtain memorized report data from the file\r\n") + name + ".";
  } else {
    GetPrivateProfileStringA("AutoReport", "SaveAs", "", settings.destination, sizeof settings.destination,
                             src.module_ini.c_str());
    if (!settings.destination[0]) {
      message = "No \"SaveAs\" filename field found in the INI file\r\n" + src.module_ini + ".";
    } else {
      settings.report_type = kSummaryReport;
      settings.url_type = 0;
      AlertReportRun run;
      run.settings = &settings;
      run.background = true;
      run.module_ini = src.module_ini;
      if (src.devices) run.devices = src.devices();
      // Nobody is there to ask: the folder of the automatic report is made.
      auto make_folder = [](const std::string& folder) {
        for (size_t at = folder.find_first_of("\\/", 3); at != std::string::npos;
             at = folder.find_first_of("\\/", at + 1))
          CreateDirectoryA(folder.substr(0, at).c_str(), nullptr);
        DWORD attributes = GetFileAttributesA(folder.c_str());
        return folder.empty() || (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
      };
      result = MakeSummaryReport(run, src.paths, src.runner, make_folder, &message) ? 1 : 0;
    }
  }
  if (!message.empty()) src.log(message.c_str());
  src.log("END: background report");
  return result;
}

}  // namespace vxalrt::report
