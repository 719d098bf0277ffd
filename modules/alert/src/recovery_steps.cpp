// Recovery steps: service restart, program start, reboot.
#include "recovery_steps.h"

#include <winnetwk.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "reboot.h"
#include "reboot_warning.h"

namespace vxalrt {
namespace {

// Holds a network connection to a server for as long as the object lives. A failed connection is
// not reported: the caller carries on, and the next call to the server shows whether access was
// possible. The destructor cancels only a connection made here.
class NetConnection {
 public:
  NetConnection(const char* remote, const char* user, const char* password) {
    std::snprintf(remote_, sizeof remote_, "%s", remote);
    NETRESOURCEA resource{};
    resource.dwType = RESOURCETYPE_ANY;
    resource.lpRemoteName = remote_;
    connected_ = WNetAddConnection2A(&resource, password, user, 0) == NO_ERROR;
  }
  ~NetConnection() {
    if (connected_) WNetCancelConnection2A(remote_, 0, FALSE);
  }
  NetConnection(const NetConnection&) = delete;
  NetConnection& operator=(const NetConnection&) = delete;

 private:
  char remote_[MAX_PATH] = "";
  bool connected_ = false;
};

// An empty slot or unknown kind has a limit of 1. The cast is chosen by kind, so kind and step
// type must agree.
uint32_t AttemptLimit(const RecoverySet::Slot& slot) {
  if (!slot.step) return 1;
  switch (slot.kind) {
    case RECOVER_RESTART_SERVICE:
      return static_cast<const ServiceRecoveryAction*>(slot.step.get())->RecoverAttemptCount;
    case RECOVER_EXEC_APPLICATION:
      return static_cast<const ExecRecoveryAction*>(slot.step.get())->RecoverAttemptCount;
    case RECOVER_REBOOT:
      return static_cast<const RebootRecoveryAction*>(slot.step.get())->RecoverAttemptCount;
    default:
      return 1;
  }
}

bool IsBlankOrQuote(char c) { return c == ' ' || c == '\t' || c == '"'; }

}  // namespace

// Returns the stage itself as slot index, or -1 when the stages are used up or the slot has no
// runnable step. The check on stage comes first because it guards the array access.
int CurrentRecoverySlot(const RecoverySet& plan, uint32_t stage) {
  if (stage >= 3) return -1;
  const RecoverySet::Slot& slot = plan.slots[stage];
  if (slot.kind < RECOVER_RESTART_SERVICE || slot.kind > RECOVER_REBOOT || !slot.step) return -1;
  return static_cast<int>(stage);
}

int CurrentRecoverySlot(const RecoverySet& plan) { return CurrentRecoverySlot(plan, plan.stage); }

// The attempt is counted even for a slot outside 0..2, but then the stage stays. With a limit of 3
// and attempt starting at 0, the first two calls leave the stage alone and the third moves it on;
// a limit of 0 or below moves it on at the first call.
void CountRecoveryStep(const RecoverySet& plan, int slot, uint32_t& stage, uint32_t& attempt) {
  ++attempt;
  if (slot < 0 || slot > 2) return;
  // Compared signed, as the plan's own numbers are.
  if (static_cast<int32_t>(AttemptLimit(plan.slots[slot])) <= static_cast<int32_t>(attempt)) ++stage;
}

void CountRecoveryStep(RecoverySet& plan, int slot) { CountRecoveryStep(plan, slot, plan.stage, plan.attempt_count); }

// Asks the service to stop, polls until it has stopped or the wait runs out, then starts it.
// out.step and out.next_probe_ms are set before anything can fail, so early returns still leave
// them filled; out.result gets the Windows error code or 0 with a text. The call blocks its thread
// during the wait.
void RestartServiceStep(const ServiceRecoveryAction& step, RecoveryStepOutcome& out,
                        const std::atomic<uint32_t>* stop) {
  const bool remote = step.RecoverServiceServer[0] != '\0';
  if (remote)
    std::snprintf(out.step, sizeof out.step, "ntservice %s on %s", step.RecoverServiceName, step.RecoverServiceServer);
  else
    std::snprintf(out.step, sizeof out.step, "ntservice %s", step.RecoverServiceName);
  out.next_probe_ms = step.RecoverEffectDelay * 1000;

  // Declared at function level so the connection lasts until the service handles are closed.
  std::optional<NetConnection> connection;
  if (remote) connection.emplace(step.RecoverServiceServer, step.RecoverServiceUser, step.RecoverServicePassword);
  SC_HANDLE manager =
      OpenSCManagerA(remote ? step.RecoverServiceServer : nullptr, "ServicesActive", SC_MANAGER_CONNECT);
  if (manager == nullptr) {
    std::snprintf(out.result, sizeof out.result, "%lu Failed to Open Service Manager\n", GetLastError());
    return;
  }
  SC_HANDLE service =
      OpenServiceA(manager, step.RecoverServiceName, SERVICE_QUERY_STATUS | SERVICE_STOP | SERVICE_START);
  if (service == nullptr) {
    std::snprintf(out.result, sizeof out.result, "%lu Failed to Access Service for Restart\n", GetLastError());
    CloseServiceHandle(manager);
    return;
  }

  // Milliseconds allowed without progress until the service gives a hint of its own.
  DWORD wait_hint = 30000;
  DWORD best_checkpoint = 0;
  bool stop_sent = false;
  const DWORD start = GetTickCount();
  DWORD last_progress = start;
  SERVICE_STATUS status{};
  // Four things end the loop: the service has stopped, the overall limit is reached, no progress
  // came within wait_hint, or the stop flag is set. If the first query already fails, the state
  // stays 0, which matches no case, and the polling goes on until a limit.
  for (;;) {
    QueryServiceStatus(service, &status);  // a failed query keeps the last status
    if (status.dwCurrentState == SERVICE_STOPPED) break;
    const DWORD now = GetTickCount();
    switch (status.dwCurrentState) {
      case SERVICE_START_PENDING:
      case SERVICE_STOP_PENDING:
      case SERVICE_CONTINUE_PENDING:
      case SERVICE_PAUSE_PENDING:
        // Only a checkpoint higher than any before counts as progress. If the service reports
        // checkpoint 1 with a hint of 5000, the wait ends 5000 ms later unless checkpoint 2
        // arrives; repeating checkpoint 1 gains no time.
        if (status.dwCheckPoint > best_checkpoint) {
          best_checkpoint = status.dwCheckPoint;
          // A hint of 0 would end the wait at once: keep the last one.
          if (status.dwWaitHint != 0) wait_hint = status.dwWaitHint;
          last_progress = now;
        }
        break;
      case SERVICE_RUNNING:
      case SERVICE_PAUSED:
        // The stop is sent once; later polls that still find the service running just wait.
        if (!stop_sent) {
          SERVICE_STATUS ignored{};
          ControlService(service, SERVICE_CONTROL_STOP, &ignored);
          stop_sent = true;
        }
        break;
      default:
        break;
    }
    // Tick differences stay right across the counter's wrap.
    if (now - start >= kServiceStopLimitMs || now - last_progress >= wait_hint) break;
    if (stop != nullptr && stop->load() != 0) break;
    Sleep(100);
  }
  // Reached without a stop sent when the service was never seen running or paused, for example
  // when it stayed in a pending state. It gets one stop request before the start.
  if (status.dwCurrentState != SERVICE_STOPPED && !stop_sent) {
    SERVICE_STATUS ignored{};
    ControlService(service, SERVICE_CONTROL_STOP, &ignored);
  }
  // The start is tried however the loop ended. If the service is still running it fails and that
  // error becomes the result. Success means the start was accepted, not that the service has
  // reached its running state.
  if (StartServiceA(service, 0, nullptr))
    std::snprintf(out.result, sizeof out.result, "0 Successfully Restarted Service\n");
  else
    std::snprintf(out.result, sizeof out.result, "%lu Failed to Restart Service\n", GetLastError());
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
}

std::string QuoteCommandValue(const std::string& value) {
  bool needs = false;
  for (char c : value) needs |= IsBlankOrQuote(c);
  if (!needs) return value;
  // The rules the C run-time's argument splitter reads back: backslashes
  // are literal except before a quote, where they are doubled.
  std::string out = "\"";
  // Length of the current run of backslashes, held back because how many to write depends on the
  // character after the run.
  size_t backslashes = 0;
  for (char c : value) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // The run is doubled and one more backslash escapes the quote: one backslash before a quote
      // becomes three.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

// Launches the command and returns without waiting for the program to finish. The logged text may
// differ from the expanded command that runs. The fast repoll and the delay are set before the
// launch, so they hold after a failure as well.
void StartProgramStep(const char* expanded_command, const char* logged_command, uint32_t effect_delay_s,
                      RecoveryStepOutcome& out) {
  std::snprintf(out.step, sizeof out.step, "exec %s", logged_command ? logged_command : "");
  out.fast_repoll = true;
  out.next_probe_ms = effect_delay_s * 1000;

  // The program is the first word, or the quoted part the command begins
  // with; it is passed on quoted so a blank in its path never splits it.
  const char* p = expanded_command ? expanded_command : "";
  while (*p == ' ' || *p == '\t') ++p;
  std::string program, rest;
  // "C:\My App\a.exe" -x gives the program C:\My App\a.exe and the rest -x with its leading blank.
  // Without a closing quote everything after the first one is the program. Unquoted, the same path
  // would be cut at its first blank, leaving C:\My.
  if (*p == '"') {
    const char* close = std::strchr(p + 1, '"');
    program.assign(p + 1, close ? close : p + std::strlen(p));
    rest = close ? close + 1 : "";
  } else {
    const char* end = p;
    while (*end != '\0' && *end != ' ' && *end != '\t') ++end;
    program.assign(p, end);
    rest = end;
  }
  std::string line = "\"" + program + "\"" + rest;
  // CreateProcessA takes the command line as a non-const pointer, so it gets a writable copy with
  // its own terminator.
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  if (!program.empty() &&
      CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    // Closing the handles does not end the program; keeping them would leak two for each launch.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::snprintf(out.result, sizeof out.result, "0 Successfully Launched Executable");
    return;
  }
  // With no program CreateProcessA was not called and the last error would be left over from
  // something else, so a fixed code is used.
  const DWORD error = program.empty() ? ERROR_FILE_NOT_FOUND : GetLastError();
  // The leading number is chosen per case: both format errors give 11 and the three resource
  // errors give 0. Only the default case prints the Windows code itself.
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      std::snprintf(out.result, sizeof out.result, "2 Executable Not Found");
      break;
    case ERROR_PATH_NOT_FOUND:
      std::snprintf(out.result, sizeof out.result, "3 Executable Path Not Found");
      break;
    case ERROR_BAD_FORMAT:
    case ERROR_BAD_EXE_FORMAT:
      std::snprintf(out.result, sizeof out.result, "11 Invalid Executable Format");
      break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
      std::snprintf(out.result, sizeof out.result, "0 System Resources Exhausted");
      break;
    default:
      std::snprintf(out.result, sizeof out.result, "%lu Unknown Error Launching Executable", error);
      break;
  }
}

// A remote reboot is requested directly. A local one goes to the warning window, or straight to
// save_and_reboot when there is no window or nothing to count down. Both callbacks may be empty.
void RebootStep(const RebootRecoveryAction& step, HWND warning_window, const std::function<void()>& count_step,
                const std::function<void()>& save_and_reboot, RecoveryStepOutcome& out) {
  const bool remote = step.RecoverRebootServer[0] != '\0';
  if (remote)
    std::snprintf(out.step, sizeof out.step, "reboot %s", step.RecoverRebootServer);
  else
    std::snprintf(out.step, sizeof out.step, "reboot Local System");
  out.result[0] = '\0';
  // Twice the warning time: a timer of 10 puts the next probe 20000 ms away, beyond the
  // count-down.
  out.next_probe_ms = 2 * step.RecoverRebootWarningTimer * 1000;
  // RunRecoveryStep's callback reads out.step and out.result, so both are set before it is called.
  // It comes before any reboot because nothing after that is sure to run.
  if (count_step) count_step();
  if (remote) {
    RebootComputer(step.RecoverRebootServer, step.RecoverRebootUser, step.RecoverRebootPassword,
                   step.RecoverRebootWarning, step.RecoverRebootWarningTimer);
    return;
  }
  // A visible window means a count is already running. Even a timer of 0 is then sent to it, which
  // shortens that count instead of starting a second reboot beside it.
  const bool warning_showing = warning_window != nullptr && IsWindowVisible(warning_window);
  if (!warning_showing && step.RecoverRebootWarningTimer < 1) {
    if (save_and_reboot) save_and_reboot();
    return;
  }
  // SendMessageA returns once the window has taken the request, not when the count ends. The
  // window goes on using the pointer, so step has to stay alive beyond this call.
  if (warning_window != nullptr)
    SendMessageA(warning_window, WM_REBOOT_REQUEST, 0, reinterpret_cast<LPARAM>(&step));
  else if (save_and_reboot)
    save_and_reboot();  // no window to warn with: the request must not be lost
}

}  // namespace vxalrt
