#include "script_runner.h"

#include <mutex>

#include "vx_handles.h"
#include "vx_program_folder.h"
#include "vx_script.h"

namespace vxh {
namespace {
// The automatic alert report calls from a monitor worker while the GUI
// thread may make its own first call: the binding happens once, under a lock.
std::mutex g_lock;
Library g_library;
decltype(&RunScript) g_run = nullptr;

decltype(&RunScript) bound_runner() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_run) {
    if (!g_library) g_library.reset(load_program_library("vx_script.dll"));
    g_run = bind<decltype(&RunScript)>(g_library.get(), "RunScript");
  }
  return g_run;
}
}  // namespace

INT_PTR run_script(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4, INT_PTR a5, INT_PTR a6, INT_PTR a7,
                   INT_PTR a8, INT_PTR a9) {
  decltype(&RunScript) run = bound_runner();
  if (!run) return VXS_GENERAL_ERROR;
  return run(a1, a2, a3, a4, a5, a6, a7, a8, a9);
}

void release_script_runner() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_run = nullptr;
  g_library.reset();
}

}  // namespace vxh
