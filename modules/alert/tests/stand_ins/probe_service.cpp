// A service for the service probe and the restart step. Its command line
// names a control folder and the service's name. While the folder holds
// the file "hang", a stop leaves the service in "stop pending" without
// progress until the file goes (at most a minute); every start is counted
// in the file "starts".
#include <windows.h>

#include <string>

namespace {

SERVICE_STATUS_HANDLE g_handle = nullptr;
SERVICE_STATUS g_status{};
HANDLE g_stop = nullptr;
std::string g_folder;
char g_name[256] = "";

void Report(DWORD state, DWORD checkpoint, DWORD wait_hint) {
  g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  g_status.dwCurrentState = state;
  g_status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  g_status.dwWin32ExitCode = NO_ERROR;
  g_status.dwCheckPoint = checkpoint;
  g_status.dwWaitHint = wait_hint;
  SetServiceStatus(g_handle, &g_status);
}

bool Exists(const char* name) {
  return GetFileAttributesA((g_folder + "\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

DWORD WINAPI Control(DWORD control, DWORD, void*, void*) {
  if (control == SERVICE_CONTROL_STOP) {
    SetEvent(g_stop);
    return NO_ERROR;
  }
  return control == SERVICE_CONTROL_INTERROGATE ? NO_ERROR : ERROR_CALL_NOT_IMPLEMENTED;
}

void WINAPI ServiceMain(DWORD, char**) {
  g_handle = RegisterServiceCtrlHandlerExA(g_name, Control, nullptr);
  if (g_handle == nullptr) return;
  g_stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE starts = CreateFileA((g_folder + "\\starts").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, 0, nullptr);
  if (starts != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(starts, "s", 1, &written, nullptr);
    CloseHandle(starts);
  }
  Report(SERVICE_RUNNING, 0, 0);
  WaitForSingleObject(g_stop, INFINITE);
  if (Exists("hang")) {
    // One report of progress, then none: the restart must give up on it.
    Report(SERVICE_STOP_PENDING, 1, 1500);
    for (int i = 0; i < 600 && Exists("hang"); ++i) Sleep(100);
  }
  Report(SERVICE_STOPPED, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    g_folder = argv[1];
    lstrcpynA(g_name, argv[2], sizeof g_name);
  }
  SERVICE_TABLE_ENTRYA table[] = {{g_name, ServiceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherA(table) ? 0 : 1;
}
