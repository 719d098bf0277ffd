// The script runner. No script language is installed with this build: the
// alert report script is carried out by the built-in report writer, and
// every other script is refused with its own result, the reason left as the
// thread's last error.
#include <cstring>
#include <string>

#include "report_writer.h"
#include "vx_script.h"
#include "vx_win_barrier.h"

namespace {

const char* FileNameOf(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  return name;
}

}  // namespace

extern "C" VXS_API INT_PTR WINAPI RunScript(INT_PTR script_path, INT_PTR, INT_PTR program_folder, INT_PTR,
                                            INT_PTR control_file, INT_PTR context, INT_PTR value_callback,
                                            INT_PTR status_callback, INT_PTR file_callback) try {
  const char* script = reinterpret_cast<const char*>(script_path);
  if (!script || _stricmp(FileNameOf(script), VXS_REPORT_SCRIPT) != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return VXS_NO_LANGUAGE;
  }
  const char* control = reinterpret_cast<const char*>(control_file);
  const char* program = reinterpret_cast<const char*>(program_folder);
  if (!control) return VXS_GENERAL_ERROR;
  vxs::ReportCallbacks cb;
  cb.context = reinterpret_cast<void*>(context);
  cb.value = reinterpret_cast<VXS_ValueCallback>(value_callback);
  cb.status = reinterpret_cast<VXS_StatusCallback>(status_callback);
  cb.file = reinterpret_cast<VXS_FileCallback>(file_callback);
  return vxs::WriteAlertReport(control, program ? program : "", cb);
} VXW_BARRIER(VXS_GENERAL_ERROR)
