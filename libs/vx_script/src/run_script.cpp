// No script language is installed with this build: every script is refused
// with its own result, and the reason is left as the thread's last error.
#include "vx_script.h"
#include "vx_win_barrier.h"

extern "C" VXS_API INT_PTR WINAPI RunScript(INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR,
                                            INT_PTR, INT_PTR) try {
  SetLastError(ERROR_NOT_SUPPORTED);
  return VXS_NO_LANGUAGE;
} VXW_BARRIER(VXS_GENERAL_ERROR)
