// Messages of the link module, shown or logged.
#include "link_report.h"

#include "link_module.h"
#include "vx_ui.h"

namespace {

HWND OwnerOf(const LinkAnalysisDataStruct* data) { return data && IsWindow(data->scanDialog) ? data->scanDialog : nullptr; }

void Log(const char* text) { VXUI_WriteSchedulerLogFile(nullptr, vxlink::kCaption, text); }

}  // namespace

void LinkModule_ReportError(const LinkAnalysisDataStruct* data, const char* message) {
  if (!message) return;
  if (data && data->unattended)
    Log(message);
  else
    MessageBoxA(OwnerOf(data), message, vxlink::kCaption, MB_OK | MB_ICONEXCLAMATION);
}

namespace vxlink {

bool AskYesNo(const LinkAnalysisDataStruct* data, const char* question) {
  if (data && data->unattended) {
    Log(question);
    return false;
  }
  return MessageBoxA(OwnerOf(data), question, kCaption, MB_YESNO | MB_ICONWARNING) == IDYES;
}

}  // namespace vxlink
