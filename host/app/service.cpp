// Service mode. The whole user interface runs on the thread the dispatcher
// makes for ServiceMain; the control handler runs on the process's main
// thread and reaches the panel only by a synchronous exit command.
#include "service.h"

#include <cstdlib>
#include <vector>

#include "host_state.h"
#include "startup.h"
#include "vx_base_settings.h"
#include "vx_handles.h"
#include "vx_logon_scramble.h"
#include "vx_program_folder.h"

namespace vxh {
namespace {

// Runs the program as an NT service, or hands an interactive start over to the installed one. The
// dispatcher calls ServiceMain, which registers the control handler, reports its progress, checks
// the service type, logs on the configured user and runs the whole application before reporting
// stopped. Every status report goes through one record in the host state and sends it whole, so
// fields not set here, such as the service type, keep their last value. Without a status handle
// only the record changes.
void report_status(DWORD state, DWORD accepted, DWORD check_point, DWORD wait_hint) {
  HostState& h = host();
  h.service_status.dwCurrentState = state;
  h.service_status.dwControlsAccepted = accepted;
  h.service_status.dwCheckPoint = check_point;
  h.service_status.dwWaitHint = wait_hint;
  h.service_status.dwWin32ExitCode = NO_ERROR;
  if (h.service_status_handle) SetServiceStatus(h.service_status_handle, &h.service_status);
}

// The service type as the manager holds it; own-process when unknown.
DWORD query_service_type() {
  ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  ServiceHandle service(manager ? OpenServiceA(manager.get(), host().product.names.service_name.c_str(),
                                               SERVICE_QUERY_CONFIG)
                                : nullptr);
  // The strings of the configuration are stored behind the structure in the same buffer, hence
  // more room than the structure alone needs.
  std::vector<BYTE> buf(1024);
  DWORD needed = 0;
  if (!service || !QueryServiceConfigA(service.get(), reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buf.data()),
                                       static_cast<DWORD>(buf.size()), &needed)) {
    char text[64];
    wsprintfA(text, "QueryServiceConfig Failed (%lu)", GetLastError());
    show_message(text, "Vexlanes Service", MB_ICONERROR);
    // This fallback lacks the interactive flag (0x10 & 0x100 is 0), so ServiceMain then stops the
    // service.
    return SERVICE_WIN32_OWN_PROCESS;
  }
  return reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buf.data())->dwServiceType;
}

// False only when the service's key is missing: a start without the
// service (the usual one) then skips the round trip to the service manager.
bool service_may_exist(const std::string& name) {
  std::string key = "SYSTEM\\CurrentControlSet\\Services\\" + name;
  HKEY k = nullptr;
  LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &k);
  if (rc == ERROR_SUCCESS) RegCloseKey(k);
  // Other errors, such as denied access, count as "may exist" and leave the answer to the service
  // manager.
  return rc != ERROR_FILE_NOT_FOUND;
}

}  // namespace

ServiceUser split_service_user(const std::string& name) {
  size_t at = name.find('/');
  if (at == std::string::npos) at = name.find('\\');
  if (at == std::string::npos) return {"", name};
  return {name.substr(0, at), name.substr(at + 1)};
}

// The caller owns the returned token and must end the impersonation before closing it, as
// ServiceMain does.
HANDLE log_on_service_user(LogonFn logon) {
  std::string name = read_ini_text(keys::Username);
  if (name.empty()) return nullptr;
  std::string scrambled = read_ini_text(keys::Password);
  std::string password = scrambled.empty() ? std::string() : unscramble_logon_password(scrambled);
  ServiceUser u = split_service_user(name);
  HANDLE token = nullptr;
  BOOL ok = logon(u.user.c_str(), u.domain.c_str(), password.c_str(), LOGON32_LOGON_SERVICE,
                  LOGON32_PROVIDER_DEFAULT, &token);
  // Wiped before the result is examined, so the plain text is cleared on success and failure
  // alike.
  SecureZeroMemory(password.data(), password.size());
  if (!ok) {
    show_message(
        "Vexlanes service failed to logon with the provided username/password. Vexlanes will continue to run "
        "as an NT Service. Please check your settings in the Vexlanes NT Service panel under the Options "
        "dialog.",
        "Vexlanes Service", MB_ICONERROR);
    return nullptr;
  }
  // Impersonation covers only the calling thread, so this must run on the thread that goes on to
  // run the application. Threads started from it begin with the process's own token.
  ImpersonateLoggedOnUser(token);
  return token;
}

void run_service_dispatcher() {
  static char name[] = "Vexlane";
  SERVICE_TABLE_ENTRYA table[] = {{name, ServiceMain}, {nullptr, nullptr}};
  // Blocks until the service has stopped; the null pair ends the table.
  if (!StartServiceCtrlDispatcherA(table)) OutputDebugStringA("StartServiceCtrlDispatcher Failed\r\n");
}

