// Mail through Simple MAPI. MAPI32.DLL comes from the system folder; it
// hands the message to the mail program registered under
// HKLM\Software\Clients\Mail.
#include "simple_mapi.h"

#include <mapi.h>

#include <string>
#include <vector>

namespace {

constexpr char kMailClients[] = "Software\\Clients\\Mail";

bool ReadString(HKEY root, const std::string& key, const char* value, std::string* out) {
  char buffer[MAX_PATH * 2] = "";
  DWORD size = sizeof buffer - 1, type = 0;
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  const LONG status = RegQueryValueExA(k, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(k);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  *out = buffer;
  return !out->empty();
}

// A mail program is registered for Simple MAPI and its library is there;
// without one the system's MAPI would answer with a box of its own, which
// an unattended run must never meet.
bool MailProgramRegistered() {
  std::string client, library;
  if (!ReadString(HKEY_LOCAL_MACHINE, kMailClients, nullptr, &client)) return false;
  if (!ReadString(HKEY_LOCAL_MACHINE, std::string(kMailClients) + "\\" + client, "DLLPath", &library)) return false;
  char expanded[MAX_PATH * 2] = "";
  ExpandEnvironmentStringsA(library.c_str(), expanded, sizeof expanded);
  return GetFileAttributesA(expanded) != INVALID_FILE_ATTRIBUTES;
}

std::string NameOf(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  return name;
}

}  // namespace

namespace vxui {

int send_simple_mapi(HWND progress, const char* address, int count, const char* const* files, bool interactive) {
  if (!address || !address[0] || count < 0) return -1;
  if (!MailProgramRegistered()) return -3;
  char system[MAX_PATH] = "";
  GetSystemDirectoryA(system, MAX_PATH);
  HMODULE mapi = LoadLibraryA((std::string(system) + "\\MAPI32.DLL").c_str());
  if (!mapi) return -3;
  auto send = reinterpret_cast<LPMAPISENDMAIL>(reinterpret_cast<void*>(GetProcAddress(mapi, "MAPISendMail")));
  if (!send) {
    FreeLibrary(mapi);
    return -3;
  }
  std::string to = std::string("SMTP:") + address;
  MapiRecipDesc recipient{};
  recipient.ulRecipClass = MAPI_TO;
  recipient.lpszName = const_cast<char*>(address);
  recipient.lpszAddress = to.data();
  std::vector<std::string> names;
  std::vector<MapiFileDesc> attachments(count);
  names.reserve(count);
  for (int i = 0; i < count; ++i) {
    names.push_back(NameOf(files[i]));
    attachments[i].nPosition = static_cast<ULONG>(-1);
    attachments[i].lpszPathName = const_cast<char*>(files[i]);
    attachments[i].lpszFileName = names.back().data();
  }
  std::string subject = count ? "Report: " + names.front() : std::string("Report");
  std::string note = "The report is attached.";
  MapiMessage message{};
  message.lpszSubject = subject.data();
  message.lpszNoteText = note.data();
  message.nRecipCount = 1;
  message.lpRecips = &recipient;
  message.nFileCount = static_cast<ULONG>(count);
  message.lpFiles = count ? attachments.data() : nullptr;
  const FLAGS flags = interactive ? MAPI_LOGON_UI | MAPI_DIALOG : 0;
  const ULONG status = send(0, reinterpret_cast<ULONG_PTR>(interactive ? progress : nullptr), &message, flags, 0);
  FreeLibrary(mapi);
  if (status == SUCCESS_SUCCESS) return 0;
  if (status == MAPI_E_USER_ABORT) return -2;
  if (status == MAPI_E_NOT_SUPPORTED) return -3;
  return -1;
}

}  // namespace vxui
