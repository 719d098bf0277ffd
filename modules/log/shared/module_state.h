// What a log module keeps for its whole life: who it is (its identity),
// its instance and language library, the program folder, the engine
// registration, the host callbacks it was handed, and the window and
// enumeration it serves. One per module library; GUI thread only.
#pragma once

#include <windows.h>

#include <string>

#include "vx_protocol.h"

namespace vxlog {

struct ReportRunContext;
struct ReportDialogHooks;

constexpr WORD kEngineClientId = 17742;
constexpr char kCustomTextClass[] = "Vexlanes Custom Text";
constexpr char kSliderClass[] = "Vexlanes Slider";
constexpr char kMessageCaption[] = "Vexlanes";

// A kind of memorized report: the extension of its files and their pattern.
struct MemorizedKindNames {
  const char* extension;  // ".MR"
  const char* pattern;    // "*.mr"
};

// The names by which a module differs from the other log modules that share
// this code. The texts are the module's constants and live as long as it.
struct ModuleIdentity {
  const char* folder;              // the module's folder in the program folder ("vxm_log")
  const char* module_ini;          // its INI file in that folder ("vxm_log.ini")
  const char* reports_folder;      // its folder under the program's REPORTS folder
  const char* progress_bar_class;  // the class of its progress bar
  const char* language_extension;  // its language library is <LANGUAGE> + this (".LNG")
  const char* event_prefix;        // its event files are <prefix>NNNN<extension>
  const char* event_extension;
  const char* event_pattern;       // and found by this pattern ("*.las")
  const MemorizedKindNames* memorized_kinds;  // by the module's kind numbers
  int memorized_kind_count;
  // What the shared code asks of the module's runs: the output of the
  // remote request under way (or null), whether a run is a scheduled
  // event's or a real-time report's, and the module's error display.
  const char* (*remote_request_target)();
  bool (*run_is_scheduled)(const ReportRunContext* context);
  bool (*run_is_realtime)(const ReportRunContext* context);
  void(WINAPI* display_error)(HWND owner, const char* caption, const char* text, UINT caption_id, UINT text_id,
                              BOOL quiet);
  const ReportDialogHooks* report_dialog;  // what Create Report asks of the module
};

struct ModuleState {
  const ModuleIdentity* identity = nullptr;  // set by the module before any other use
  HINSTANCE instance = nullptr;
  HINSTANCE language = nullptr;          // the language library, or the module itself
  bool language_loaded = false;          // language is a library of its own, to be freed
  std::string program_folder;            // ends in '\'
  std::string datfiles;                  // program folder + module folder + "\datfiles\"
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
// The identity the module registered (a library's start, or a test's).
inline const ModuleIdentity& identity() { return *module().identity; }
inline void RegisterModuleIdentity(const ModuleIdentity& id) { module().identity = &id; }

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
