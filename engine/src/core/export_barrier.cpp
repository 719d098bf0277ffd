// What an export's barrier records.
#include "export_barrier.h"

#include <string>

#include "quillan_report.h"
#include "summary_error.h"

void Engine_ExportFailed(const char* function) noexcept {
  char text[kSummaryErrMsgSize];
  vxw::DescribeCurrentException(function, text, sizeof text);
  try {
    SetSummaryError(text);
  } catch (...) {
    // Not even the text fits: an empty text still tells the caller nothing
    // was written, and assigning it takes no memory.
    try {
      SetSummaryError(std::string());
    } catch (...) {
    }
  }
  vxw::SetLastErrorFromException(function);
}
