// Binding of WinSock and the FTP library. Both are loaded by full path, so
// a library of the same name elsewhere on the search path is never taken.
#include "network_libs.h"

#include <string>

#include "engine_settings.h"
#include "folders.h"
#include "progress_hub.h"

namespace {

// The network libraries, bound once for the process.
WinsockApi g_winsock;
// While set, Engine_Winsock hands this table out and binds nothing. Binding and release go on
// working with g_winsock. The pointer is kept as given, so the table must outlive its use.
const WinsockApi* g_winsock_override = nullptr;
FtpApi g_ftp;

// Loading them costs a run that never goes on the network a good part of
// its start-up under Wine: registration only asks for them, and the first
// user binds them.
enum : LONG { kNotWanted = 0, kWanted = 1, kSettled = 2 };
// Moves from kNotWanted to kWanted in WantNetworkLibraries and on to kSettled in BindIfWanted;
// only ReleaseNetworkLibraries takes it back. These changes are made under g_binding_lock.
volatile LONG g_binding = kNotWanted;
SRWLOCK g_binding_lock = SRWLOCK_INIT;

// Binds at most once for each request. The lock is held throughout the binding and is not
// recursive, so nothing called from BindNetworkLibraries may come back to WantNetworkLibraries or
// ReleaseNetworkLibraries.
void BindIfWanted() {
  // Exchanging kWanted for kWanted changes nothing; it is an atomic read that spares later calls
  // the lock.
  if (InterlockedCompareExchange(&g_binding, kWanted, kWanted) != kWanted) return;
  AcquireSRWLockExclusive(&g_binding_lock);
  // Asked again under the lock, since another thread may have done the binding while this one
  // waited.
  if (g_binding == kWanted) {
    BindNetworkLibraries();
    // Set only after the tables are filled, so a thread that skips the lock on seeing kSettled
    // finds them complete. A failed binding settles too and is not tried again at each use.
    InterlockedExchange(&g_binding, kSettled);
  }
  ReleaseSRWLockExclusive(&g_binding_lock);
}

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// F is deduced from the table's field, so the field's declared type must match the export;
// GetProcAddress checks only the name. A missing export leaves the field null.
template <typename F>
bool bind_entry(HMODULE module, F& entry, const char* name) {
  entry = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return entry != nullptr;
}

std::string system_library(const char* name) {
  char folder[MAX_PATH];
  UINT n = GetSystemDirectoryA(folder, MAX_PATH);
  // With too small a buffer the call returns the size it needs, so a result of MAX_PATH or more is
  // a failure like 0.
  if (n == 0 || n >= MAX_PATH) return name;
  return std::string(folder, n) + "\\" + name;
}

bool bind_winsock(WinsockApi& w) {
  w.module = LoadLibraryA(system_library("WSOCK32.DLL").c_str());
  if (!w.module) return false;
  HMODULE m = w.module;
  // The chain stops at the first missing export and leaves the later fields null.
  bool ok = bind_entry(m, w.WSACleanup, "WSACleanup") && bind_entry(m, w.WSAStartup, "WSAStartup") &&
            bind_entry(m, w.WSAAsyncSelect, "WSAAsyncSelect") &&
            bind_entry(m, w.WSACancelAsyncRequest, "WSACancelAsyncRequest") &&
            bind_entry(m, w.connect, "connect") && bind_entry(m, w.socket, "socket") &&
            bind_entry(m, w.gethostbyname, "gethostbyname") &&
            bind_entry(m, w.WSAAsyncGetHostByAddr, "WSAAsyncGetHostByAddr") &&
            bind_entry(m, w.gethostbyaddr, "gethostbyaddr") && bind_entry(m, w.send, "send") &&
            bind_entry(m, w.recv, "recv") && bind_entry(m, w.closesocket, "closesocket") &&
            bind_entry(m, w.htons, "htons") && bind_entry(m, w.htonl, "htonl") &&
            bind_entry(m, w.getsockopt, "getsockopt") && bind_entry(m, w.inet_addr, "inet_addr") &&
            bind_entry(m, w.inet_ntoa, "inet_ntoa") && bind_entry(m, w.WSAGetLastError, "WSAGetLastError") &&
            bind_entry(m, w.ioctlsocket, "ioctlsocket") && bind_entry(m, w.gethostname, "gethostname") &&
            bind_entry(m, w.bind, "bind") && bind_entry(m, w.select, "select") &&
            bind_entry(m, w.listen, "listen") && bind_entry(m, w.accept, "accept");
  if (!ok) {
    FreeLibrary(m);
    // Clears the half-filled table and its module handle, which is what users test before calling
    // through it.
    w = WinsockApi{};
  }
  return ok;
}

bool bind_ftp(FtpApi& f) {
  Engine_EnsureProgramFolder();
  // The name is appended without a separator, so the program folder has to end in a backslash.
  f.module = LoadLibraryA((Engine_ProgramFolder() + "FTP4W32.DLL").c_str());
  if (!f.module) return false;
  HMODULE m = f.module;
  bool ok = bind_entry(m, f.FtpRelease, "FtpRelease") && bind_entry(m, f.FtpInit, "FtpInit") &&
            bind_entry(m, f.FtpBytesToBeTransferred, "FtpBytesToBeTransferred") &&
            bind_entry(m, f.FtpSetDefaultPort, "FtpSetDefaultPort") &&
            bind_entry(m, f.FtpSetDefaultTimeOut, "FtpSetDefaultTimeOut") &&
            bind_entry(m, f.FtpLogin, "FtpLogin") && bind_entry(m, f.FtpOpenConnection, "FtpOpenConnection") &&
            bind_entry(m, f.FtpCloseConnection, "FtpCloseConnection") &&
            bind_entry(m, f.FtpLocalClose, "FtpLocalClose") && bind_entry(m, f.FtpRecvFile, "FtpRecvFile") &&
            bind_entry(m, f.FtpSendFile, "FtpSendFile") && bind_entry(m, f.FtpDir, "FtpDir") &&
            bind_entry(m, f.FtpSetAsynchronousMode, "FtpSetAsynchronousMode") &&
            bind_entry(m, f.FtpSetSynchronousMode, "FtpSetSynchronousMode") &&
            bind_entry(m, f.FtpAbort, "FtpAbort") && bind_entry(m, f.FtpPWD, "FtpPWD") &&
            bind_entry(m, f.FtpCWD, "FtpCWD") && bind_entry(m, f.FtpSetPassiveMode, "FtpSetPassiveMode");
  if (!ok) {
    FreeLibrary(m);
    f = FtpApi{};
  }
  return ok;
}

}  // namespace

