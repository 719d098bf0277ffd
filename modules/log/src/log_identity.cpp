/*
 * Describes the web-log module to shared code through one constant record of names, file patterns
 * and function pointers. Shared code calls the hooks with base ReportProfile pointers, and each
 * hook casts down to AnalysisProfile before it reads fields or passes the call on to the module's
 * own functions. The dialog hooks hang off the identity record, so one pointer reaches both. Both
 * tables are filled by position and hold no state that changes.
 */
#include "log_identity.h"

#include "memorized_reports.h"
#include "report_run.h"
#include "schedule_files.h"

namespace vxlog {
namespace {

// By MemorizedKind.
constexpr MemorizedKindNames kKinds[] = {{".MR", "*.mr"}, {".MG", "*.mg"}, {".ME", "*.me"}, {".MSS", "*.mss"}};
// Four rows, so kMemorizedSummary must be 3. This catches a missing row but not rows in the wrong
// order.
static_assert(sizeof kKinds / sizeof kKinds[0] == kMemorizedSummary + 1, "one entry per memorized kind");

// An unchecked downcast: every profile handed to these hooks must really be an AnalysisProfile.
AnalysisProfile* Profile(ReportProfile* p) { return static_cast<AnalysisProfile*>(p); }
const AnalysisProfile* Profile(const ReportProfile* p) { return static_cast<const AnalysisProfile*>(p); }

const ReportDialogHooks kReportDialogHooks = {
    [](ReportRunContext* context) -> ReportProfile* { return context->profile; },
    [](const ReportRunContext* context) { return context->mode; },
    [](const ReportRunContext* context, ScheduledRunFields* out) {
      const LogScheduleEvent* event = context->event;
      // No event means the run has no scheduled fields; a null `out` only asks whether there are
      // any.
      if (!event) return false;
      if (out) *out = {event->Memorized, event->Server, event->SaveAsFilename, event->SaveAsUsername,
                       event->SaveAsPassword};
      return true;
    },
    [](const ReportProfile* source) -> ReportProfile* {
      AnalysisProfile* copy = AnalysisProfile_New();
      AnalysisProfile_CopyNonRuntime(copy, Profile(source));
      LogFastRefresh(copy, 0, 0, nullptr);
      return copy;
    },
    [](ReportProfile* original, ReportProfile* copy) {
      // The destination comes first, so the copy's settings go back into the original before the
      // copy is freed.
      AnalysisProfile_CopyNonRuntime(Profile(original), Profile(copy));
      AnalysisProfile_Free(Profile(copy));
    },
    [](const ReportProfile* p) -> const char* { return Profile(p)->Description; },
    [](const ReportProfile* p) -> const char* { return Profile(p)->ReportSaveToPath; },
    [](const ReportProfile* p) -> const char* { return Profile(p)->szFileName; },
    [](const ReportProfile* p) -> const char* { return Profile(p)->szFileExt; },
    [](const ReportProfile* p, time_t* log_first, time_t* log_last, time_t* db_first, time_t* db_last) {
      *log_first = Profile(p)->tLogStart;
      *log_last = Profile(p)->tLogEnd;
      *db_first = Profile(p)->tDatabaseStart;
      *db_last = Profile(p)->tDatabaseEnd;
    },
    [](HWND owner, ReportProfile* p, ReportRunContext* self_run) {
      RunMessagesScope messages(self_run);
      return CheckWinsockForProfile(owner, Profile(p));
    },
    [](HWND owner, ReportProfile* p, const ReportRequest& request, ReportRunContext* context, bool* cancelled) {
      return RunWebLogReport(owner, Profile(p), request, context, cancelled);
    },
    UnattendedRun,
    SchedulesUsingMemorized,
    false,
};

}  // namespace

// The extern declaration in the header gives this const external linkage; without that include it
// would be private to this file.
const ModuleIdentity kLogModuleIdentity = {
    "vxm_log",               // folder
    "vxm_log.ini",           // module_ini
    "Web Analysis",          // reports_folder
    "VXM_Log Progress Bar",  // progress_bar_class
    ".LNG",                  // language_extension
    "log",                   // event_prefix
    ".las",                  // event_extension
    "*.las",                 // event_pattern
    kKinds,
    static_cast<int>(sizeof kKinds / sizeof kKinds[0]),
    RemoteRequestTarget,
    [](const ReportRunContext* context) { return context && context->event; },
    [](const ReportRunContext* context) { return context && context->mode == kRunRealtimeReport; },
    DisplayReportError,
    &kReportDialogHooks,
};

}  // namespace vxlog
