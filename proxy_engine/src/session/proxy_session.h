// The proxy report session: what RIR_Cre8Report sets up, RIR_PeekReport
// drives and RIR_CloseReport frees. In memory only; the client holds it as
// a handle.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "brokkan_session.h"
#include "dns_queue.h"
#include "proxy_run.h"

constexpr size_t kProxSessionPathLen = 260;

struct ProxReportSession {
  HWND progressWindow = nullptr;
  DnsQueueSession queue;          // look-ups of this run and the record dispatch
  time_t startTime = 0;           // first and last second of the span
  time_t endTime = 0;
  uint32_t donePercent = 0;
  uint32_t recordCount = 0;       // records handed to the queue
  char remoteLogName[kProxSessionPathLen] = {};  // the remote log's path, when it came by FTP or HTTP
  char description[56] = {};
  uint32_t kind = 0;
  uint16_t rangeChoice = 0;
  char style[kProxSessionPathLen] = {};
  char language[64] = {};
  char reportPath[kProxSessionPathLen] = {};
  ProxyProfile* profile = nullptr;  // the caller's, never freed here
  HGLOBAL contentList = nullptr;    // the caller's
  uint16_t contentCount = 0;
  // The analysis of the run; null when the kind analyses nothing, and
  // once a failed run let it go.
  std::unique_ptr<ProxRun> run;
  // Why the run failed; empty while it goes on.
  std::string failure;
};

// Opens the profile's listed sources for the span (the start's first half:
// nothing engine-wide changes). 0 open, with *lookups the run's look-up
// flag; 0xFFFF not, with *status 0 or 0x8002.
WORD ProxOpenRunSources(ProxyProfile* profile, const char* profileFileName, time_t start, time_t end,
                        char* remoteLogName, DWORD* lookups, WORD* status);
// The start's second half for a run with look-ups: the DNS cache opened
// and, without look-up threads, the hidden look-up window made.
void ProxStartLookups();

// The host the queue looks up beside the client: the one the parser found
// (unless "-"), else the site when it is an address.
void ProxSetDestinationHost(RirRecord* record);
// A record leaving the queue: the profile's filters, then the analysis.
// 1 done, 0 the run failed (the session says why).
int ProxDispatchResolvedHit(void* session, RirRecord* record);
// The reason of a run whose analysis ran out of memory.
extern const char kProxAnalysisNoMemory[];
