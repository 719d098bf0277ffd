// Starting and cleaning up a scan.
#include "link_engine.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "link_db.h"
#include "link_report.h"
#include "link_url.h"
#include "spider_http.h"
#include "vx_ui.h"
#include "vx_win_barrier.h"
#include "vx_win_text.h"

namespace vxlink {

// Brings a scan up and takes it down around the worker threads. Start-up runs in a fixed order:
// settings, debug log, database, network client, worker blocks, threads and finally the start
// page, each step relying on what came before. The controlling side and the workers share the
// flags in the data structure, a stop event and the state word of each block. Stopping waits until
// the threads have ended, and only then may clean-up close their handles and free their blocks.
DWORD WINAPI LinkScan_WorkerThread(void* block);

namespace {

// The address and settings a scan starts from: the server name without its
// scheme, port and trailing "/", its site key; in local-folder mode the
// folder and the start file.
void PrepareSettings(LinkAnalysisDataStruct* data) {
  data->startPort = 0;
  char server[kUrlLen];
  int port = 0;
  LinkUrl_StripScheme(server, data->webServerName, &port);
  size_t n = strlen(server);
  while (n && server[n - 1] == '/') server[--n] = 0;
  vxw::CopyBounded(data->webServerName, server);
  data->startPort = port;
  // The key is derived from the name in data, so it has to come after the scheme and trailing
  // slashes are gone.
  LinkUrl_SiteKey(data->webServerName, data->siteKey);

  std::string local = data->localFilePath;
  if (_strnicmp(local.c_str(), "file://", 7) == 0) local.erase(0, 7);
  // For "C:\site\index.htm" the cut is at 7: the start page becomes "\index.htm" and the folder
  // "C:\site". Without any separator the whole text is the file and the folder is empty.
  if (data->searchMode == 1) {
    size_t cut = local.find_last_of("\\/");
    std::string file = cut == std::string::npos ? local : local.substr(cut + 1);
    vxw::CopyBounded(data->startingPage, ("\\" + file).c_str());
    data->flags &= ~(LINK_STAY_BELOW | LINK_OUTSIDE_LINKS);
    local = cut == std::string::npos ? std::string() : local.substr(0, cut);
  }
  while (!local.empty() && (local.back() == '\\' || local.back() == '/')) local.pop_back();
  vxw::CopyBounded(data->localFilePath, local.c_str());
  if (data->flags & LINK_DONT_USE_PROXY) data->proxyHost[0] = 0;
}

bool OpenDebugLog(LinkAnalysisDataStruct* data) {
  // Set before the early return, so a scan without debug mode holds a recognisable "no file"
  // value.
  data->debugFile = INVALID_HANDLE_VALUE;
  if (!(data->flags & LINK_DEBUG_MODE)) return true;
  // The name is appended directly, so moduleFolder must already end in a separator.
  std::string path = std::string(data->moduleFolder) + "DEBUG.TXT";
  vxw::CopyBounded(data->debugPath, path.c_str());
  data->debugFile = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  return data->debugFile != INVALID_HANDLE_VALUE;
}

bool StartWorker(LinkAnalysisDataStruct* data, LinkWorkerBlock* block) {
  // The link adder and the client keep their URL buffers on the stack.
  block->thread = CreateThread(nullptr, 1 << 20, LinkScan_WorkerThread, block, STACK_SIZE_PARAM_IS_A_RESERVATION,
                               &block->threadId);
  if (block->thread) return true;
  // An unattended scan has nobody to close a message box, so it would hang there.
  if (!data->unattended) {
    char text[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, text,
                   sizeof text, nullptr);
    MessageBoxA(data->scanDialog, text, kCaption, MB_OK | MB_ICONEXCLAMATION);
  }
  return false;
}

// A null message means a failure for lack of resources: it is not reported here but marked in the
// scan, where LinkScan_OutOfMemory finds it. The constant false lets callers return the call
// directly.
bool Fail(LinkAnalysisDataStruct* data, LinkScanState* scan, const char* message) {
  if (message) LinkModule_ReportError(data, message);
  if (scan && !message) scan->outOfMemory = true;
  return false;
}

bool StartUp(HWND, LinkAnalysisDataStruct* data) {
  PrepareSettings(data);
  if (!OpenDebugLog(data)) return Fail(data, nullptr, "Couldn't create the debug log file.");
  if (!LinkDb_Create(data)) {
    // No scan state can be relied on at this point, so the global flag carries the failure. A
    // later successful creation clears it.
    InterlockedExchange(&g_linkOutOfMemory, 1);
    return false;
  }
  LinkScanState* scan = ScanOf(data);
  InterlockedExchange(&g_linkOutOfMemory, 0);
  switch (LinkHttp_ScanStart(data)) {
    case 0:
      break;
    case 1:
      return Fail(data, scan, "Couldn't create a mutex object.");
    default:
      return Fail(data, scan, "Couldn't load the Windows Sockets DLL.");
  }
  data->flags &= ~LINK_DATABASE_SAVED;
  // Manual reset: once set, the event stays signalled and releases every worker, not just the
  // first to wait.
  scan->stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!scan->stopEvent) return Fail(data, scan, "Couldn't create a mutex object.");

