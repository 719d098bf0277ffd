// The built-in alert report writer: control file and template in, report
// page out, every value asked of the module through the callbacks.
#pragma once

#include <string>

#include "vx_script.h"

namespace vxs {

struct ReportCallbacks {
  void* context = nullptr;
  VXS_ValueCallback value = nullptr;
  VXS_StatusCallback status = nullptr;
  VXS_FileCallback file = nullptr;
};

// Writes the report that the control file describes. program_folder holds
// the style file (Style.ini). Answers VXS_DONE, VXS_TEMPLATE_UNUSABLE,
// VXS_CANCELLED or VXS_GENERAL_ERROR.
int WriteAlertReport(const std::string& control_file, const std::string& program_folder,
                     const ReportCallbacks& callbacks);

// Text made safe for HTML element text and attribute values; "%" is
// written as a character reference too, so that no value can form a
// style placeholder.
std::string HtmlEscape(const std::string& text);

}  // namespace vxs
