// RunApplication and ShutdownProgram: the spine of every run, interactive or
// as the service.
#include "startup.h"
#include "first_run.h"

#include <ctime>

#include "ctlkit4.h"
#include "host_state.h"
#include "language.h"
#include "modules.h"
#include "progress_bar.h"
#include "scheduler_setup.h"
#include "script_runner.h"
#include "vx_base_settings.h"
#include "vx_handles.h"
#include "vx_host_message.h"
#include "vx_language_resources.h"
#include "vic32_binding.h"
#include "vx_messages.h"
#include "vx_program_folder.h"
#include "vx_ui.h"

namespace vxh {

// The state is built on the first call, so code that runs early can use it without depending on
// the order in which globals are set up.
HostState& host() {
  static HostState state;
  return state;
}

namespace {
HMODULE g_ctlkit = nullptr;

// Loads the library at the first call and keeps its handle for later ones. The function is found
// by ordinal; when it isn't found, the call is skipped silently.
void call_ctlkit(int ordinal) {
  if (!g_ctlkit) g_ctlkit = load_program_library("ctlkit4.dll");
  auto fn = bind<CtlKitInitializeProc>(g_ctlkit, MAKEINTRESOURCEA(ordinal));
  if (fn) fn(host().instance);
}

// Returns early when nothing was loaded, because call_ctlkit would otherwise load the library only
// to release it. The release function lives in the DLL, so it has to run before FreeLibrary.
void release_ctlkit() {
  if (!g_ctlkit) return;
  call_ctlkit(CTLKIT4_ORDINAL_RELEASE);
  FreeLibrary(g_ctlkit);
  g_ctlkit = nullptr;
}

// Holds the splash up for at least two calendar seconds, even when the
// modules load at once.
void keep_splash_up() {
  // time() counts whole seconds: a start at 10.9 reads as 10 and the loop ends when the clock
  // reaches 12, so the real wait lies between one and two seconds.
  time_t start = time(nullptr);
  while (time(nullptr) - start < 2) Sleep(50);
}
}  // namespace

void show_message(const char* text, const char* caption, UINT icon) {
  if (host().service_mode) {
    char line[1024];
    // The precisions bound the line: 200 + 2 + 800 characters and the terminator make 1003 bytes,
    // which fits the buffer whatever the caller passes.
    wsprintfA(line, "%.200s: %.800s", caption, text);
    VXUI_WriteSchedulerLogFile(host().instance, line, 0);
    return;
  }
  MessageBoxA(nullptr, text, caption, MB_OK | icon);
}

int RegisterMainWindowClass(HINSTANCE instance) {
  // A deep queue: modules post bursts of progress messages.
  for (int size = 512; size > 0 && !SetMessageQueue(size); --size) {
  }
  WNDCLASSA wc = {};
  wc.lpfnWndProc = MainWndProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = host().product.names.main_class.c_str();
  if (!RegisterClassA(&wc)) {
    show_message("Unable to register the main Vexlanes window class.", "Vexlanes", MB_ICONERROR);
    return 0;
  }
  return 1;
}

int RunApplication(HINSTANCE instance, HINSTANCE, const char* command_line, int) {
  HostState& h = host();
  if (!RegisterMainWindowClass(instance)) return -1;
  // A popup of zero size without WS_VISIBLE: it only receives messages and serves as parent for
  // the splash and the setup.
  h.main_window = CreateWindowA(h.product.names.main_class.c_str(), "Vexlanes", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, instance, nullptr);
  if (!h.main_window) return -1;
  h.command_line = command_line ? command_line : "";
  InitProgramFolder();

  h.scheduler_mutex = CreateMutexA(nullptr, FALSE, h.product.names.scheduler_mutex.c_str());
  // A missing mutex is reported but doesn't stop the start; the null handle is passed on, and
  // ShutdownProgram tests it before closing.
  if (!h.scheduler_mutex) show_message("Failed to create scheduler mutex", "Vexlanes Error", MB_ICONERROR);
  attach_scheduler(h.scheduler_mutex);
  ReadAuthorAndCompany(h.author, sizeof h.author, h.company, sizeof h.company);
  h.cpu_usage = ReadCPUUsage();
  SetThrottleCpuUsage(h.cpu_usage);
  SetUnattendedRun(h.service_mode != 0);  // the service's messages go to the log
  h.display_colours = VXUI_GetNumSysColors();
  call_ctlkit(CTLKIT4_ORDINAL_INITIALIZE);

  std::string language = ReadProgramLanguage();
  LANGID language_id = language_id_from_name(language);
  h.product.Register(language_id);
  VXUI_Register(language_id);

  HMODULE language_module = choose_language_module(instance, language);
  if (!language_module) {
    show_message("Unable to locate a .BSE resource support file.", "Error!", MB_ICONERROR);
    return -1;
  }
  SetLanguageResources(language_module, language_id);
  SetProductResourceModule(h.product.module);
  SetResourceMessageSink(show_message);
  h.help_path = GetProgramFolderPath() + "HELP\\" + language + "\\PRODUCT.HLP";
  if (!RegisterProgressBarClass(instance)) return -1;

  h.splash = h.product.CreateSplash(h.main_window);
  if (!IsWindow(h.splash)) {
    // Cleared so that ShutdownProgram doesn't hand an invalid window to DestroySplash.
    h.splash = nullptr;
    show_message("Splash screen failed to load.", "Error!", MB_ICONERROR);
    ShutdownProgram();
    return -1;
  }
  // Lets the splash paint now; neither the sleep loop nor the module loading below dispatches
  // messages in this function.
  PumpMessages();
  // A batch run has nobody watching the splash.
  if (h.command_line.empty() && !h.service_mode) keep_splash_up();
  LoadModules(GetProgramFolderPath());
  StartupSetup(h.main_window);

  // Posted rather than sent, so the panel opens from the loop below, after the setup has returned.
  PostMessageA(h.main_window, kMsgOpenPanel, 0, 0);
  MSG m;
  WPARAM code = 0;
  for (;;) {
    // GetMessageA has three outcomes: 0 for WM_QUIT, -1 for an error and anything else for a
    // message. A plain true test would dispatch a stale message on -1. After an error the exit
    // code stays 0.
    BOOL got = GetMessageA(&m, nullptr, 0, 0);
    if (got == 0) {
      code = m.wParam;
      break;
    }
    if (got == -1) break;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  std::string main_class = h.product.names.main_class;  // the product's names go with it
  ShutdownProgram();
  UnregisterClassA(main_class.c_str(), instance);
  return static_cast<int>(code);
}

// Handles and product functions are tested before use, which lets a start that failed at the
// splash come through here too. Calls into the product come before free_product_library, since
// their code is gone afterwards.
void ShutdownProgram() {
  HostState& h = host();
  ClearResourceCache();
  if (h.product.DestroySplash && h.splash) h.product.DestroySplash(h.splash);
  h.splash = nullptr;
  if (h.product.Unregister) h.product.Unregister();
  VXUI_Unregister();
  // A class left registered outlives the program's code in a process that
  // runs it again (the tests do).
  UnregisterClassA(kProgressBarClass, h.instance);
  release_ctlkit();
  ShutDownModules();
  release_script_runner();
  Vic32Binding_Unload();
  // The language module can be the program itself, which must not be freed; only a separately
  // loaded one is.
  if (LanguageModule() && LanguageModule() != h.instance) FreeLibrary(LanguageModule());
  // Points resource lookups back at the program, so that later ones don't reach into the freed
  // module. The language identifier is kept.
  SetLanguageResources(h.instance, LanguageId());
  if (h.product.Unregister) h.product.Unregister();
  SetProductResourceModule(nullptr);
  free_product_library(&h.product);
  if (h.scheduler_mutex) CloseHandle(h.scheduler_mutex);
  h.scheduler_mutex = nullptr;
  if (h.instance_mutex) CloseHandle(h.instance_mutex);
  h.instance_mutex = nullptr;
}

}  // namespace vxh

extern "C" void WINAPI PeekMessageCallback() { vxh::PumpMessages(); }
