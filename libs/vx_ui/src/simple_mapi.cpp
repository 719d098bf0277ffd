// Mail through Simple MAPI. MAPI32.DLL comes from the system folder; it
// hands the message to the mail program registered under
// HKLM\Software\Clients\Mail.
#include "simple_mapi.h"

#include <mapi.h>

#include <string>
#include <vector>

namespace {

// Sends mail by binding the functions of the system's MAPI32.DLL at run time and unloading the
// library before returning. send_simple_mapi and send_simple_mapi_body first require a registered
// mail program; they return 0 on success, -3 when MAPI cannot be used and -1 for other failures.
// send_mapi_message instead runs initialize, logon, send, logoff and uninitialize in that order
// and reports the first step that failed. A MapiMessage only points at its strings and arrays, so
// these must stay in place until the send call returns.
constexpr char kMailClients[] = "Software\\Clients\\Mail";

bool ReadString(HKEY root, const std::string& key, const char* value, std::string* out) {
  char buffer[MAX_PATH * 2] = "";
  // The last byte is held back and the buffer starts zeroed, because a registry string may be
  // stored without its terminator.
  DWORD size = sizeof buffer - 1, type = 0;
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  const LONG status = RegQueryValueExA(k, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(k);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  *out = buffer;
  // An empty value counts as missing, so callers never build a key or a path from it.
  return !out->empty();
}

// A mail program is registered for Simple MAPI and its library is there;
// without one the system's MAPI would answer with a box of its own, which
// an unattended run must never meet.
bool MailProgramRegistered() {
  std::string client, library;
  // The null value name reads the key's default value, which names the chosen mail client; that
  // name is then the subkey holding DLLPath.
  if (!ReadString(HKEY_LOCAL_MACHINE, kMailClients, nullptr, &client)) return false;
  if (!ReadString(HKEY_LOCAL_MACHINE, std::string(kMailClients) + "\\" + client, "DLLPath", &library)) return false;
  char expanded[MAX_PATH * 2] = "";
  // DLLPath may contain variables such as %ProgramFiles%, which must be expanded before the file
  // can be looked for.
  ExpandEnvironmentStringsA(library.c_str(), expanded, sizeof expanded);
  return GetFileAttributesA(expanded) != INVALID_FILE_ATTRIBUTES;
}

std::string NameOf(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  return name;
}

HMODULE LoadSystemMapi() {
  char system[MAX_PATH] = "";
  GetSystemDirectoryA(system, MAX_PATH);
  // The full path keeps the DLL search order from picking up a file of the same name elsewhere.
  return LoadLibraryA((std::string(system) + "\\MAPI32.DLL").c_str());
}

template <typename Fn>
Fn Bind(HMODULE mapi, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(mapi, name)));
}

}  // namespace