bool hand_over_to_service() {
  HostState& h = host();
  if (!service_may_exist(h.product.names.service_name)) return false;
  ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  // Full access is asked for, so a user without the rights for it also gets false and the program
  // runs by itself.
  if (!manager) return false;
  ServiceHandle service(OpenServiceA(manager.get(), h.product.names.service_name.c_str(), SERVICE_ALL_ACCESS));
  if (!service) return false;
  SERVICE_STATUS status = {};
  // From here the service is known to exist, and every path returns true, failures included.
  if (!QueryServiceStatus(service.get(), &status)) {
    MessageBoxA(nullptr, "QueryServiceStatus Failed", "Vexlanes", MB_OK);
    return true;
  }
  // Pending states count as running too; only a fully stopped service is started.
  if (status.dwCurrentState != SERVICE_STOPPED) {
    MessageBoxA(nullptr,
                "Vexlanes Service is already running. You can use Services (Control Panel) applet to stop the "
                "running service.",
                "Vexlanes", MB_OK);
    return true;
  }
  // Arrives in ServiceMain as argv[1], because argv[0] is the service name; that makes argc 2 and
  // the hidden flag 0.
  const char* args[] = {"0"};
  if (!StartServiceA(service.get(), 1, args)) {
    MessageBoxA(nullptr, "Vexlanes Service failed to start. Vexlanes will remove the Service and exit.",
                "Vexlanes", MB_OK);
    DeleteService(service.get());
  }
  return true;
}

}  // namespace vxh

extern "C" void WINAPI ServiceMain(DWORD argc, LPSTR* argv) {
  using namespace vxh;
  HostState& h = host();
  // A start by the program passes "0" and shows the panel; a start by the
  // system passes nothing and keeps it hidden.
  if (argc == 2 && argv[1]) h.service_panel_hidden = static_cast<WORD>(strtoul(argv[1], nullptr, 10));
  h.service_mode = 1;
  h.service_status = {};
  h.service_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  h.service_status_handle = RegisterServiceCtrlHandlerA(kServiceDispatchName, ServiceControlHandler);
  if (!h.service_status_handle) OutputDebugStringA("RegisterServiceCtrlHandler Failed\r\n");

  // Two pending reports with rising check points, half a second apart, show the manager that the
  // start is moving. No controls are accepted until the running report.
  for (DWORD check_point = 0; check_point < 2; ++check_point) {
    report_status(SERVICE_START_PENDING, 0, check_point, 1000);
    Sleep(500);
  }
  report_status(SERVICE_RUNNING, SERVICE_ACCEPT_STOP, 0, 1000);

  h.service_status.dwServiceType = query_service_type();
  // The panel needs the desktop, so a service without the interactive flag stops before the
  // program folder, logon or application are touched.
  if (!(h.service_status.dwServiceType & SERVICE_INTERACTIVE_PROCESS)) {
    show_message(
        "Vexlanes Service cannot start as a non-interactive service. Please make sure the Vexlanes Real-Time "
        "Service is configure to log on as \"System Account\" with the \"Allow Service to Interact with "
        "Desktop\" option checked.",
        "Vexlanes Service", MB_ICONERROR);
    Sleep(3000);
    report_status(SERVICE_STOPPED, 0, 0, 0);
    return;
  }

  InitProgramFolder();
  h.logon_token = log_on_service_user(LogonUserA);
  // Returns only when the application ends, so what follows is the shutdown.
  RunApplication(h.instance, nullptr, "", SW_SHOW);
  if (h.logon_token) {
    // The thread drops the user's identity first, then the token is closed and cleared.
    RevertToSelf();
    CloseHandle(h.logon_token);
    h.logon_token = nullptr;
  }
  // Comes last because the process may end soon after the manager sees the stopped state.
  report_status(SERVICE_STOPPED, 0, 0, 0);
}

extern "C" void WINAPI ServiceControlHandler(DWORD control) {
  using namespace vxh;
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      // A stop that comes before the panel exists is kept for it.
      host().stop_requested = true;
      // SendMessage returns only after the panel's thread has processed the exit command.
      if (HWND panel = host().panel) SendMessageA(panel, WM_COMMAND, kCmdExit, 0);
      break;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE:
    case SERVICE_CONTROL_INTERROGATE:
      // There is no paused state: pause and continue are answered with "running", as is a status
      // query.
      report_status(SERVICE_RUNNING, SERVICE_ACCEPT_STOP, 0, 1000);
      break;
    default:
      break;
  }
}
