#include "script_runner.h"

#include "vx_handles.h"
#include "vx_program_folder.h"
#include "vx_script.h"

namespace vxh {
namespace {
Library g_library;
decltype(&RunScript) g_run = nullptr;
}  // namespace

INT_PTR run_script(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4, INT_PTR a5, INT_PTR a6, INT_PTR a7,
                   INT_PTR a8, INT_PTR a9) {
  if (!g_run) {
    if (!g_library) g_library.reset(load_program_library("vx_script.dll"));
    g_run = bind<decltype(&RunScript)>(g_library.get(), "RunScript");
    if (!g_run) return VXS_GENERAL_ERROR;
  }
  return g_run(a1, a2, a3, a4, a5, a6, a7, a8, a9);
}

void release_script_runner() {
  g_run = nullptr;
  g_library.reset();
}

}  // namespace vxh