namespace vxui {

// Mails the files as attachments to one address; files must hold count paths. Besides the shared
// codes it returns -2 when the user closes the mail dialog. A negative count is turned away first,
// since it would become a huge vector size.
int send_simple_mapi(HWND progress, const char* address, int count, const char* const* files, bool interactive) {
  if (!address || !address[0] || count < 0) return -1;
  if (!MailProgramRegistered()) return -3;
  HMODULE mapi = LoadSystemMapi();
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
  // The attachments point into these strings, so the vector must not grow in the loop: a
  // reallocation would move short strings and leave the earlier lpszFileName pointers dangling.
  names.reserve(count);
  for (int i = 0; i < count; ++i) {
    names.push_back(NameOf(files[i]));
    // In MAPI a position of -1 means that the attachment has no place within the note text.
    attachments[i].nPosition = static_cast<ULONG>(-1);
    attachments[i].lpszPathName = const_cast<char*>(files[i]);
    attachments[i].lpszFileName = names.back().data();
  }
  // With "C:\out\a.htm" as the first file the subject is "Report: a.htm"; front() is only reached
  // when count is not zero.
  std::string subject = count ? "Report: " + names.front() : std::string("Report");
  std::string note = "The report is attached.";
  MapiMessage message{};
  message.lpszSubject = subject.data();
  message.lpszNoteText = note.data();
  message.nRecipCount = 1;
  message.lpRecips = &recipient;
  message.nFileCount = static_cast<ULONG>(count);
  message.lpFiles = count ? attachments.data() : nullptr;
  // Without interactive no flag is set and no parent window is passed, so MAPI is not asked to
  // show a logon or message dialog.
  const FLAGS flags = interactive ? MAPI_LOGON_UI | MAPI_DIALOG : 0;
  const ULONG status = send(0, reinterpret_cast<ULONG_PTR>(interactive ? progress : nullptr), &message, flags, 0);
  FreeLibrary(mapi);
  if (status == SUCCESS_SUCCESS) return 0;
  if (status == MAPI_E_USER_ABORT) return -2;
  if (status == MAPI_E_NOT_SUPPORTED) return -3;
  return -1;
}

// Sends a plain text message with no attachment and no dialog flags. Null subject or body becomes
// an empty text, and a user abort has no code of its own but falls under -1.
int send_simple_mapi_body(const char* address, const char* subject, const char* body) {
  if (!address || !address[0]) return -1;
  if (!MailProgramRegistered()) return -3;
  HMODULE mapi = LoadSystemMapi();
  if (!mapi) return -3;
  auto send = Bind<LPMAPISENDMAIL>(mapi, "MAPISendMail");
  if (!send) {
    FreeLibrary(mapi);
    return -3;
  }
  std::string to = std::string("SMTP:") + address, name = address, title = subject ? subject : "",
              note = body ? body : "";
  MapiRecipDesc recipient{};
  recipient.ulRecipClass = MAPI_TO;
  recipient.lpszName = name.data();
  recipient.lpszAddress = to.data();
  MapiMessage message{};
  message.lpszSubject = title.data();
  message.lpszNoteText = note.data();
  message.nRecipCount = 1;
  message.lpRecips = &recipient;
  const ULONG status = send(0, 0, &message, 0, 0);
  FreeLibrary(mapi);
  if (status == SUCCESS_SUCCESS) return 0;
  if (status == MAPI_E_NOT_SUPPORTED) return -3;
  return -1;
}

// Returns 0 or the failed step: 1 for the library or one of its functions, 2 for initialize, 3 for
// logon, 4 for send and 5 for logoff. Null texts are taken as empty, and the address is passed on
// as given, without the "SMTP:" prefix the other senders add.
int send_mapi_message(HWND owner, const char* subject, const char* address, const char* name, const char* note,
                      const char* attachment) {
  using Initialize = HRESULT(WINAPI*)(LPVOID);
  using Uninitialize = void(WINAPI*)();
  HMODULE mapi = LoadSystemMapi();
  if (!mapi) return 1;
  auto initialize = Bind<Initialize>(mapi, "MAPIInitialize");
  auto uninitialize = Bind<Uninitialize>(mapi, "MAPIUninitialize");
  auto logon = Bind<LPMAPILOGON>(mapi, "MAPILogon");
  auto send = Bind<LPMAPISENDMAIL>(mapi, "MAPISendMail");
  auto logoff = Bind<LPMAPILOGOFF>(mapi, "MAPILogoff");
  int failed = 0;
  // All five functions are checked before the first call, so the sequence never starts without the
  // means to finish it.
  if (!initialize || !uninitialize || !logon || !send || !logoff) failed = 1;
  if (!failed && FAILED(initialize(nullptr))) failed = 2;
  if (!failed) {
    LHANDLE session = 0;
    const ULONG_PTR ui = reinterpret_cast<ULONG_PTR>(owner);
    if (logon(ui, nullptr, nullptr, MAPI_LOGON_UI | MAPI_NEW_SESSION, 0, &session) != SUCCESS_SUCCESS) {
      failed = 3;
    } else {
      std::string text = note ? note : "";
      // The first 0xFF byte in the note marks the attachment's place: in "See \xFF" it is index 4,
      // which becomes nPosition.
      const size_t mark = text.find('\xFF');
      MapiRecipDesc recipient{};
      recipient.ulRecipClass = MAPI_TO;
      recipient.lpszName = const_cast<char*>(name ? name : "");
      recipient.lpszAddress = const_cast<char*>(address ? address : "");
      std::string path = attachment ? attachment : "", file = NameOf(path.c_str());
      MapiFileDesc file_desc{};
      file_desc.nPosition = mark == std::string::npos ? 0xFFFF : static_cast<ULONG>(mark);
      file_desc.lpszPathName = path.data();
      file_desc.lpszFileName = file.data();
      std::string title = subject ? subject : "";
      MapiMessage message{};
      message.lpszSubject = title.data();
      message.lpszNoteText = text.data();
      message.nRecipCount = 1;
      message.lpRecips = &recipient;
      message.nFileCount = path.empty() ? 0 : 1;
      message.lpFiles = path.empty() ? nullptr : &file_desc;
      if (send(0, 0, &message, MAPI_DIALOG, 0) != SUCCESS_SUCCESS) failed = 4;
      // Logoff runs even after a failed send, but its own failure is reported only if the send
      // succeeded, so 4 is not overwritten by 5.
      if (logoff(session, ui, 0, 0) != SUCCESS_SUCCESS && !failed) failed = 5;
    }
    // Reached only after a successful initialize, also when the logon failed, so the two calls
    // stay paired; it must come before FreeLibrary, which unloads its code.
    uninitialize();
  }
  FreeLibrary(mapi);
  return failed;
}

}  // namespace vxui
