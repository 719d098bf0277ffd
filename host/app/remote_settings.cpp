/*
 * Moves three groups of settings between the INI file and the variables of a page.
 * RunSettingsKeyword picks the group and direction from the word. Loading turns INI texts into
 * what the page's fields show, with fallbacks for missing keys; saving turns the fields back into
 * INI texts, each cleaned on its way to the file. Nothing is cached here, so each load reads the
 * file again.
 */
#include "remote_settings.h"

#include <windows.h>

#include <cstdlib>

#include "remote_text.h"
#include "vx_mail_password.h"
#include "vx_ui.h"

namespace vxh::remote {

namespace {

// These stand in only when the INI has no such key, but a page saved unchanged then writes them to
// the file.
constexpr char kDefaultMailServer[] = "mail";
constexpr char kDefaultSender[] = "vexlane@example.com";

// Values longer than 259 characters are cut to the buffer.
std::string Read(const std::string& ini, const char* section, const char* key, const char* fallback) {
  char value[260];
  GetPrivateProfileStringA(section, key, fallback, value, sizeof value, ini.c_str());
  return value;
}

// A page value as one INI value: one line, bounded.
std::string Clean(std::string value) {
  // Dropping control characters keeps a value on its own INI line: a line break inside it would
  // otherwise begin another key. Bytes from 0x80 up stay, hence the unsigned comparison.
  std::string out;
  for (char c : value) {
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out.substr(0, 199);
}

bool Write(const std::string& ini, const char* section, const char* key, const std::string& value) {
  return WritePrivateProfileStringA(section, key, Clean(value).c_str(), ini.c_str()) != FALSE;
}

// "on" is what a browser sends for a ticked box that has no value of its own. Empty text counts as
// off.
bool BeginsOn(const std::string& value) { return StartsWithNoCase(value, "on"); }

int Absolute(int n) { return n < 0 ? -n : n; }

// The sign holds the switch and the size holds the number, so a number survives being switched
// off: "-25" shows 25 with the box clear. The fallback "Always" reads as 0, which gives the
// defaults 10 and 7, switched off.
void LoadRemote(Request& r, const std::string& ini) {
  int reports = std::atoi(Read(ini, "Defaults", "WebNoReports", "Always").c_str());
  int days = std::atoi(Read(ini, "Defaults", "WebNoDays", "Always").c_str());
  r.SetVariable("RemoteReport", reports > 0 ? "1" : "0");
  r.SetVariable("RemoteNo", std::to_string(reports == 0 ? 10 : Absolute(reports)));
  r.SetVariable("RemoteDelete", days > 0 ? "1" : "0");
  r.SetVariable("RemoteDays", std::to_string(days == 0 ? 7 : Absolute(days)));
  r.SetVariable("RemoteLogging", Read(ini, "Defaults", "WebLogging", "Always"));
  r.SetVariable("RemoteAllow", Read(ini, "Defaults", "WebAllowReport", "Always"));
}

bool SaveRemote(Request& r, const std::string& ini) {
  // The remainder keeps the number within six digits, so changing its sign cannot overflow;
  // 1000005 becomes 5.
  int no = Absolute(std::atoi(r.Variable("RemoteNo").c_str()) % 1000000);
  int days = Absolute(std::atoi(r.Variable("RemoteDays").c_str()) % 1000000);
  if (no == 0) no = 10;
  if (days == 0) days = 7;
  // Only an empty variable means off, and the number is then stored negative for LoadRemote; any
  // text, even "0", counts as on.
  if (r.Variable("RemoteReport").empty()) no = -no;
  if (r.Variable("RemoteDelete").empty()) days = -days;
  bool ok = Write(ini, "Defaults", "WebNoReports", std::to_string(no));
  // The write stands before "&& ok" so that it still runs after an earlier one failed; the result
  // is true only when all succeeded.
  ok = Write(ini, "Defaults", "WebNoDays", std::to_string(days)) && ok;
  ok = Write(ini, "Defaults", "WebLogging", BeginsOn(r.Variable("RemoteLogging")) ? "1" : "0") && ok;
  ok = Write(ini, "Defaults", "WebAllowReport", BeginsOn(r.Variable("RemoteAllow")) ? "1" : "0") && ok;
  return ok;
}

void LoadEMail(Request& r, const std::string& ini) {
  std::string type = Read(ini, "eMail", "eMailType", "SMTP");
  // Only the first letter counts: M in either case means MAPI, anything else SMTP. SaveEMail
  // writes the full word back.
  r.SetVariable("MailType", (!type.empty() && (type[0] == 'M' || type[0] == 'm')) ? "1" : "0");
  r.SetVariable("MailServer", Read(ini, "eMail", "SMTPServer", kDefaultMailServer));
  r.SetVariable("MailFrom", Read(ini, "eMail", "From", kDefaultSender));
  r.SetVariable("MailReply", Read(ini, "eMail", "ReplyTo", kDefaultSender));
  r.SetVariable("MailProfile", Read(ini, "eMail", "MAPIProfile", ""));
  r.SetVariable("MailPassword", "");
  r.SetVariable("MailSubject", Read(ini, "eMail", "Subject", "Vexlanes Reports"));
}

bool SaveEMail(Request& r, const std::string& ini) {
  bool ok = Write(ini, "eMail", "eMailType", StartsWithNoCase(r.Variable("MailType"), "1") ? "MAPI" : "SMTP");
  ok = Write(ini, "eMail", "SMTPServer", r.Variable("MailServer")) && ok;
  ok = Write(ini, "eMail", "From", r.Variable("MailFrom")) && ok;
  ok = Write(ini, "eMail", "ReplyTo", r.Variable("MailReply")) && ok;
  ok = Write(ini, "eMail", "MAPIProfile", r.Variable("MailProfile")) && ok;
  ok = Write(ini, "eMail", "Subject", r.Variable("MailSubject")) && ok;
  // Cleaned before the test, so a field holding nothing but control characters counts as empty and
  // leaves the stored password alone.
  std::string password = Clean(r.Variable("MailPassword"));
  if (!password.empty()) ok = Write(ini, "eMail", "MAPIPassword", scramble_mail_password(password)) && ok;
  return ok;
}

// Gives "user:password" in plain text. A stored value that does not decrypt is returned as it
// stands.
std::string StoredProxyAuth(const std::string& ini) {
  std::string stored = Read(ini, "Defaults", "HTTPProxyAuth", "");
  char plain[VXUI_PASSWORD_LEN] = {};
  if (stored.empty() || !VXUI_DecryptPassword(stored.c_str(), plain, sizeof plain)) return stored;
  return plain;
}

void LoadProxy(Request& r, const std::string& ini) {
  std::string enable = Read(ini, "Defaults", "ProxyEnable", "0");
  r.SetVariable("HTTPProxy", (!enable.empty() && (enable[0] == 't' || enable[0] == 'T' || enable[0] == '1')) ? "1"
                                                                                                            : "0");
  std::string proxy = Read(ini, "Defaults", "HTTPProxy", "");
  // Splits at the first colon: "proxy:8080" gives "proxy" and "8080". Without a colon the whole
  // text is the address and the port shows 80, or nothing when there is no proxy at all.
  size_t colon = proxy.find(':');
  r.SetVariable("HTTPProxyAddr", proxy.substr(0, colon));
  r.SetVariable("HTTPProxyPort", colon != std::string::npos ? proxy.substr(colon + 1) : (proxy.empty() ? "" : "80"));
  std::string auth = StoredProxyAuth(ini);
  // Only the part before the colon goes to the page.
  r.SetVariable("HTTPProxyUsername", auth.substr(0, auth.find(':')));
  r.SetVariable("HTTPProxyPassword", "");
}

bool SaveProxy(Request& r, const std::string& ini) {
  bool ok = Write(ini, "Defaults", "ProxyEnable", BeginsOn(r.Variable("HTTPProxy")) ? "1" : "0");
  std::string address = r.Variable("HTTPProxyAddr");
  ok = Write(ini, "Defaults", "HTTPProxy", address.empty() ? "" : address + ":" + r.Variable("HTTPProxyPort")) && ok;
  std::string user = Clean(r.Variable("HTTPProxyUsername"));
  std::string password = Clean(r.Variable("HTTPProxyPassword"));
  // The user name and password share one INI value, so keeping the password means reading it back
  // out of the old value. All after the first colon is taken: "ann:p:q" gives "p:q".
  if (password.empty()) {
    std::string old = StoredProxyAuth(ini);
    size_t colon = old.find(':');
    if (colon != std::string::npos) password = old.substr(colon + 1);
  }
  // Without a user name nothing is kept, not even an old password, and the empty value below
  // clears the key.
  std::string auth = user.empty() ? "" : (password.empty() ? user : user + ":" + password);
  char stored[VXUI_PASSWORD_LEN] = {};
  // On this return the old HTTPProxyAuth stays, while the proxy's switch and address may already
  // have been written.
  if (!auth.empty() && !VXUI_EncryptPassword(auth.c_str(), stored, sizeof stored)) return false;
  return Write(ini, "Defaults", "HTTPProxyAuth", stored) && ok;
}

}  // namespace

// Loads answer true whatever the file holds, because missing keys take fallbacks; saves answer
// whether every write succeeded. The percent signs are part of the word.
bool RunSettingsKeyword(const std::string& word, Request& request, const std::string& ini) {
  if (ini.empty()) return false;
  if (EqualsNoCase(word, "%loadOptRemote%")) {
    LoadRemote(request, ini);
    return true;
  }
  if (EqualsNoCase(word, "%saveOptRemote%")) return SaveRemote(request, ini);
  if (EqualsNoCase(word, "%LoadOptEMail%")) {
    LoadEMail(request, ini);
    return true;
  }
  if (EqualsNoCase(word, "%SaveOptEMail%")) return SaveEMail(request, ini);
  if (EqualsNoCase(word, "%LoadOptProxy%")) {
    LoadProxy(request, ini);
    return true;
  }
  if (EqualsNoCase(word, "%SaveOptProxy%")) return SaveProxy(request, ini);
  return false;
}

}  // namespace vxh::remote