const WinsockApi& Engine_Winsock() {
  if (g_winsock_override) return *g_winsock_override;
  BindIfWanted();
  return g_winsock;
}
void Engine_OverrideWinsock(const WinsockApi* api) { g_winsock_override = api; }
const FtpApi& Engine_Ftp() {
  BindIfWanted();
  return g_ftp;
}

// Looks only whether both files exist and loads neither, so true is no promise that the binding
// will succeed.
bool WantNetworkLibraries() {
  if (g_winsock.module && g_ftp.module) return true;
  // A library that is not there would fail to bind; the first user finds
  // out about a damaged one, and the network stays off for it as it would
  // have from the start.
  Engine_EnsureProgramFolder();
  if (!FileExists(system_library("WSOCK32.DLL")) || !FileExists(Engine_ProgramFolder() + "FTP4W32.DLL")) return false;
  AcquireSRWLockExclusive(&g_binding_lock);
  // A settled state stays as it is: after a failed binding, asking again changes nothing until
  // ReleaseNetworkLibraries has run.
  if (g_binding == kNotWanted) InterlockedExchange(&g_binding, kWanted);
  ReleaseSRWLockExclusive(&g_binding_lock);
  return true;
}

bool BindNetworkLibraries() {
  // A later client shares what an earlier one bound; loading again would
  // only leak a reference.
  if (g_winsock.module && g_ftp.module) return true;
  if (!bind_winsock(g_winsock)) return false;
  // Both or neither: bind_ftp has cleared its own table by now, so only WinSock is left to undo.
  if (!bind_ftp(g_ftp)) {
    FreeLibrary(g_winsock.module);
    g_winsock = WinsockApi{};
    return false;
  }
  g_ftp.FtpInit(nullptr);
  WSADATA data;
  g_winsock.WSAStartup(MAKEWORD(1, 1), &data);
  return true;
}

void ReleaseNetworkLibraries() {
  AcquireSRWLockExclusive(&g_binding_lock);
  // Back to the start, so that a later WantNetworkLibraries can ask for a fresh binding.
  InterlockedExchange(&g_binding, kNotWanted);
  ReleaseSRWLockExclusive(&g_binding_lock);
  if (g_winsock.module) {
    // The clean-up functions live in the libraries, so each is called before its module is freed.
    g_winsock.WSACleanup();
    FreeLibrary(g_winsock.module);
    g_winsock = WinsockApi{};
  }
  if (g_ftp.module) {
    g_ftp.FtpRelease();
    FreeLibrary(g_ftp.module);
    g_ftp = FtpApi{};
  }
}

void CloseFtpSession(const bool* running, HWND window) {
  const FtpApi& ftp = Engine_Ftp();
  if (!ftp.module) return;
  if (*running) {
    ftp.FtpAbort();
    // A time-out of zero or less counts as 30 seconds, so the wait below is always bounded.
    const int seconds = Engine_Settings().transferTimeout > 0 ? Engine_Settings().transferTimeout : 30;
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
    // it gives 512 ms.
    while (*running && GetTickCount() - start < static_cast<DWORD>(seconds) * 1000) {
      MSG msg;
      while (window && PeekMessageA(&msg, window, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      // Without a host callback to pass the time in, the short sleep keeps this loop from
      // spinning.
      if (*running && ReportProgressToHost(1, nullptr, nullptr, 0, 0, 0) == kHubNoCallback) Sleep(10);
    }
  }
  if (ftp.FtpCloseConnection() != 0) ftp.FtpLocalClose();
}

// The open flag is cleared before anything is closed: CloseFtpSession dispatches window messages,
// and a handler that calls this again for the same connection then returns at once.
void CloseTransferConnection(bool http, bool* open, SOCKET* socket, const bool* running, HWND window) {
  if (!*open) return;
  *open = false;
  if (!http) {
    CloseFtpSession(running, window);
    return;
  }
  if (*socket != INVALID_SOCKET && Engine_Winsock().module) Engine_Winsock().closesocket(*socket);
  *socket = INVALID_SOCKET;
}
