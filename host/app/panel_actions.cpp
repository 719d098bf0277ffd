// The longer actions behind some panel commands: real-time passes and the
// site manager.
#include <cstdio>
#include <string>

#include "host_state.h"
#include "modules.h"
#include "panel_state.h"
#include "progress_panes.h"
#include "vx_ui.h"

namespace vxh {

// Sweeps the real-time profiles up to three times, going round again only if some update returned
// MR_Done: if the first sweep finds something and the second nothing, the third is not run. Both
// ways out of the loop reach the closing calls, so each begin is matched by its end.
void RunRealtimePasses(HWND panel) {
  BeginRealtimePass();
  bool cancelled = false;
  for (int sweep = 0; sweep < 3 && !cancelled; ++sweep) {
    bool anything_new = false;
    // A copy: a module may change the list while it runs.
    std::vector<PROFILE*> profiles = host().profiles;
    for (PROFILE* p : profiles) {
      if (!p || !p->Realtime) continue;
      const ModuleEntry* m = FindModuleByKind(p->Kind);
      auto update = m ? m->function<FN_VXM_UpdateRealtime>() : nullptr;
      if (!update) continue;
      INT_PTR result = update(panel, p);
      if (result == MR_Cancelled) {
        // The break leaves only this sweep; the flag stops the outer loop and selects the closing
        // text.
        cancelled = true;
        break;
      }
      anything_new |= result == MR_Done;
    }
    if (!anything_new) break;
  }
  ClearProgressPanes(panel);
  SetProgressLine1(text_string(cancelled ? 32006 : 32007).c_str());
  EndRealtimePass();
}

void StartSiteManager(HWND panel, PROFILE* selected) {
  char folder[MAX_PATH] = {}, program[MAX_PATH * 2] = {};
  VXUI_GetLocalDirectory(nullptr, folder);
  VXUI_ConstructFullFilename(folder, "sitemap.exe", program);
  // Quoted so that a folder name with blanks stays one argument.
  std::string command = std::string("\"") + program + "\"";
  if (selected && selected->Kind == MK_Link) command += std::string(" \"") + selected->ModuleText2 + "\"";
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESHOWWINDOW;
  start.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process = {};
  // CreateProcess takes a writable command line, so it gets its own copy and command stays intact
  // for the message below.
  std::string line = command;
  int result = 0;
  if (CreateProcessA(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process)) {
    // Closing these handles does not end the new process; keeping them would leak two handles per
    // launch.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    result = static_cast<int>(GetLastError());
  }
  if (result != 0) {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "Failed to launch Site Manager.\r\n\r\nError code: %d\r\n\r\nCommand line:\r\n\"%s\"",
                  result, command.c_str());
    MessageBoxA(panel, text, "Vexlanes", MB_OK | MB_ICONWARNING);
  }
}

}  // namespace vxh
