// The way of a proxy record through a run: the destination host it is
// queued with, and, when it leaves the queue with its names, the profile's
// filters and then the analysis.
#include <cstring>

#include "proxy_hit_dispatch.h"
#include "proxy_session.h"
#include "quillan_parsing.h"
#include "text_field.h"

const char kProxAnalysisNoMemory[] = "Out of memory while analysing the log.";

namespace {

constexpr size_t kDestinationHostLen = 100;

}  // namespace

void ProxSetDestinationHost(RirRecord* record) {
  const char* host = record->lpszDestHost;
  if (host && strcmp(host, "-") != 0) {
    const size_t n = strnlen(host, kDestinationHostLen - 1);
    memcpy(record->szServerName, host, n);
    record->szServerName[n] = '\0';
  } else {
    record->szServerName[0] = '\0';
  }
  if (!record->szServerName[0] && IsItAnIPAddr(record->szSite)) CopyTextField(record->szServerName, record->szSite);
}

int ProxDispatchResolvedHit(void* context, RirRecord* record) {
  auto* session = static_cast<ProxReportSession*>(context);
  ProxRun* run = session->run.get();
  // A run that failed or finished counts nothing more.
  if (!run || run->finished) return 1;
  if (!HitPassesFilters(run->filters, session->profile, record)) return 1;
  if (ProxAnalyzeHit(*run, *record)) return 1;
  if (session->failure.empty()) session->failure = kProxAnalysisNoMemory;
  return 0;
}

