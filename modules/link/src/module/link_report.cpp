// Messages of the link module, shown or logged.
#include "link_report.h"

#include <string>

#include "link_module.h"
#include "vx_ui.h"

namespace {

HWND OwnerOf(const LinkAnalysisDataStruct* data) {
  return data && IsWindow(data->scanDialog) ? data->scanDialog : nullptr;
}

// One line of the scheduler log: date and time, the text and the site it
// is about. An unattended run without a log has nowhere to put it.
void Log(const LinkAnalysisDataStruct* data, const char* text) {
  if (!data->schedulerLogPath[0]) return;
  char when[VXUI_DATETIME_LEN];
  VXUI_GetDateTime(when);
  std::string line = std::string(when) + ", " + text + " -- " + data->webServerName;
  VXUI_WriteSchedulerLogFile(vxlink::ModuleInstance(), vxlink::kCaption, line.c_str());
}

}  // namespace

void LinkModule_ReportError(const LinkAnalysisDataStruct* data, const char* message) {
  if (!message) return;
  if (data && data->unattended)
    Log(data, message);
  else
    MessageBoxA(OwnerOf(data), message, vxlink::kCaption, MB_OK | MB_ICONERROR);
}

namespace vxlink {

bool AskYesNo(const LinkAnalysisDataStruct* data, const char* question) {
  if (data && data->unattended) {
    Log(data, question);
    return false;
  }
  return MessageBoxA(OwnerOf(data), question, kCaption, MB_YESNO | MB_ICONWARNING) == IDYES;
}

}  // namespace vxlink
