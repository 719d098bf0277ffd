// Initialisation and release, counted per calling instance. The common
// controls that our dialogs place, and the library's own text view, are
// registered with the first caller.
#include "ctlkit4.h"
#include "vx_win_barrier.h"
#include "text_view.h"

#include <commctrl.h>

#include <map>
#include <mutex>

namespace {
std::mutex g_lock;
// An entry is erased when its count reaches zero, so an empty map means no caller is left; both
// functions use that to spot the first and the last caller.
std::map<HINSTANCE, int> g_callers;
}  // namespace

extern "C" BOOL WINAPI CtlKitInitialize(HINSTANCE instance) try {
  std::lock_guard<std::mutex> lock(g_lock);
  // The count is raised only after both registrations succeed, so a failure leaves the map empty
  // and the next call tries again.
  if (g_callers.empty()) {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
    if (!InitCommonControlsEx(&icc)) return FALSE;
    HMODULE self = nullptr;
    // The class belongs to the module that holds its window procedure, not to the caller; the
    // lookup takes no reference, so there is none to give back.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&RegisterTextViewClass), &self);
    if (!RegisterTextViewClass(self)) return FALSE;
  }
  ++g_callers[instance];
  return TRUE;
} VXW_BARRIER(0)

extern "C" BOOL WINAPI CtlKitRelease(HINSTANCE instance) try {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_callers.find(instance);
  if (it == g_callers.end()) return FALSE;
  if (--it->second == 0) g_callers.erase(it);
  if (g_callers.empty()) {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&UnregisterTextViewClass), &self);
    UnregisterTextViewClass(self);
  }
  return TRUE;
} VXW_BARRIER(0)
