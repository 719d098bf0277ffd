// What the remote server reaches in the running program: work on the GUI
// thread through the main panel, the profile list, the modules and the
// program's strings.
#include <windows.h>

#include <memory>
#include <mutex>

#include "host_state.h"
#include "modules.h"
#include "quillan_profile.h"
#include "remote_schedule.h"
#include "remote_server.h"
#include "remote_server_program.h"
#include "snmp_bridge.h"
#include "vx_language_resources.h"
#include "vx_scheduler_log.h"

namespace vxh::remote {

namespace {

// How long a connection waits for the GUI thread, which may be busy with a
// report run that pumps messages only now and then.
constexpr DWORD kGuiWaitMs = 60000;

struct GuiJob {
  enum class State { kPending, kRunning, kDone, kAbandoned };
  std::mutex lock;
  std::function<void()> work;
  State state = State::kPending;
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ~GuiJob() { CloseHandle(done); }
};

// The connection thread may give up on a job the GUI thread has not begun;
// the job then never runs, so it never reaches a request that is gone.
bool RunOnGuiThread(const std::function<void()>& work) {
  HWND panel = host().panel;
  if (!panel || !IsWindow(panel)) return false;
  if (GetWindowThreadProcessId(panel, nullptr) == GetCurrentThreadId()) {
    work();
    return true;
  }
  auto job = std::make_shared<GuiJob>();
  job->work = work;
  auto* handed = new std::shared_ptr<GuiJob>(job);
  if (!PostMessageA(panel, kMsgRemoteWork, 0, reinterpret_cast<LPARAM>(handed))) {
    delete handed;
    return false;
  }
  // A stopping server stops waiting: the GUI thread may be the one that
  // stops it, waiting for this connection.
  DWORD start = GetTickCount();
  while (GetTickCount() - start < kGuiWaitMs && RemoteServerRunning()) {
    if (WaitForSingleObject(job->done, 250) == WAIT_OBJECT_0) return true;
  }
  std::lock_guard<std::mutex> guard(job->lock);
  if (job->state == GuiJob::State::kPending) {
    job->state = GuiJob::State::kAbandoned;
    return false;
  }
  return job->state == GuiJob::State::kDone;
}

std::vector<ProfileEntry> CopyProfiles() {
  std::vector<ProfileEntry> entries;
  for (PROFILE* p : host().profiles) {
    if (!p) continue;
    ProfileEntry e;
    e.path.assign(p->ModuleText2, strnlen(p->ModuleText2, sizeof p->ModuleText2));
    e.name.assign(p->Name, strnlen(p->Name, sizeof p->Name));
    e.kind = static_cast<unsigned>(p->Kind);
    if (p->Kind == MK_WebLog && p->ModuleProfile) {
      const auto* analysis = static_cast<const AnalysisProfile*>(p->ModuleProfile);
      e.owner.assign(analysis->LogOwner, strnlen(analysis->LogOwner, sizeof analysis->LogOwner));
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace

void RunRemoteGuiWork(LPARAM lp) {
  std::unique_ptr<std::shared_ptr<GuiJob>> handed(reinterpret_cast<std::shared_ptr<GuiJob>*>(lp));
  if (!handed || !*handed) return;
  GuiJob& job = **handed;
  std::lock_guard<std::mutex> guard(job.lock);
  if (job.state != GuiJob::State::kPending) return;
  job.state = GuiJob::State::kRunning;
  job.work();
  job.state = GuiJob::State::kDone;
  SetEvent(job.done);
}

}  // namespace vxh::remote

namespace vxh::remote {

ServerHooks DefaultServerHooks() {
  ServerHooks hooks;
  hooks.on_gui_thread = RunOnGuiThread;
  hooks.profiles = [] {
    std::vector<ProfileEntry> entries;
    RunOnGuiThread([&] { entries = CopyProfiles(); });
    return entries;
  };
  hooks.modules = [] {
    std::vector<ModuleEntry> entries;
    for (const auto& m : vxh::modules()) entries.push_back({static_cast<unsigned>(m->kind), m->display_name});
    return entries;
  };
  hooks.offer_to_modules = [](const char* text, RemoteRequestVars* request) {
    size_t used = 0;
    // Modules read and change profiles and the schedule: on the GUI thread.
    RunOnGuiThread([&] {
      for (const auto& m : vxh::modules()) {
        auto on_remote = m->function<FN_VXM_OnRemoteRequest>();
        if (!on_remote) continue;
        INT_PTR n = on_remote(text, reinterpret_cast<INT_PTR>(request));
        if (n > 0) {
          used = static_cast<size_t>(n);
          break;
        }
      }
    });
    return used;
  };
  hooks.remove_report_event = [](const std::string& item) {
    RunOnGuiThread([&] { ApplyRemoteCommandToSchedule(host().panel, item.c_str()); });
  };
  hooks.string = [](unsigned id) {
    char buffer[kCallerTextSize + 1] = {};
    return std::string(LoadTextString(id, buffer));
  };
  hooks.trap = [](const char* text) { snmp::SendSnmpTrap(text); };
  hooks.logons_refused = [](const std::string& text) { WriteSchedulerLogLine(text); };
  hooks.privilege_missing = [] {
    char text[600] = {}, caption[100] = {};
    LoadStringA(LanguageModule(), 5718, text, sizeof text);
    LoadStringA(LanguageModule(), 5719, caption, sizeof caption);
    // Nobody answers a box in the service: the scheduler log says it.
    if (host().service_mode) WriteSchedulerLogLine(text);
    else MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONWARNING);
  };
  return hooks;
}

}  // namespace vxh::remote