  // Clamps to 1 through LINK_MAX_THREADS, so 0 gives one worker; the result is written back for
  // other readers.
  int threads = data->numThreads < 1 ? 1 : (data->numThreads > LINK_MAX_THREADS ? LINK_MAX_THREADS : data->numThreads);
  data->numThreads = threads;
  scan->workers.reserve(threads);
  // All blocks are created before the first thread starts, so the vector does not change under
  // running workers. Each block is allocated separately, which keeps the raw pointer given to its
  // thread valid.
  for (int i = 0; i < threads; ++i) {
    auto block = std::make_unique<LinkWorkerBlock>();
    block->data = data;
    block->index = i;
    block->stopEvent = scan->stopEvent;
    // The dialog repaints the LEDs on its timer (LinkLed_Refresh).
    block->ledWindow = nullptr;
    block->ledState = kLedWaiting;
    if (!LinkHttp_WorkerInit(block.get())) return Fail(data, scan, nullptr);
    scan->workers.push_back(std::move(block));
  }
  // Workers wait for the first record from the start.
  for (auto& block : scan->workers)
    if (!StartWorker(data, block.get())) return Fail(data, scan, nullptr);

  // The start page becomes record 0, its own parent and child.
  LinkPageRecord slot = {};
  vxw::CopyBounded(slot.host, data->webServerName);
  char start[kUrlLen];
  LinkUrl_Join(data, nullptr, data->webServerName, data->startingPage, start, data->searchMode, false);
  // The link adder takes page text at the position of a link, so the start URL is dressed up as an
  // attribute value with the end of its tag.
  std::string text = "=\"" + std::string(start) + "\">";
  if (!LinkDb_AddLink(data, &slot, text.c_str(), static_cast<int>(text.size()), 0, 0, &data->startPort))
    return Fail(data, scan, nullptr);
  // Set last, so LinkScan_IsComplete cannot take the idle workers and still empty table for a
  // finished scan. The operation is atomic because the workers read the same word.
  InterlockedOr(reinterpret_cast<volatile LONG*>(&data->flags), LINK_WORKERS_RUNNING);
  return true;
}

}  // namespace

