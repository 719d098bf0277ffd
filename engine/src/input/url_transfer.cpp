// Remote log download and FTP upload: opening a transfer over a remote
// source, the URL window that FTP library notifications and socket events
// arrive at, and closing. Each engine's exports over its own profile call in
// here.
#include "url_transfer.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include "engine_instance.h"
#include "engine_register.h"
#include "engine_settings.h"
#include "engine_text_cache.h"
#include "http_client.h"
#include "log_paths.h"
#include "network_libs.h"
#include "progress_hub.h"
#include "quillan_url.h"
#include "report_session.h"
#include "run_progress.h"
#include "export_barrier.h"

namespace {

constexpr char kClassName[] = "QUILLAN";
constexpr UINT_PTR kTimer = 1;
// Process-wide: the transfer window's class.
bool g_classRegistered = false;
// Process-wide: the download exports that set it name no session.
bool g_download_ready = false;

// The FTP calls the list builder makes, over the bound library.
struct BoundFtpLister : FtpLister {
  // Keeps a reference, so the steps object must outlive the lister; OpenFtp declares it first for
  // that reason.
  explicit BoundFtpLister(ListingSteps& steps) : steps_(steps) {}
  bool Pwd(std::string& dir) override {
    // The calls run on RunListingStep's worker thread. Once that function has set stop, each
    // remaining call returns here without touching the library.
    if (steps_.stop) return false;
    steps_.Begin();
    char buffer[300] = "";
    if (Note(Engine_Ftp().FtpPWD(buffer, sizeof buffer)) != 0) return false;
    dir = buffer;
    return true;
  }
  void Cwd(const std::string& dir) override {
    if (steps_.stop) return;
    steps_.Begin();
    Engine_Ftp().FtpCWD(dir.c_str());
  }
  void Dir(const std::string& pattern, const std::string& file, bool long_form) override {
    if (steps_.stop) return;
    steps_.Begin();
    Note(Engine_Ftp().FtpDir(pattern.c_str(), file.c_str(), long_form ? 1 : 0, nullptr, 0));
  }
  // A stop counts as broken too: a listing cut short by a time-out or a cancel is no more complete
  // than one the library broke off.
  bool Broken() const override { return steps_.broken || steps_.stop; }

 private:
  // A refusal (no such folder or file) is an answer; anything else broke
  // the listing off.
  int Note(int code) {
    // Code 1010, for example, goes back to the caller with broken untouched, while 1003 sets it.
    // Nothing here clears it again, so one break marks the whole listing.
    if (code != 0 && code != 1008 && code != 1010 && code != 1011) steps_.broken = true;
    return code;
  }
  ListingSteps& steps_;
};

// Pumps this thread's messages when no client pump is installed.
void PumpOwnMessages() {
  MSG msg;
  // At most 100 messages a round, so that a steady stream of them cannot keep RunListingStep from
  // looking at its time limit.
  for (int k = 0; k < 100 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++k) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// The handle given to the host is a movable memory block holding one window handle.
// UrlTransfer_Close frees it; null means the allocation failed.
HGLOBAL NewHandle(HWND status) {
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(HWND));
  if (!handle) return nullptr;
  if (auto* slot = static_cast<HWND*>(GlobalLock(handle))) {
    *slot = status;
    GlobalUnlock(handle);
  }
  return handle;
}

// Reads back what NewHandle stored. A null handle or a failed lock gives null, and the caller then
// sends no message.
HWND StatusOf(HGLOBAL handle) {
  HWND status = nullptr;
  if (!handle) return nullptr;
  if (auto* slot = static_cast<HWND*>(GlobalLock(handle))) {
    status = *slot;
    GlobalUnlock(handle);
  }
  return status;
}

// Appended to the full name: access.log arrives as access.log.vxpart, which is also the pattern
// RemoveLeftoverTemps searches for.
constexpr char kTempSuffix[] = ".vxpart";

// A copy arrives beside the one it replaces, under this name, and is moved
// over it only when whole: the last good copy stays until then.
std::string TempFor(const std::string& local) { return local + kTempSuffix; }

// Temporary copies that a process which ended mid-fetch left behind; the
// report reads every file of the folder.
void RemoveLeftoverTemps(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "*" + kTempSuffix).c_str(), &found);
  // A folder without leftovers ends here, since a search with no match returns the invalid handle.
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::string path = folder + found.cFileName;
    if (IsDownloadCopy(path, folder)) DeleteFileA(path.c_str());
  } while (FindNextFileA(h, &found));
  FindClose(h);
}

// The copy being fetched did not arrive whole: its temporary file goes, the
// copy it was to replace stays as it was.
void DropUnfinishedCopy() {
  // Close t.localFile before calling this: it is opened without delete sharing, so the deletion
  // would fail while the handle is open. A second call does nothing, because the first one empties
  // temp.
  UrlTransfer& t = Url();
  if (!t.temp.empty() && IsDownloadCopy(t.temp, t.folder)) DeleteFileA(t.temp.c_str());
  t.temp.clear();
  t.fetching.clear();
}

