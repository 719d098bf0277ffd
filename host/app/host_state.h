// The program's process-wide start-up state: one instance of each item.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "product_library.h"
#include "vx_protocol.h"

namespace vxh {

struct HostState {
  HINSTANCE instance = nullptr;
  ProductLibrary product;
  HANDLE instance_mutex = nullptr;
  HANDLE scheduler_mutex = nullptr;
  HWND main_window = nullptr;
  HWND splash = nullptr;
  HWND panel = nullptr;
  bool panel_ready = false;
  volatile bool stop_requested = false;  // set by the service control handler
  std::string command_line;
  std::string help_path;
  DWORD service_mode = 0;
  WORD service_panel_hidden = 1;
  HANDLE logon_token = nullptr;  // service logon user, handed to every module
  SERVICE_STATUS service_status = {};
  SERVICE_STATUS_HANDLE service_status_handle = nullptr;
  int display_colours = 0;
  int exit_code = 0;  // the program's: 1 after a refused batch line, 2 after a failed batch run
  int cpu_usage = 100;
  char author[256] = {};
  char company[256] = {};

  // What the host callbacks keep for the main panel (the scheduled events
  // are the scheduler's, vx_scheduler.h).
  std::vector<PROFILE*> profiles;
  std::string status_lines[3];
  int progress_position = 0;
  bool redraw_list = false, rebuild_list = false, refresh_profiles = false;
};

HostState& host();

}  // namespace vxh
