// Uploading report files over FTP through our FTP library, loaded by its
// full path from this library's folder and bound by name.
#include <cstdlib>
#include <cstring>
#include <string>

#include "ftp4w32.h"
#include "vx_ui.h"
#include "vx_win_barrier.h"
#include "vx_win_handle.h"

namespace {

// Uploads a list of local files in one FTP session and reports progress to a window.
// VXUI_FTPSendFiles splits the destination, loads the FTP library, binds its functions into an
// FtpApi, logs in, changes folder and sends the files in turn. The first step that fails stops the
// sending, but the connection is still closed and the library released. The function pointers are
// valid only while the library stays loaded.
struct FtpApi {
  decltype(&FtpInit) Init;
  decltype(&FtpRelease) Release;
  decltype(&FtpSetDefaultPort) SetDefaultPort;
  decltype(&FtpSetDefaultTimeOut) SetDefaultTimeOut;
  decltype(&FtpSetPassiveMode) SetPassiveMode;
  decltype(&FtpSetSynchronousMode) SetSynchronousMode;
  decltype(&FtpLogin) Login;
  decltype(&FtpCWD) CWD;
  decltype(&FtpSendFile) SendFile;
  decltype(&FtpCloseConnection) CloseConnection;
  decltype(&FtpLocalClose) LocalClose;
};

template <typename F>
bool Bind(HMODULE lib, F* slot, const char* name) {
  *slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
  return *slot != nullptr;
}

bool BindApi(HMODULE lib, FtpApi* api) {
  // The chain stops at the first name not found, so one absent function rejects the whole library
  // and a null pointer is not called later.
  return Bind(lib, &api->Init, "FtpInit") && Bind(lib, &api->Release, "FtpRelease") &&
         Bind(lib, &api->SetDefaultPort, "FtpSetDefaultPort") &&
         Bind(lib, &api->SetDefaultTimeOut, "FtpSetDefaultTimeOut") &&
         Bind(lib, &api->SetPassiveMode, "FtpSetPassiveMode") &&
         Bind(lib, &api->SetSynchronousMode, "FtpSetSynchronousMode") && Bind(lib, &api->Login, "FtpLogin") &&
         Bind(lib, &api->CWD, "FtpCWD") && Bind(lib, &api->SendFile, "FtpSendFile") &&
         Bind(lib, &api->CloseConnection, "FtpCloseConnection") && Bind(lib, &api->LocalClose, "FtpLocalClose");
}

// A blocked server must not hold a report run for ever.
constexpr int kTimeoutSeconds = 30;

std::string NameOf(const std::string& path) {
  // The colon counts as a separator too, so "C:report.txt" gives "report.txt".
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

void Progress(HWND window, UINT msg, WPARAM value) {
  // Posting does not wait for the window, so a busy progress window cannot hold up the transfer.
  if (window && IsWindow(window)) PostMessageA(window, msg, value, 0);
}

}  // namespace

extern "C" {

BOOL WINAPI VXUI_FTPSendFiles(HWND progress, const char* destination, int count, const char* const* files,
                              const char* user, const char* password) try {
  if (!destination || !files || count <= 0) return FALSE;
  std::string dest = destination;
  // The destination is host[:port]/folder/name without a scheme. No slash at all leaves the rest
  // empty, so the files go to the login folder under their own names.
  size_t slash = dest.find('/');
  std::string host = dest.substr(0, slash);
  std::string rest = slash == std::string::npos ? "" : dest.substr(slash + 1);
  int port = 21;
  if (size_t colon = host.find(':'); colon != std::string::npos) {
    port = atoi(host.c_str() + colon + 1);
    host.resize(colon);
  }
  if (host.empty() || port <= 0 || port > 65535) return FALSE;
  // What follows the last slash is a file name: "a/b/r.txt" gives folder "a/b" and name "r.txt",
  // while "out/" gives folder "out" and no name. A lone "out" is therefore a name, not a folder.
  size_t last = rest.rfind('/');
  std::string folder = last == std::string::npos ? "" : rest.substr(0, last);
  std::string first_name = last == std::string::npos ? rest : rest.substr(last + 1);

  char library[VXUI_PATH_LEN];
  VXUI_GetLocalDirectory(VXUI_GetBitmapInstance(), library);
  VXUI_ConstructFullFilename(library, "FTP4W32.DLL", library);
  // With a full path, the altered search makes Windows look for the library's own dependencies in
  // its folder rather than the program's.
  vxw::Library lib(LoadLibraryExA(library, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  FtpApi api = {};
  if (!lib || !BindApi(lib.get(), &api) || api.Init(nullptr) != FTP4W_OK) return FALSE;
  api.SetDefaultTimeOut(kTimeoutSeconds);
  api.SetSynchronousMode();
  api.SetPassiveMode(TRUE);
  // Login takes no port, so it has to be set as the default beforehand.
  api.SetDefaultPort(port);
  bool ok = api.Login(host.c_str(), user ? user : "", password ? password : "", nullptr, 0) == FTP4W_OK;
  if (ok && !folder.empty()) ok = api.CWD(folder.c_str()) == FTP4W_OK;
  Progress(progress, VXUI_PROGRESS_SETRANGE, static_cast<WPARAM>(count));
  for (int i = 0; ok && i < count; ++i) {
    if (!files[i]) {
      ok = false;
      break;
    }
    // The first file takes the destination's name; the others keep theirs.
    std::string remote = i == 0 && !first_name.empty() ? first_name : NameOf(files[i]);
    // A failure ends the loop, and files already sent stay on the server.
    ok = api.SendFile(files[i], remote.c_str(), 'I', 0, nullptr, 0) == FTP4W_OK;
    Progress(progress, VXUI_PROGRESS_SETPOS, static_cast<WPARAM>(i + 1));
    VXUI_MyPeekMessage();
  }
  // This point is reached after a failed login or transfer too. If the orderly close does not
  // succeed, the local side is closed by itself, and Release then pairs with Init.
  if (api.CloseConnection() != FTP4W_OK) api.LocalClose();
  api.Release();
  return ok;
} VXW_BARRIER(FALSE)

}  // extern "C"