// The ready state is kept twice, in the transfer and in the process-wide flag behind
// RemoteLog_DownloadReady. Setting both here keeps them from drifting apart.
void SetFilesReady(bool ready) {
  Url().filesReady = ready;
  RemoteLog_SetDownloadReady(ready);
}

// Moves the whole temporary copy over the current one; false (with the
// error text) when it cannot.
bool KeepFetchedCopy(const std::string& remote) {
  UrlTransfer& t = Url();
  // The temporary name is the final name plus a suffix, so both lie in one folder and the move is
  // a rename on the same volume.
  if (!MoveFileExA(t.temp.c_str(), t.fetching.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    SetURLErrorAt(kUrlCannotWrite, remote);
    DropUnfinishedCopy();
    return false;
  }
  t.temp.clear();
  t.fetching.clear();
  return true;
}

// Starts FtpRecvFile for the next entry from t.index on that is not
// skipped. 0 when it started or the list has ended (t.index at its end),
// else the library's code.
int StartNextFtpFile() {
  UrlTransfer& t = Url();
  const FtpApi& ftp = Engine_Ftp();
  // Skipped entries still get their status line. With entries 0 and 1 skipped and 2 wanted, the
  // loop stops with t.index at 2, which CurrentRemote and FtpFileDone then rely on.
  for (; t.index < t.current.entries.size(); ++t.index) {
    DownloadEntry& e = t.current.entries[t.index];
    UrlStatusLine(5603, "Retrieving: ", e.remote);
    if (!e.skip) break;
  }
  if (t.index >= t.current.entries.size()) return 0;
  if (!t.connectionOpen) return 1003;
  DownloadEntry& e = t.current.entries[t.index];
  // The size in the listing line is a first estimate; the library's own figure replaces it below
  // when it is not 0. FtpFileDone compares the finished copy with whatever stands here.
  t.total = ListingLineSize(e.listing.c_str());
  t.running = true;
  t.done = 0;
  t.fetching = e.local;
  t.temp = TempFor(e.local);
  DeleteFileA(t.temp.c_str());
  // The library is in asynchronous mode by now, so this only starts the receive and its end is
  // posted to t.window, which must already exist. On a failure code, running, fetching and temp
  // stay set and the caller has to clean up.
  int code = ftp.FtpRecvFile(e.remote.c_str(), t.temp.c_str(), 'I', 1, t.window, kUrlFtpReceiveMessage);
  if (code != 0) return code;
  if (long size = ftp.FtpBytesToBeTransferred()) t.total = static_cast<uint64_t>(size);
  return 0;
}

// Every listed file is in (or was current already).
void FtpFetchComplete() {
  UrlTransfer& t = Url();
  t.running = false;
  CloseURLTransfer();
  // With running down and total equal to done, RIR_PeekURL reports the end.
  t.total = t.done;
}

void FtpFileDone(LPARAM result) {
  UrlTransfer& t = Url();
  t.idleSeconds = 0;
  // Saved first, because total is overwritten with the real size a few lines down.
  const uint64_t expected = t.total;
  const uint64_t size = FileSizeOf(t.temp);
  const std::string remote = CurrentRemote();
  t.total = t.done = size;
  // An end notification that comes after FailFetch has dropped the copy finds temp empty and is
  // ignored.
  if (t.index >= t.current.entries.size() || t.temp.empty()) return;
  // A copy shorter or longer than the server announced was cut off.
  if (result != 0 || (expected != 0 && size != expected)) {
    // With 5000 bytes expected and 4096 on disk, the fetch fails as cut off. An expected size of 0
    // means unknown, and then only the library's result counts.
    FailFetch(result != 0 ? static_cast<int>(result) : kUrlFtpCut, remote);
    return;
  }
  if (!KeepFetchedCopy(remote)) {
    FailFetch(kUrlCannotWrite, remote);
    return;
  }
  t.current.entries[t.index].complete = true;
  // Saved after each file, so that a later failure does not lose the record of the files already
  // in.
  SaveDownloadProgress();
  ++t.index;
  // This is what carries the download forward: each file's end starts the next one. A failure is
  // reported against the new t.index, the file that did not start.
  const int code = StartNextFtpFile();
  if (code != 0) {
    FailFetch(code, CurrentRemote());
    return;
  }
  if (t.index >= t.current.entries.size()) FtpFetchComplete();
}

void TransferTimedOut() {
  UrlTransfer& t = Url();
  // Tells a server that did not accept the connection from one that accepted it but did not answer
  // in time.
  const int code = t.protocol != LOGPROTOCOL_HTTP ? kUrlTimeout
                   : HttpConnectPending()       ? kUrlHttpConnectTimeout
                                                : kUrlHttpTimeout;
  FailFetch(code, CurrentRemote());
}

// Clears what the last transfer reported. The lists, sockets and mode are left alone; the open
// that follows sets what it needs. Only call it when no transfer is under way.
void ResetTransferFlags() {
  UrlTransfer& t = Url();
  t.error[0] = '\0';
  t.filesReady = false;
  RemoteLog_SetDownloadReady(false);
  t.connectionOpen = false;
  t.running = false;
  t.total = t.done = t.lastReported = 0;
  t.fetching.clear();
  t.temp.clear();
  t.where.clear();
}

// Login and listing run synchronously on a worker thread, then the files come asynchronously
// through the window. A return of 0 means the fetch has started or there was nothing to fetch.
WORD OpenFtp(const RemoteSource& server, const std::string& host, unsigned short port, const std::string& remote,
             const std::string& profileFile, std::string& first) {
  UrlTransfer& t = Url();
  const FtpApi& ftp = Engine_Ftp();
  ftp.FtpSetSynchronousMode();
  ftp.FtpSetDefaultPort(port);
  ftp.FtpSetDefaultTimeOut(120);
  char line[300];
  snprintf(line, sizeof line, EngineTextOr(5601, "FTP Login: %s into %s"), server.user.c_str(), host.c_str());
  UrlStatus(URL_STATUS_TEXT, reinterpret_cast<LPARAM>(line));
  ListingSteps steps;
  int code = 0;
  // RunListingStep pumps messages, so the host may call in again while the login is going on.
  // Neither running nor connectionOpen is set yet; this flag is what makes UrlTransfer_Begin
  // refuse a second transfer.
  t.listing = true;
  int outcome = RunListingStep(steps, [&] { code = ftp.FtpLogin(host.c_str(), server.user.c_str(), server.password.c_str(), nullptr, 0); });
  if (outcome == 0 && code == 0) {
    UrlStatus(URL_STATUS_LISTING);
    BoundFtpLister lister(steps);
    outcome = RunListingStep(steps, [&] { FtpBuildFileList(profileFile, remote, t.current, t.previous, t.mode, lister); });
  }
  t.listing = false;
  if (outcome != 0 || code != 0) {
    // The outcome of a stop or time-out goes before the library's code, which after an abort only
    // reflects the abort.
    SetURLErrorAt(outcome != 0 ? outcome : code, "");
    CloseFtpConnection();
    return 0xFFFF;
  }
  MakeDownloadFileName(profileFile, t.current);
  SaveDownloadProgress();
  if (t.current.entries.empty()) {
    SetURLErrorAt(kUrlNothingToFetch, remote);
    CloseFtpConnection();
    return 0xFFFF;
  }
  // The flag goes up before the files are in. FailFetch and a close during the transfer take it
  // down again.
  SetFilesReady(true);
  first = t.current.entries[0].local;
  t.index = 0;
  bool any = false;
  for (const DownloadEntry& e : t.current.entries) any = any || !e.skip;
  // When every entry is skipped, no window and no receive are needed. The mode tells
  // UrlTransfer_OpenRemote to set done to total, so the host sees a finished transfer at once.
  if (!any) {
    for (const DownloadEntry& e : t.current.entries) UrlStatusLine(5603, "Retrieving: ", e.remote);
    t.mode = kDownloadNothingLeft;
    CloseFtpConnection();
    return 0;
  }
  if (!CreateURLWindow()) {
    CloseFtpConnection();
    return 0xFFFF;
  }
  // Must come after the listing, whose calls need their results on return, and before the first
  // receive, which reports to the window.
  ftp.FtpSetAsynchronousMode();
  if (Engine_Settings().ftpPassive) ftp.FtpSetPassiveMode(1);
  t.connectionOpen = true;
  code = StartNextFtpFile();
  if (code != 0) {
    SetURLErrorAt(code, CurrentRemote());
    SetFilesReady(false);
    DropUnfinishedCopy();
    t.running = false;
    t.connectionOpen = false;
    CloseFtpConnection();
    DestroyURLWindow();
    return 0xFFFF;
  }
  return 0;
}

// No connection is made for the listing step, and entry 0 is the one fetched. A return of 0 means
// that the connect has been started; the answer is handled later from URLWndProc.
WORD OpenHttp(const RemoteSource& server, const std::string& host, unsigned short port, const std::string& remote,
              const std::string& profileFile, std::string& first) {
  UrlTransfer& t = Url();
  char line[300];
  snprintf(line, sizeof line, EngineTextOr(5607, "HTTP Login: %s into %s"), server.user.c_str(), host.c_str());
  UrlStatus(URL_STATUS_TEXT, reinterpret_cast<LPARAM>(line));
  UrlStatus(URL_STATUS_LISTING);
  HttpBuildFileList(profileFile, host, remote, t.current, t.previous, t.mode);
  MakeDownloadFileName(profileFile, t.current);
  SaveDownloadProgress();
  if (t.current.entries.empty()) {
    SetURLErrorAt(kUrlNothingToFetch, remote);
    return 0xFFFF;
  }
  SetFilesReady(true);
  t.index = 0;
  DownloadEntry& e = t.current.entries[0];
  first = e.local;
  t.total = 0xFFFFFFFFull;
  t.done = 0;
  const std::string path = CurrentRemote();
  // Undoes the steps so far in any state. The file is closed before its temporary copy is deleted,
  // and a window already created must be destroyed by the caller.
  auto fail = [&](int code) -> WORD {
    SetURLErrorAt(code, path);
    SetFilesReady(false);
    if (t.localFile != INVALID_HANDLE_VALUE) CloseHandle(t.localFile);
    t.localFile = INVALID_HANDLE_VALUE;
    DropUnfinishedCopy();
    return 0xFFFF;
  };
  // The copy arrives in a temporary file: a copy of the current one when
  // only its tail is asked for, else an empty one.
  t.localSize = FileSizeOf(e.local);
  // 2 asks for the last 1024 bytes onward, 0 for the whole file. A kept copy of 5000 bytes asks
  // from 3976 and one of 1024 from 0, while 1023 bytes are too few to compare and the whole is
  // fetched.
  const int range = t.mode == kDownloadDetect && t.localSize > 1023 ? 2 : 0;
  t.fetching = e.local;
  t.temp = TempFor(e.local);
  if (range == 2 && !CopyFileA(e.local.c_str(), t.temp.c_str(), FALSE)) return fail(kUrlCannotWrite);
  // Read access is needed as well as write: ComparePortion reads the old bytes back to see whether
  // the server's file still begins with them.
  t.localFile = CreateFileA(t.temp.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            range == 2 ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (t.localFile == INVALID_HANDLE_VALUE) return fail(kUrlCannotWrite);
  bool viaProxy = false;
  if (!ChooseHttpTarget(host.c_str(), port, &t.server, &viaProxy)) return fail(kUrlCannotResolve);
  // Credentials go to this server only: the request never follows a
  // redirect elsewhere.
  HttpDownloadCredentials& d = Http_Download();
  // Emptied first, so that a source without a user does not send the credentials of an earlier
  // one.
  d.credentials[0] = '\0';
  if (!server.user.empty()) {
    char pair[SERVERINFO_USER_LEN + SERVERINFO_PASSWORD_LEN + 2];
    snprintf(pair, sizeof pair, "%s:%s", server.user.c_str(), server.password.c_str());
    Base64Encode(pair, d.credentials);
    SecureZeroMemory(pair, sizeof pair);
  }
  d.localFileSize = static_cast<uint32_t>(t.localSize > 0xFFFFFFFFull ? 0xFFFFFFFFull : t.localSize);
  UrlStatus(URL_STATUS_CONNECTING);
  if (!CreateURLWindow()) return fail(kUrlHttpRefused);
  // HttpSocketEvent drops events while running is false, so the flag is raised before the request
  // starts.
  t.running = t.connectionOpen = true;
  // Status 0 means that the head is still to come and sends received bytes to ReadHead first.
  t.httpStatus = 0;
  t.secondPortion = false;
  t.fill = 0;
  // An invalid second socket also tells TakeBody that the head portion has not been asked for yet.
  t.http2 = INVALID_SOCKET;
  t.httpRemote = e.remote;
  UrlStatusLine(5603, "Retrieving: ", remote);
  if (!HttpStartRequest(&t.http, range)) {
    t.running = t.connectionOpen = false;
    DestroyURLWindow();
    return fail(kUrlHttpRefused);
  }
  return 0;
}

}  // namespace

void CloseFtpConnection() {
  const FtpApi& ftp = Engine_Ftp();
  // The local close is the fallback when the regular one reports an error. Without the library,
  // nothing is done.
  if (ftp.module && ftp.FtpCloseConnection() != 0) ftp.FtpLocalClose();
}

// Runs blocking library calls on a worker while this thread keeps the host alive. Returns 0 when
// the work ended by itself, -1 when the host or a cancel stopped it, and kUrlTimeout when a step
// took too long.
int RunListingStep(ListingSteps& steps, const std::function<void()>& work) {
  const int seconds = Engine_Settings().transferTimeout > 0 ? Engine_Settings().transferTimeout : 30;
  // Measured from steps.stepStart rather than from the start of this function, so a long listing
  // made of many short steps is not cut off.
  const DWORD limit = static_cast<DWORD>(seconds) * 1000;
  std::atomic<bool> ended{false};
  steps.Begin();
  std::thread worker([&] {
    work();
    ended = true;
  });
  int outcome = 0;
  while (!ended) {
    // Only the first cause is kept: once stopped or timed out, the outcome is not judged again.
    if (outcome == 0) {
      const int hub = ReportProgressToHost(1, nullptr, nullptr, 0, 0, 0);
      if (hub == kHubNoCallback) PumpOwnMessages();
      if (hub == kHubStop || Engine_CancelRequested()) outcome = -1;
      else if (GetTickCount() - steps.stepStart.load() > limit) outcome = kUrlTimeout;
    }
    // Asked again until the step ends: an ask that comes between two
    // library calls is taken up by the next one.
    if (outcome != 0) {
      // Set before the abort: the abort ends the call in progress, and the flag keeps the lister
      // from making the next one.
      steps.stop = true;
      Engine_Ftp().FtpAbort();
    }
    // Wakes for window input or after 20 ms, so the end of the worker is noticed soon even when no
    // message arrives.
    if (!ended) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  // Joined even after a time-out, because the work refers to variables on the caller's stack, such
  // as the login code and the steps.
  worker.join();
  return outcome;
}

bool RemoteLog_DownloadReady() { return g_download_ready; }
void RemoteLog_SetDownloadReady(bool ready) { g_download_ready = ready; }

// One state for the whole process, built on first use. This is why UrlTransfer_Begin allows one
// transfer at a time.
UrlTransfer& Url() {
  static UrlTransfer transfer;
  return transfer;
}

uint64_t FileSizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // A missing file and an empty path both read as 0 bytes, so OpenHttp asks for the whole file
  // when there is no kept copy.
  if (path.empty() || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void UrlStatus(UINT message, LPARAM lparam) {
  // SendMessageA returns only after the window has handled the message, which lets callers pass
  // text from a buffer on their stack.
  if (Url().status) SendMessageA(Url().status, message, 0, lparam);
}

void UrlStatusLine(UINT text_id, const char* fallback, const std::string& path) {
  char line[80];
  // At most 60 characters of the path are shown, and a longer prefix is cut by the buffer of 80.
  snprintf(line, sizeof line, "%s%.60s", EngineTextOr(text_id, fallback), path.c_str());
  UrlStatus(URL_STATUS_TEXT, reinterpret_cast<LPARAM>(line));
}

std::string CurrentRemote() {
  const UrlTransfer& t = Url();
  // Past the end of the list, as after the last FTP file, there is no current entry and the name
  // is empty.
  if (t.index >= t.current.entries.size()) return "";
  const std::string& remote = t.current.entries[t.index].remote;
  // An HTTP entry is the host followed by the path; "where" names the host.
  if (t.protocol == LOGPROTOCOL_HTTP) {
    size_t slash = remote.find('/');
    return slash == std::string::npos ? "/" : remote.substr(slash);
  }
  return remote;
}

// The common way down for a fetch that has started: error text, connections, file handle,
// temporary copy, ready flag. The handle has to be closed before the copy is dropped.
void FailFetch(int code, const std::string& path) {
  UrlTransfer& t = Url();
  SetURLErrorAt(code, path);
  t.running = false;
  CloseURLTransfer();
  if (t.http2 != INVALID_SOCKET && Engine_Winsock().module) Engine_Winsock().closesocket(t.http2);
  t.http2 = INVALID_SOCKET;
  if (t.localFile != INVALID_HANDLE_VALUE) CloseHandle(t.localFile);
  t.localFile = INVALID_HANDLE_VALUE;
  DropUnfinishedCopy();
  // The files fetched before stay, but a report must not run on less than
  // the whole source: the fetch as a whole has failed.
  SetFilesReady(false);
  // Lets RIR_PeekURL report the end; otherwise a host that polls it would wait for bytes that do
  // not come.
  t.total = t.done;
}

void SaveDownloadProgress() {
  UrlTransfer& t = Url();
  if (t.listFile.empty()) return;
  // Blanked in a copy, because StartNextFtpFile still reads the sizes from the listing lines in
  // t.current. In the stored list, an empty line marks a file that is not in yet.
  DownloadList stored = t.current;
  for (DownloadEntry& e : stored.entries)
    if (!e.skip && !e.complete) e.listing.clear();
  WriteDownloadList(t.listFile, stored);
}

// The window belongs to the thread that creates it, so the transfer moves on only while that
// thread dispatches messages. An existing window is used again.
bool CreateURLWindow() {
  UrlTransfer& t = Url();
  if (t.window) return true;
  if (!g_classRegistered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = URLWndProc;
    wc.hInstance = Engine_OwnInstance();
    wc.lpszClassName = kClassName;
    g_classRegistered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    if (!g_classRegistered) return false;
  }
  t.window = CreateWindowA(kClassName, "URL Window", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0,
                           0, nullptr, nullptr, Engine_OwnInstance(), nullptr);
  return t.window != nullptr;
}

void DestroyURLWindow() {
  UrlTransfer& t = Url();
  if (t.window) DestroyWindow(t.window);
  t.window = nullptr;
}

void CloseURLTransfer() {
  UrlTransfer& t = Url();
  // The library confirms an FTP abort with its end notification.
  CloseTransferConnection(t.protocol == LOGPROTOCOL_HTTP, &t.connectionOpen, &t.http, &t.running, t.window);
  if (t.protocol != LOGPROTOCOL_HTTP) t.running = false;
}

void UrlTransfer_Shutdown() {
  UrlTransfer& t = Url();
  if (t.connectionOpen) {
    // Cleared so that closing during shutdown sends nothing to the host's status window.
    t.status = nullptr;
    CloseURLTransfer();
  }
  if (t.http2 != INVALID_SOCKET && Engine_Winsock().module) Engine_Winsock().closesocket(t.http2);
  t.http2 = INVALID_SOCKET;
  DestroyURLWindow();
  if (t.localFile != INVALID_HANDLE_VALUE) CloseHandle(t.localFile);
  t.localFile = INVALID_HANDLE_VALUE;
  DropUnfinishedCopy();
  t.running = false;
  DownloadList_Free(t.current);
  DownloadList_Free(t.previous);
}

extern "C" {

// Everything that happens after an open arrives here: FTP progress and end, socket events, and a
// tick each second. Each notification resets the idle count that the timer raises.
QUILLAN_API LRESULT WINAPI URLWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) try {
  UrlTransfer& t = Url();
  switch (message) {
    case WM_CREATE:
      t.idleSeconds = 0;
      SetTimer(window, kTimer, 1000, nullptr);
      break;
    case WM_DESTROY:
      KillTimer(window, kTimer);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_TIMER: {
      int limit = Engine_Settings().transferTimeout > 0 ? Engine_Settings().transferTimeout : 30;
      // An answer that trickles in never lets the idle count grow: it has a
      // bound in all.
      bool overdue = t.protocol == LOGPROTOCOL_HTTP && t.running &&
                     HttpRequestOverdue(GetTickCount(), static_cast<DWORD>(limit) * 1000);
      // With a limit of 30, the 31st tick without a notification ends the transfer. Ticks while
      // nothing is running or open raise the count but have no effect.
      if ((++t.idleSeconds > limit || overdue) && (t.running || t.connectionOpen)) TransferTimedOut();
      break;
    }
    case kUrlFtpReceiveMessage:
      t.idleSeconds = 0;
      // A wparam of 1 is the end, with the result in lparam; otherwise lparam is the byte count so
      // far, taken only when it is higher than the one already shown.
      if (wparam == 1) {
        FtpFileDone(lparam);
      } else if (static_cast<uint64_t>(lparam) > t.done) {
        t.done = static_cast<uint64_t>(lparam);
      }
      return 0;
    case kUrlFtpSendMessage:
      t.idleSeconds = 0;
      if (wparam == 1) {
        if (lparam != 0) SetURLErrorAt(static_cast<int>(lparam), "");
        // Done is set to total after a failed upload too, so the host stops polling; the failure
        // shows in the error text.
        t.done = t.total;
        t.running = false;
        CloseURLTransfer();
      } else {
        t.done = static_cast<uint64_t>(lparam);
      }
      return 0;
    case kUrlSocketMessage:
      t.idleSeconds = 0;
      HttpSocketEvent(static_cast<SOCKET>(wparam), WSAGETSELECTEVENT(lparam), WSAGETSELECTERROR(lparam));
      return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
} QUILLAN_BARRIER(0)

QUILLAN_API WORD WINAPI RIR_PeekURL(void) try {
  const UrlTransfer& t = Url();
  // 0xFFFF says that the transfer has ended, not that it succeeded: a failed fetch ends here as
  // well. While it is running the answer is 0.
  return !t.running && t.done >= t.total ? 0xFFFF : 0;
} QUILLAN_BARRIER(0xFFFF)

QUILLAN_API WORD WINAPI RIR_GetURLDonePercent(HGLOBAL handle) try {
  UrlTransfer& t = Url();
  // The status window gets a byte count only when it has changed since the last call.
  if (t.done != t.lastReported) {
    t.lastReported = t.done;
    char text[24];
    snprintf(text, sizeof text, "%ld", static_cast<long>(static_cast<uint32_t>(t.done)));
    if (HWND status = StatusOf(handle)) SendMessageA(status, URL_STATUS_BYTES, 0, reinterpret_cast<LPARAM>(text));
  }
  // Before a size is known there is nothing to divide by, and 0 percent is reported.
  if (t.total == 0) return 0;
  // Multiplied before dividing, since whole numbers would lose the fraction: 512 of 2048 bytes
  // gives 25.
  return static_cast<WORD>(t.done * 100 / t.total);
} QUILLAN_BARRIER(0)


}  // extern "C"

bool UrlTransfer_Begin(HWND status) {
  UrlTransfer& t = Url();
  // One transfer at a time: the state is the process's.
  if (t.running || t.connectionOpen || t.listing) return false;
  DestroyURLWindow();  // of an ended transfer that was never closed
  ResetTransferFlags();
  t.status = status;
  return true;
}

HGLOBAL UrlTransfer_NewHandle(HWND status) { return NewHandle(status); }

WORD UrlTransfer_OpenRemote(HWND status, const std::string& profileFile, const RemoteSource& source,
                            HGLOBAL* handle) {
  UrlTransfer& t = Url();
  // Set before anything can fail, because CurrentRemote, CloseURLTransfer and the time-out choose
  // their path by it.
  t.protocol = source.protocol;
  // Both libraries must be loaded, whichever protocol the source uses.
  if (!Engine_Winsock().module || !Engine_Ftp().module) return 0xFFFF;

  const std::string folder = DownloadFolderFor(profileFile);
  t.folder = folder;
  // The folder name ends in a separator, which is cut off for the call. The result is not looked
  // at, since the folder usually exists from an earlier download.
  CreateDirectoryA(folder.substr(0, folder.size() - 1).c_str(), nullptr);
  RemoveLeftoverTemps(folder);
  t.listFile = Engine_DataFolder() + ProfileNameOf(profileFile) + ".dir";
  char remotePath[MAX_PATH] = "", host[SERVERINFO_NAME_LEN] = "";
  unsigned short port = 0;
  if (SplitLogURL(source.location.c_str(), remotePath, sizeof remotePath, host, sizeof host, &port) ==
      kLogUrlTooLong) {
    SetURLErrorText(kUrlTooLong);
    return 0xFFFF;
  }
  char where[SERVERINFO_NAME_LEN + 20];
  snprintf(where, sizeof where, "%s://%s:%u", t.protocol == LOGPROTOCOL_FTP ? "ftp" : "http", host, port);
  t.where = where;
  t.mode = source.mode;
  NormalizeLogPath(remotePath, Engine_DataFolder().c_str());
  // Set once in the life of the process and kept across transfers, as the mark that the list
  // file's write time is compared with below.
  if (t.firstDownload.dwLowDateTime == 0 && t.firstDownload.dwHighDateTime == 0)
    GetSystemTimeAsFileTime(&t.firstDownload);
  FILETIME written{};
  // A list that does not exist yet is created empty. Its write time is then new, but with no
  // entries the reuse test below still fails.
  HANDLE list = CreateFileA(t.listFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (list != INVALID_HANDLE_VALUE) {
    GetFileTime(list, nullptr, nullptr, &written);
    CloseHandle(list);
  }
  ReadDownloadList(t.listFile, t.previous);

  std::string first;
  WORD result = 0;
  // In this mode the copies are used again without asking the server, provided the list names the
  // same path and was written after this process's first download.
  if (t.mode == kDownloadOnce && !t.previous.entries.empty() && t.previous.base == remotePath &&
      CompareFileTime(&written, &t.firstDownload) > 0) {
    UrlStatusLine(5603, "Retrieving: ", remotePath);
    first = t.previous.entries[0].local;
    t.current = t.previous;
    for (DownloadEntry& e : t.current.entries) e.complete = true;
    WriteDownloadList(t.listFile, t.previous);
    t.mode = kDownloadNothingLeft;
    SetFilesReady(true);
  } else if (t.protocol == LOGPROTOCOL_FTP) {
    result = OpenFtp(source, host, port, remotePath, profileFile, first);
  } else {
    result = OpenHttp(source, host, port, remotePath, profileFile, first);
  }
  // The open functions have closed their own connections, files and windows; only the lists are
  // left to free.
  if (result != 0) {
    DownloadList_Free(t.current);
    DownloadList_Free(t.previous);
    return result;
  }
  if (t.mode == kDownloadNothingLeft) t.done = t.total;

  *handle = NewHandle(status);
  // The mode served as a signal from the open functions and goes back to what the profile asked
  // for.
  t.mode = source.mode;
  // Without a handle the open is reported as failed, so a transfer that is already running has to
  // be taken down again.
  if (!*handle) {
    t.running = false;
    CloseURLTransfer();
    DestroyURLWindow();
    if (t.localFile != INVALID_HANDLE_VALUE) CloseHandle(t.localFile);
    t.localFile = INVALID_HANDLE_VALUE;
    DropUnfinishedCopy();
    return 0xFFFF;
  }
  return 0;
}

void UrlTransfer_Close(HWND status, HGLOBAL handle, int protocol, bool odbc) {
  UrlTransfer& t = Url();
  t.status = status;
  if (protocol != 0) UrlStatus(URL_STATUS_CLOSING);
  // Closing before the last byte arrived leaves that copy unfinished.
  const bool cut = t.running;
  // This call clears running, so the flag above has to be read before it.
  CloseURLTransfer();
  t.running = false;
  if (t.http2 != INVALID_SOCKET && Engine_Winsock().module) Engine_Winsock().closesocket(t.http2);
  t.http2 = INVALID_SOCKET;
  DestroyURLWindow();
  if (protocol != 0) UrlStatus(odbc ? URL_STATUS_CLOSED_ODBC : URL_STATUS_CLOSED);
  if (t.localFile != INVALID_HANDLE_VALUE) CloseHandle(t.localFile);
  t.localFile = INVALID_HANDLE_VALUE;
  if (cut) {
    // Not every file came: no report runs on what did.
    if (t.protocol == LOGPROTOCOL_HTTP || t.protocol == LOGPROTOCOL_FTP) SetFilesReady(false);
    t.done = t.total;
  }
  // After a complete transfer temp is already empty and no file is removed; after a cut one the
  // partial copy goes and the kept one stays.
  DropUnfinishedCopy();
  if (handle) GlobalFree(handle);
  DownloadList_Free(t.current);
  DownloadList_Free(t.previous);
  t.fetching.clear();
  // The server's credentials are not kept past the transfer.
  SecureZeroMemory(Http_Download().credentials, sizeof Http_Download().credentials);
}

bool UrlTransfer_FilesReady() { return Url().filesReady; }
void UrlTransfer_SetFilesReady(bool ready) { SetFilesReady(ready); }

extern "C" {

// Uploads one local file over FTP. The login blocks in RunListingStep, and the sending then goes
// on through the window, with RIR_PeekURL telling its end.
QUILLAN_API WORD WINAPI RIR_Cre8URL(HWND status, const char* url, const char* user, const char* password,
                                    const char* local_path, HGLOBAL* handle) try {
  UrlTransfer& t = Url();
  if (handle) *handle = nullptr;
  if (!UrlTransfer_Begin(status)) return 0xFFFF;
  if (!url || !local_path || !handle) return 0xFFFF;
  UrlStatusLine(5600, "Accessing: ", url);
  char remote[MAX_PATH] = "", host[SERVERINFO_NAME_LEN] = "";
  unsigned short port = 21;
  const int protocol = SplitLogURL(url, remote, sizeof remote, host, sizeof host, &port);
  if (protocol == kLogUrlTooLong || strlen(local_path) >= MAX_PATH) {
    SetURLErrorText(kUrlTooLong);
    return 0xFFFF;
  }
  if (protocol != LOGPROTOCOL_FTP || !host[0]) return 0xFFFF;
  const FtpApi& ftp = Engine_Ftp();
  if (!ftp.module) return 0xFFFF;
  t.protocol = LOGPROTOCOL_FTP;
  char where[SERVERINFO_NAME_LEN + 20];
  snprintf(where, sizeof where, "ftp://%s:%u", host, port);
  t.where = where;
  NormalizeLogPath(remote, Engine_DataFolder().c_str());
  ftp.FtpSetSynchronousMode();
  ftp.FtpSetDefaultPort(port);
  ftp.FtpSetDefaultTimeOut(120);
  char line[300];
  snprintf(line, sizeof line, EngineTextOr(5601, "FTP Login: %s into %s"), user ? user : "", host);
  UrlStatus(URL_STATUS_TEXT, reinterpret_cast<LPARAM>(line));
  int code = 0;
  ListingSteps steps;
  // Refuses a second transfer while the login pumps messages, as in OpenFtp.
  t.listing = true;
  const int outcome =
      RunListingStep(steps, [&] { code = ftp.FtpLogin(host, user ? user : "", password ? password : "", nullptr, 0); });
  t.listing = false;
  if (outcome != 0 || code != 0) {
    SetURLErrorAt(outcome != 0 ? outcome : code, "");
    if (outcome != 0) CloseFtpConnection();
    return 0xFFFF;
  }
  t.total = 0;
  if (!CreateURLWindow()) {
    CloseFtpConnection();
    return 0xFFFF;
  }
  ftp.FtpSetAsynchronousMode();
  if (Engine_Settings().ftpPassive) ftp.FtpSetPassiveMode(1);
  code = ftp.FtpSendFile(local_path, remote, 'I', 1, t.window, kUrlFtpSendMessage);
  if (code != 0) {
    SetURLErrorAt(code, remote);
    CloseFtpConnection();
    DestroyURLWindow();
    return 0xFFFF;
  }
  t.running = t.connectionOpen = true;
  UrlStatus(URL_STATUS_SENDING, reinterpret_cast<LPARAM>(remote));
  long size = ftp.FtpBytesToBeTransferred();
  // When the library gives no size, the length of the local file serves as the total for the
  // percentage.
  t.total = size > 0 ? static_cast<uint64_t>(size) : FileSizeOf(local_path);
  t.done = 0;
  *handle = NewHandle(status);
  return 0;
} QUILLAN_BARRIER(0xFFFF)

}  // extern "C"
