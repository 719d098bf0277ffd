// What the web-log module keeps for its whole life: its instance and
// language library, the program folder, the engine registration, the host
// callbacks it was handed, and the window and enumeration it serves.
// GUI thread only.
#pragma once

#include <windows.h>

#include <string>

#include "vx_protocol.h"

namespace vxlog {

constexpr WORD kEngineClientId = 17742;
constexpr char kProgressBarClass[] = "VXM_Log Progress Bar";
constexpr char kCustomTextClass[] = "Vexlanes Custom Text";
constexpr char kSliderClass[] = "Vexlanes Slider";
constexpr char kMessageCaption[] = "Vexlanes";

struct ModuleState {
  HINSTANCE instance = nullptr;
  HINSTANCE language = nullptr;          // the language library, or the module itself
  bool language_loaded = false;          // language is a library of its own, to be freed
  std::string program_folder;            // ends in '\'
  std::string datfiles;                  // program folder + "vxm_log\datfiles\"
  short engine = -1;                     // registration handle; -1 when refused
  DWORD winsock = 0;                     // the engine could start the network
  std::string help_file;
  std::string help_file_ent;
  HICON icons[5] = {};
  bool started = false;                  // the first entry's set-up ran
  HMODULE ctlkit_library = nullptr;
  bool ctlkit = false;                   // ctlkit4 took the module's initialisation
  HWND parent = nullptr;                 // the window handed to function 5
  bool enumerating = false;              // function 5 is building a list
  HANDLE logon_token = nullptr;
  VxHostProc callbacks[VX_CALLBACK_COUNT + 1] = {};
};

ModuleState& module();

// The host callback of number n as its typed prototype (null when the host
// gave none).
template <int N>
typename HostCallbackType<N>::type host_callback() {
  return as_host_callback<N>(module().callbacks[N]);
}

// Status line 1 of the main panel, when the host gave it.
void SetHostStatusLine1(const char* text);
// The host's PROFILE of a module profile through callback 8, or null.
PROFILE* FindHostProfile(void* profile);

}  // namespace vxlog
