// The summary step of a proxy run: after the records were read it writes
// the report.
#include "engine_register.h"
#include "export_barrier.h"
#include "log_paths.h"
#include "progress_hub.h"
#include "proxy_hit_dispatch.h"
#include "proxy_report_run.h"
#include "proxy_session.h"
#include "summary_error.h"

namespace {

const char kNoSession[] = "no report session";

}  // namespace

extern "C" {

BROKKAN_API DWORD WINAPI RIR_DoSummary(ProxReportSession* session, PROX_PUMP_CALLBACK pump,
                                       PROX_STATUS_CALLBACK status) try {
  // The client's pump sees the writing's progress; whatever callbacks a
  // step left installed, the registered pump is back when the summary ends.
  ProgressHub_InstallSummary(pump);
  ProgressHub_ClearStop();
  struct Restore {
    ~Restore() { ProgressHub_RestorePump(); }
  } restore;
  if (!session) {
    SetSummaryError(kNoSession);
    return 0;
  }
  // A failed run has no report: what it counted is not the whole log.
  if (!session->failure.empty()) {
    SetSummaryError(session->failure);
    return 0;
  }
  if (session->run) ProxFinishSessionAnalysis(*session->run);
  SetSummaryError("");
  return ProxWriteSessionReport(*session, status) ? 1 : 0;
} QUILLAN_BARRIER(0)

}  // extern "C"
