/*
 * Answers the host's requests to load or save a page of options. VXM_OnRemoteRequest finds the
 * keyword that the text starts with, checks that the session is an administrator's and runs the
 * function beside it in the table. A load function reads INI settings and sets them as request
 * variables in the form's units; its save counterpart reads the variables, brings them back to the
 * stored units and writes them. The two must change together, or a page would save something other
 * than it showed. Refusals travel back in the request record.
 */
#include "options_bridge.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "quillan_ini.h"
#include "vx_remote_request.h"

namespace vxprox {
namespace {

constexpr DWORD kValueSize = 100;
constexpr char kNotAdministrator[] = "Only an administrator may see or change these settings.";
constexpr char kControlCharacters[] = "A setting may not contain control characters.";

std::string Var(RemoteRequestVars* r, const char* name) {
  char text[kValueSize + 1] = {};
  r->ops->GetStringVariable(r, name, text, sizeof text);
  return text;
}
// Text that does not start with a number gives 0, which the lower limits in SaveGeneral turn into
// the default.
unsigned long VarNumber(RemoteRequestVars* r, const char* name) { return strtoul(Var(r, name).c_str(), nullptr, 10); }
void Set(RemoteRequestVars* r, const char* name, const std::string& value) {
  r->ops->SetStringVariable(r, name, value.c_str());
}
// Only the first two letters count, in either case. An empty value is off.
bool On(const std::string& value) { return _strnicmp(value.c_str(), "on", 2) == 0; }
const char* Flag(bool on) { return on ? "1" : "0"; }
std::string Number(unsigned long n) {
  char text[16];
  snprintf(text, sizeof text, "%lu", n);
  return text;
}

std::string ModuleText(const char* section, const char* key, const char* fallback) {
  char text[kValueSize] = {};
  GetModuleProfileString(section, key, fallback, text, sizeof text);
  return text;
}
std::string BaseText(const char* section, const char* key, const char* fallback) {
  char text[kValueSize] = {};
  GetBaseProfileString(section, key, fallback, text, sizeof text);
  return text;
}
void WriteModule(const char* section, const char* key, const std::string& value) {
  WriteModuleProfileString(section, key, value.c_str());
}

// A value that comes back from the form and is written as text: a CR or LF
// in it would start another INI line, so control characters refuse the save.
bool PlainText(const std::string& value) {
  // The cast matters where char is signed: accented letters would be negative there, compare as
  // below 0x20 and be refused.
  for (char c : value)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

void Refuse(RemoteRequestVars* r, const char* why) {
  r->result = 1;
  lstrcpynA(r->error_message, why, sizeof r->error_message);
}

// A value out of range is replaced, not moved to the nearest limit: 300 within 1 to 250 with 50 as
// the last argument gives 50.
unsigned long Within(unsigned long value, unsigned long low, unsigned long high, unsigned long otherwise) {
  return value < low || value > high ? otherwise : value;
}

// The form shows thousands of cache entries and minutes, while the INI holds single entries and
// seconds: 50000 shows as 50, and 1800 as 30. Division drops the remainder.
void LoadGeneral(RemoteRequestVars* r) {
  Set(r, "DNSCacheSize", Number(strtoul(ModuleText("Defaults", "DNSCacheEntries", "50").c_str(), nullptr, 10) / 1000));
  Set(r, "LogRefreshRate", Number(strtoul(BaseText("Defaults", "ListRefreshRate", "").c_str(), nullptr, 10) / 60));
  Set(r, "UserSessionTimeout", Number(strtoul(ModuleText("Defaults", "CachedTime", "").c_str(), nullptr, 10) / 60));
  // The key says that titles are off while the form asks whether they are on, so the value is
  // turned round here and again in SaveGeneral.
  Set(r, "HTMLTitlePage", ModuleText("Defaults", "NoHTMLTitles", "1")[0] == '1' ? "0" : "1");
  Set(r, "GifImage", ModuleText("Report", "Graph Type", "0"));
}

void SaveGeneral(RemoteRequestVars* r) {
  // The cache size is checked in thousands and then multiplied, whereas the two times below are
  // multiplied first and checked in seconds: 30 minutes become 1800, and 0 minutes fall back to
  // 1800.
  WriteModule("Defaults", "DNSCacheEntries", Number(Within(VarNumber(r, "DNSCacheSize"), 1, 250, 50) * 1000));
  WriteBaseProfileString("Defaults", "ListRefreshRate",
                         Number(Within(VarNumber(r, "LogRefreshRate") * 60, 60, 3600, 60)).c_str());
  WriteModule("Defaults", "CachedTime", Number(Within(VarNumber(r, "UserSessionTimeout") * 60, 60, 86400, 1800)));
  WriteModule("Defaults", "NoHTMLTitles", On(Var(r, "HTMLTitlePage")) ? "0" : "1");
  // Passing through a number means that only digits reach the INI, whatever the form sent.
  WriteModule("Report", "Graph Type", Number(VarNumber(r, "GifImage")));
}

void LoadMicrosoft(RemoteRequestVars* r) {
  Set(r, "MSAuthor", ModuleText("Main", "Author", ""));
  Set(r, "MSCompany", ModuleText("Main", "Company", ""));
  Set(r, "MSGlossary", ModuleText("Defaults", "Glossary", "1"));
  Set(r, "MSGraph", ModuleText("Defaults", "Descriptions", "1"));
  Set(r, "MSExcelGraph", ModuleText("Defaults", "ExcelGraphs", "1"));
}

void SaveMicrosoft(RemoteRequestVars* r) {
  const std::string author = Var(r, "MSAuthor"), company = Var(r, "MSCompany");
  // Both texts are checked before the first write, so a refused save leaves all five settings
  // unchanged.
  if (!PlainText(author) || !PlainText(company)) return Refuse(r, kControlCharacters);
  WriteModule("Main", "Author", author);
  WriteModule("Main", "Company", company);
  WriteModule("Defaults", "Glossary", Flag(On(Var(r, "MSGlossary"))));
  WriteModule("Defaults", "Descriptions", Flag(On(Var(r, "MSGraph"))));
  WriteModule("Defaults", "ExcelGraphs", Flag(On(Var(r, "MSExcelGraph"))));
}

// The engine's defaults: cookies on and validated.
void LoadCookie(RemoteRequestVars* r) {
  Set(r, "CookieEnable", ModuleText("Cookie", "Enable", "1"));
  Set(r, "CookieValidate", ModuleText("Cookie", "Validate", "1"));
}

void SaveCookie(RemoteRequestVars* r) {
  WriteModule("Cookie", "Enable", Flag(On(Var(r, "CookieEnable"))));
  WriteModule("Cookie", "Validate", Flag(On(Var(r, "CookieValidate"))));
}

// "Detect" is the engine's default, and the page's.
void LoadLogCache(RemoteRequestVars* r) {
  const std::string mode = ModuleText("Defaults", "FTPDownload", "Detect");
  // A stored mode other than the two named shows as "0", the choice that SaveLogCache writes as
  // "Always".
  Set(r, "LogCache", _stricmp(mode.c_str(), "Once") == 0 ? "1" : _stricmp(mode.c_str(), "Detect") == 0 ? "2" : "0");
}

void SaveLogCache(RemoteRequestVars* r) {
  const std::string value = Var(r, "LogCache");
  // An empty value is fine here: its first character reads as a null, which selects "Always".
  WriteModule("Defaults", "FTPDownload", value[0] == '1' ? "Once" : value[0] == '2' ? "Detect" : "Always");
}

// Lets a keyword be recognised and answered without setting a variable or writing a setting.
void Nothing(RemoteRequestVars*) {}

struct Keyword {
  const char* text;
  void (*answer)(RemoteRequestVars*);
};
// Each keyword ends in "%", so none is the beginning of another and their order does not matter.
const Keyword kKeywords[] = {
    {"%loadOptGeneral%", LoadGeneral},     {"%saveOptGeneral%", SaveGeneral},
    {"%loadOptMicrosoft%", LoadMicrosoft}, {"%saveOptMicrosoft%", SaveMicrosoft},
    {"%loadOptCookie%", LoadCookie},       {"%saveOptCookie%", SaveCookie},
    {"%loadOptLogCache%", LoadLogCache},   {"%saveOptLogCache%", SaveLogCache},
    {"%loadOptRealTime%", Nothing},        {"%saveOptRealTime%", Nothing},
};

}  // namespace
}  // namespace vxprox

extern "C" INT_PTR WINAPI VXM_OnRemoteRequest(const char* text, INT_PTR request) {
  // 0 tells the caller that the text was not one of these keywords.
  if (!text || text[0] == '~' || !request) return 0;
  auto* r = reinterpret_cast<RemoteRequestVars*>(request);
  for (const vxprox::Keyword& k : vxprox::kKeywords) {
    const size_t length = strlen(k.text);
    if (_strnicmp(text, k.text, length) != 0) continue;
    // Settings are the administrator's, to see as to change.
    if (!r->session || !r->session->administrator) vxprox::Refuse(r, vxprox::kNotAdministrator);
    else k.answer(r);
    // The keyword's length is returned for a refused request as well, since the keyword was
    // recognised; the refusal itself is in the record's result and message.
    return static_cast<INT_PTR>(length);
  }
  return 0;
}