void LinkScan_StopWorkers(LinkAnalysisDataStruct* data) {
  LinkScanState* scan = ScanOf(data);
  // The flag goes up before anything is woken; a worker released earlier could find no stop
  // requested and go back to waiting.
  InterlockedOr(reinterpret_cast<volatile LONG*>(&data->flags), LINK_STOP_REQUESTED);
  if (!scan) return;
  if (scan->stopEvent) SetEvent(scan->stopEvent);
  LinkDb_WakeAll(data);
  for (auto& block : scan->workers) {
    if (!block->thread) continue;
    // Every wait of a worker ends on the stop event, so this ends; the pump
    // keeps this thread's windows (the LEDs) answering meanwhile.
    while (MsgWaitForMultipleObjects(1, &block->thread, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
      MSG msg;
      // Empties the whole queue, because the wait above reports only input that has arrived since
      // the queue was last examined.
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
  }
  // Cleared only once every thread has ended. The handles stay open for clean-up to close.
  InterlockedAnd(reinterpret_cast<volatile LONG*>(&data->flags), ~static_cast<LONG>(LINK_WORKERS_RUNNING));
}

bool LinkScan_IsComplete(LinkAnalysisDataStruct* data) {
  LinkScanState* scan = ScanOf(data);
  if (!scan || !(data->flags & LINK_WORKERS_RUNNING)) return false;
  // Bit 0 of state marks a record in hand; such a worker may still add links, so the table is not
  // worth asking yet. Bit 1 only says that the thread is alive.
  for (auto& block : scan->workers)
    if (block->state & 1) return false;
  if (!LinkDb_AllTaken(data)) return false;
  // A worker may have taken the last record between the two looks.
  for (auto& block : scan->workers)
    if (block->state & 1) return false;
  return true;
}

bool LinkScan_OutOfMemory(const LinkAnalysisDataStruct* data) {
  LinkScanState* scan = ScanOf(data);
  return g_linkOutOfMemory || (scan && scan->outOfMemory);
}

void LinkScan_CurrentUrl(LinkAnalysisDataStruct* data, char* out, size_t size) {
  LinkScanState* scan = ScanOf(data);
  if (!out || !size) return;
  // Emptied before the scan is checked, so the caller gets a valid string even when there is no
  // scan.
  out[0] = 0;
  if (!scan) return;
  // Workers write this text under the same lock; without it a half-replaced URL could be copied.
  EnterCriticalSection(&scan->urlLock);
  vxw::CopyBounded(out, size, scan->currentUrl);
  LeaveCriticalSection(&scan->urlLock);
}

// Threads end first, then their blocks go, then the database. After an earlier clean-up, the
// second pass finds no workers and no filters left.
void LinkScan_Free(LinkAnalysisDataStruct* data) {
  LinkScanState* scan = ScanOf(data);
  if (!scan) return;
  if (data->flags & LINK_WORKERS_RUNNING) LinkScan_StopWorkers(data);
  VXLA_AnalysisEngineCleanUp(nullptr, data);
  LinkDb_Destroy(data);
}

}  // namespace vxlink

using namespace vxlink;

extern "C" {

BOOL WINAPI VXLA_AnalysisEngineStartUp(HWND window, LinkAnalysisDataStruct* data) try {
  if (!data) return FALSE;
  return StartUp(window, data) ? TRUE : FALSE;
} VXW_BARRIER(FALSE)

BOOL WINAPI VXLA_AnalysisEngineCleanUp(HWND, LinkAnalysisDataStruct* data) try {
  if (!data) return FALSE;
  if (LinkScanState* scan = ScanOf(data)) {
    // The threads use these blocks until they return, so they must have ended before this loop.
    for (auto& block : scan->workers) {
      if (block->thread) CloseHandle(block->thread);
      block->thread = nullptr;
      LinkHttp_WorkerFree(block.get());
    }
    scan->workers.clear();
  }
  LinkHttp_ScanEnd(data);
  data->locks[kDatabaseLock] = data->locks[kReferenceLock] = nullptr;
  VXUI_MyFree(data->filters);
  data->filters = nullptr;
  data->numFilters = 0;
  // FALSE is returned on success too, so the result tells a caller nothing about failure.
  return FALSE;
} VXW_BARRIER(FALSE)

}  // extern "C"
