/*
 * Connects the shared report and dialog code to the proxy module through one constant identity
 * record of names, file patterns and callbacks. The shared code knows profiles only by a general
 * type, so the hooks cast them to ProxyProfile before reading fields or starting a run. Questions
 * about the run under way are answered from its run context. The module-wide state object is kept
 * here as well.
 */
#include "prox_identity.h"

#include "display_error.h"
#include "brokkan_profile.h"
#include "profile_list.h"
#include "report_run.h"
#include "schedule_events.h"
#include "report_loop.h"

namespace vxprox {
namespace {

// By memorized kind; the module writes only the last.
constexpr vxlog::MemorizedKindNames kKinds[] = {{".MR", "*.mr"}, {".MG", "*.mg"}, {".ME", "*.me"}, {".MSS", "*.mss"}};

// The casts are unchecked: each pointer that reaches a hook must really be a ProxyProfile.
ProxyProfile* Profile(vxlog::ReportProfile* p) { return static_cast<ProxyProfile*>(p); }
const ProxyProfile* Profile(const vxlog::ReportProfile* p) { return static_cast<const ProxyProfile*>(p); }

// True for a scheduled run or a real-time report; false when no run is under way, since there is
// then no context to ask.
bool Unattended() {
  const vxlog::ReportRunContext* c = CurrentRunContext();
  return c && (c->event || c->mode == vxlog::kRunRealtimeReport);
}

// The entries are matched to their hooks by position alone, so a new one must go exactly where the
// structure declares it.
const vxlog::ReportDialogHooks kReportDialogHooks = {
    [](vxlog::ReportRunContext* context) -> vxlog::ReportProfile* { return context->profile; },
    [](const vxlog::ReportRunContext* context) { return context->mode; },
    [](const vxlog::ReportRunContext* context, vxlog::ScheduledRunFields* out) {
      const ProxScheduleEvent* event = context->event;
      // A null out merely asks whether the run is a scheduled one; without an event, out is left
      // untouched.
      if (!event) return false;
      if (out) *out = {event->Memorized, event->Server, event->SaveAs, event->SaveAsUsername, event->SaveAsPassword};
      return true;
    },
    [](const vxlog::ReportProfile* source) -> vxlog::ReportProfile* {
      // The refresh works on a deep copy, so the listed profile keeps its values until the next
      // hook carries them back. The result is null when the copy cannot be made.
      ProxyProfile* copy = DeepCopy(*Profile(source));
      if (copy) ProxyFastRefresh(copy, nullptr, 0, nullptr);
      return copy;
    },
    [](vxlog::ReportProfile* original, vxlog::ReportProfile* copy) {
      // Counterpart of the copying hook: only the log size, the time ranges and the ready flag go
      // back, and any other change in the copy is lost. The copy is freed here, so the caller must
      // not touch it afterwards.
      ProxyProfile* to = Profile(original);
      const ProxyProfile* from = Profile(copy);
      to->logSizeKB = from->logSizeKB;
      to->firstLogTime = from->firstLogTime;
      to->lastLogTime = from->lastLogTime;
      to->databaseFirstTime = from->databaseFirstTime;
      to->databaseLastTime = from->databaseLastTime;
      to->logReady = from->logReady;
      ProxyProfile_Free(Profile(copy));
    },
    [](const vxlog::ReportProfile* p) -> const char* { return Profile(p)->Description; },
    [](const vxlog::ReportProfile* p) -> const char* { return Profile(p)->ReportSaveToPath; },
    [](const vxlog::ReportProfile* p) -> const char* { return Profile(p)->name; },
    [](const vxlog::ReportProfile* p) -> const char* { return Profile(p)->extension; },
    [](const vxlog::ReportProfile* p, time_t* log_first, time_t* log_last, time_t* db_first, time_t* db_last) {
      *log_first = Profile(p)->firstLogTime;
      *log_last = Profile(p)->lastLogTime;
      *db_first = Profile(p)->databaseFirstTime;
      *db_last = Profile(p)->databaseLastTime;
    },
    // Brokkan fetches remote logs through the program's own transfer code.
    [](HWND, vxlog::ReportProfile*, vxlog::ReportRunContext*) { return 1; },
    [](HWND owner, vxlog::ReportProfile* p, const vxlog::ReportRequest& request, vxlog::ReportRunContext* context,
       bool* cancelled) { return ProxRunReport(owner, Profile(p), request, context, cancelled); },
    Unattended,
    [](const char* name, uint16_t) { return ProxSchedulesUsingMemorized(name); },
    // A schedule whose memorized report was deleted still makes its report.
    true,
};

}  // namespace

// Built on first use and shared across the module; the profile enumeration, for one, sets and
// clears its quiet flag here.
ProxState& prox() {
  static ProxState state;
  return state;
}

const vxlog::ModuleIdentity kProxModuleIdentity = {
    "vxm_prox",               // folder
    "vxm_prox.ini",           // module_ini
    "Proxy Analysis",         // reports_folder
    "VXM_Prox Progress Bar",  // progress_bar_class
    ".PLN",                   // language_extension
    "prx",                    // event_prefix
    ".pas",                   // event_extension
    "*.pas",                  // event_pattern
    kKinds,
    static_cast<int>(sizeof kKinds / sizeof kKinds[0]),
    // The output of the remote request under way, whose status file follows
    // the run's progress.
    []() -> const char* {
      // Null unless a context, its event and the remote mark are all present, so an ordinary
      // scheduled run yields no output name here.
      const vxlog::ReportRunContext* c = CurrentRunContext();
      return c && c->event && c->event->Remote == kProxRemoteRequest ? c->event->SaveAs : nullptr;
    },
    [](const vxlog::ReportRunContext* context) { return context && context->event; },
    [](const vxlog::ReportRunContext* context) { return context && context->mode == vxlog::kRunRealtimeReport; },
    DisplayReportError,
    &kReportDialogHooks,
};

}  // namespace vxprox
