// The engine's last error text of report output (RIR_GetSummaryErrMsg), which
// the export barriers set too.
#include "summary_error.h"

#include <cstdio>

#include "checked_format.h"
#include "engine_text_cache.h"
#include "export_barrier.h"
#include "quillan_report.h"

namespace {
// Process-wide: RIR_GetSummaryErrMsg names no session.
std::string g_lastError;
}  // namespace

void SetSummaryError(const std::string& text) { g_lastError = text; }

void SetSummaryErrorId(UINT id, const char* argument) {
  char text[kSummaryErrMsgSize];
  snprintf(text, sizeof text, CheckedFormat(EngineText(id), EngineBuiltInText(id)), argument ? argument : "");
  g_lastError = text;
}

const std::string& SummaryError() { return g_lastError; }

extern "C" QUILLAN_API void WINAPI RIR_GetSummaryErrMsg(char* buffer) try {
  if (!buffer) return;
  snprintf(buffer, kSummaryErrMsgSize, "%s", g_lastError.c_str());
} QUILLAN_BARRIER()
