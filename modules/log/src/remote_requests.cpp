// Module function 25: the web-log module's keywords of the remote
// administration pages (profiles, options, report submission), and the
// "~user/number" question the host asks when a remote report is deleted.
//
// The host checks the session's rights before it offers a keyword and
// calls this function on its GUI thread, so the profile list and the
// schedule may be used as in any other module function.
#define _CRT_RAND_S
#include <stdlib.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "memorized_reports.h"
#include "report_run.h"
#include "module_state.h"
#include "profile_list.h"
#include "quillan.h"
#include "schedule_event.h"
#include "schedule_events.h"
#include "settings.h"
#include "vx_dates.h"
#include "vx_remote_request.h"
#include "vx_remote_status.h"

namespace vxlog {

namespace {

// Runs one handler per page keyword. The exported function at the end finds the keyword in a table
// and calls its handler, which reads and writes page variables through the request's ops. Profile
// handlers look up the live profile by asking the parent window, report through the request's
// result field and, after a change, post a refresh; option handlers only move settings between
// page and INI values. Submitting a report leaves a folder with a status file, a memorized report
// and a scheduled event, the last two joined by one tag that the exported function can later
// compare.
constexpr UINT kMsgProfileListRequest = 1457;
constexpr UINT kMsgListRefresh = 1458;
constexpr int kMaxServers = 32;

// Filled in by the parent window while it handles kMsgProfileListRequest. FindProfile zeroes it
// first, so an unanswered message reads as an empty list.
struct ProfileListAnswer {
  UINT32 count;
  PROFILE** profiles;
};

// Reads a page variable, at most 259 characters. The buffer starts zeroed, so if nothing is
// written to it the result is an empty string.
std::string Var(RemoteRequestVars* r, const char* name) {
  char text[260] = {};
  r->ops->GetStringVariable(r, name, text, sizeof text);
  return text;
}
// The pattern must hold exactly one %d: VarN(r, "LogURL%d", 2) reads the variable "LogURL2".
std::string VarN(RemoteRequestVars* r, const char* pattern, int i) {
  char name[40];
  snprintf(name, sizeof name, pattern, i);
  return Var(r, name);
}
void Set(RemoteRequestVars* r, const char* name, const std::string& value) {
  r->ops->SetStringVariable(r, name, value.c_str());
}
void SetN(RemoteRequestVars* r, const char* pattern, int i, const std::string& value) {
  char name[40];
  snprintf(name, sizeof name, pattern, i);
  Set(r, name, value);
}
// Reads a parameter of the query, not a page variable as Var does. SubmitReport takes its form
// fields this way.
std::string Form(RemoteRequestVars* r, const char* name) {
  char text[260] = {};
  r->ops->GetQueryParameter(r, name, text, sizeof text);
  return text;
}
// Sets result to 1 whatever it was before and cuts the message to the size of the request's
// buffer. The caller still has to return by itself.
void Fail(RemoteRequestVars* r, const char* message) {
  r->result = 1;
  lstrcpynA(r->error_message, message, sizeof r->error_message);
}
std::string Number(unsigned long n) { return std::to_string(n); }
// Any text at all counts as ticked, even "0". CheckedOn below is stricter: the value must begin
// with "on", in either case.
bool Checked(const std::string& value) { return !value.empty(); }
bool CheckedOn(const std::string& value) { return _strnicmp(value.c_str(), "on", 2) == 0; }

// A page value for one INI line or one field: no control characters.
std::string OneLine(const std::string& value) {
  std::string out;
  for (char c : value) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there, and
    // accented letters would be dropped along with the control characters.
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out;
}

// The panel's profile of the module whose path text is item.
PROFILE* FindProfile(const char* item, bool ignore_case) {
  ProfileListAnswer answer = {};
  if (!module().parent) return nullptr;
  // SendMessage returns only after the window has handled the message, so the answer can live on
  // this stack frame. The profiles found through it still belong to the panel and must not be
  // freed here.
  SendMessageA(module().parent, kMsgProfileListRequest, 0, reinterpret_cast<LPARAM>(&answer));
  for (UINT32 i = 0; i < answer.count && answer.profiles; ++i) {
    PROFILE* p = answer.profiles[i];
    // The list can hold empty slots and records of other kinds; a web-log record without its
    // AnalysisProfile is skipped too, so callers may use ProfileOf on the result without a check.
    if (!p || p->Kind != MK_WebLog || !ProfileOf(p)) continue;
    int differs = ignore_case ? lstrcmpiA(p->ModuleText2, item) : strcmp(p->ModuleText2, item);
    if (differs == 0) return p;
  }
  return nullptr;
}

void RefreshPanel() {
  // Posted, not sent: the handler goes on without waiting for the panel to redraw its list.
  if (module().parent) PostMessageA(module().parent, kMsgListRefresh, 0, 0);
}

// Page source types: 0 file, 1 HTTP, 2 FTP; server-list protocols: 0 file,
// 1 FTP, 2 HTTP.
const char* PageTypeOfProtocol(UINT32 protocol) {
  switch (protocol) {
    case 0: return "0";
    case 2: return "1";
    case 1: return "2";
    // With null, LoadProfile leaves LogURLType unset instead of naming a wrong type.
    default: return nullptr;
  }
}
// The reverse of PageTypeOfProtocol: the two lists swap 1 and 2, so page type 1 (HTTP) gives
// protocol 2. Any unknown type becomes 0, file.
UINT32 ProtocolOfPageType(int type) { return type == 1 ? 2 : type == 2 ? 1 : 0; }

// True when path names a place inside the program's Reports folder.
bool InsideReports(const std::string& path) {
  // An empty path is accepted here; ApplyPosted then leaves real-time reports switched off.
  if (path.empty()) return true;
  std::string root = module().program_folder + "Reports\\";
  char full[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  // GetFullPathNameA returns 0 on failure and the needed size when the buffer is too small. Two
  // dots in a row are refused anywhere, even inside a name such as "a..b".
  if (n == 0 || n >= sizeof full || path.find("..") != std::string::npos) return false;
  // The full path must be longer than the root, so the Reports folder itself does not pass, but a
  // file below it does. Case is ignored, as in Windows file names.
  return n > root.size() && _strnicmp(full, root.c_str(), root.size()) == 0;
}

// Here result 1 is an answer, not a failure: the profile has more than one server. An unknown
// profile gives 0 and leaves LogCluster unset.
size_t CheckCluster(RemoteRequestVars* r) {
  r->result = 0;
  PROFILE* p = FindProfile(r->item, true);
  if (!p) return 1;
  bool cluster = ServerList_Count(&ProfileOf(p)->Servers) > 1;
  Set(r, "LogCluster", cluster ? "on" : "off");
  if (cluster) r->result = 1;
  return 1;
}

// Leaves r->result alone; when the profile is not found, no variable is set. Row numbers start at
// 0 and match the names that ApplyPosted reads back.
size_t LoadProfile(RemoteRequestVars* r) {
  PROFILE* record = FindProfile(r->item, true);
  if (!record) return 1;
  const AnalysisProfile* p = ProfileOf(record);
  Set(r, "LogDesc", p->Description);
  if (const char* type = PageTypeOfProtocol(ServerList_GetProtocol(&p->Servers))) Set(r, "LogURLType", type);
  UINT32 count = ServerList_Count(&p->Servers);
  r->ops->SetIntVariable(r, "ServerCount", count);
  for (UINT32 i = 0; i < count; ++i) {
    const ServerInfo* server = ServerList_Get(&p->Servers, i);
    char text[1024] = {};
    ServerInfo_GetName(server, text);
    SetN(r, "ServerName%d", static_cast<int>(i), text);
    ServerInfo_GetPath(server, text);
    SetN(r, "LogURL%d", static_cast<int>(i), text);
    ServerInfo_GetUsername(server, text);
    SetN(r, "LogUser%d", static_cast<int>(i), text);
    // Stored passwords never go to a page.
    SetN(r, "LogPass%d", static_cast<int>(i), "");
  }
  static const struct {
    const char* prefix;
    const char* type;
  } kHomeTypes[] = {{"file:///", "0"}, {"http://", "1"}, {"ftp://", "2"}};
  for (const auto& home : kHomeTypes) {
    if (strncmp(p->HomePageBaseDir, home.prefix, strlen(home.prefix)) == 0) {
      Set(r, "HomeURLType", home.type);
      Set(r, "HomeURL", p->HomePageBaseDir + strlen(home.prefix));
      break;
    }
  }
  Set(r, "HomePageFileNames", p->HomePageDefaults);
  Set(r, "HomeUser", p->HomePageUsername);
  Set(r, "HomePass", "");
  Set(r, "LogDNS", Number(p->DNSLookup));
  if (p->BrisklaneFlag) Set(r, "LogDB", "on");
  if (p->RealtimeAnalysis) Set(r, "LogRT", "on");
  // The path and interval are sent only while real-time reports are on, so otherwise the page gets
  // no values for them.
  if (p->RealtimeReports) {
    Set(r, "LogRTReport", "on");
    Set(r, "LogRTSaveAs", p->ReportSaveToPath);
    Set(r, "LogRTEvery", Number(static_cast<unsigned long>(p->RealtimeReportInterval)));
    Set(r, "LogRTEveryScale", Number(p->RealtimeReportFrequency));
  }
  return 1;
}

// The posted settings into a profile; `old` (may be null) gives the
// passwords that an empty field keeps. False when a value is refused.
bool ApplyPosted(RemoteRequestVars* r, AnalysisProfile* p, const AnalysisProfile* old) {
  std::string save_as = OneLine(Var(r, "LogRTSaveAs"));
  // Checked before any field is written, so a refusal leaves p as the caller passed it.
  if (Checked(Var(r, "LogRTReport")) && !InsideReports(save_as)) {
    Fail(r, "The real-time report must be saved inside the program's Reports folder.");
    return false;
  }
  p->wRealtimeState = 0;
  lstrcpynA(p->Description, OneLine(Var(r, "LogDesc")).c_str(), sizeof p->Description);
  ServerList_SetProtocol(&p->Servers, ProtocolOfPageType(atoi(Var(r, "LogURLType").c_str())));
  // Old passwords by server name, for fields left empty.
  std::string kept[kMaxServers];
  if (old) {
    for (UINT32 i = 0; i < ServerList_Count(&old->Servers) && i < kMaxServers; ++i) {
      char text[1024] = {};
      ServerInfo_GetPassword(ServerList_Get(&old->Servers, i), text);
      kept[i] = text;
      // The local buffer held a password in plain text, so it is wiped before it goes out of
      // scope.
      SecureZeroMemory(text, sizeof text);
    }
  }
  while (ServerList_Count(&p->Servers) > 0) ServerList_Delete(&p->Servers, 0);
  // The server list was emptied above and is rebuilt from the page. Rows without a name or an
  // address are skipped and the rest close up: rows 0 and 2 become servers 0 and 1.
  for (int i = 0; i < kMaxServers; ++i) {
    std::string name = OneLine(VarN(r, "ServerName%d", i));
    std::string url = OneLine(VarN(r, "LogURL%d", i));
    if (name.empty() || url.empty()) continue;
    std::string password = VarN(r, "LogPass%d", i);
    if (password.empty()) password = kept[i];
    ServerList_AddServer(&p->Servers, name.c_str(), url.c_str(), OneLine(VarN(r, "LogUser%d", i)).c_str(),
                         password.c_str());
    SecureZeroMemory(password.data(), password.size());
  }
  std::string home = OneLine(Var(r, "HomeURL"));
  if (home.empty()) {
    p->HomePageBaseDir[0] = '\0';
  } else {
    int type = atoi(Var(r, "HomeURLType").c_str());
    const char* prefix = type == 1 ? "http://" : type == 2 ? "ftp://" : "file:///";
    if (home.find('/') == std::string::npos) home += "/";
    lstrcpynA(p->HomePageBaseDir, (prefix + home).c_str(), sizeof p->HomePageBaseDir);
  }
  lstrcpynA(p->HomePageDefaults, OneLine(Var(r, "HomePageFileNames")).c_str(), sizeof p->HomePageDefaults);
  lstrcpynA(p->HomePageUsername, OneLine(Var(r, "HomeUser")).c_str(), sizeof p->HomePageUsername);
  std::string home_password = Var(r, "HomePass");
  // An empty field keeps the password that p already holds, which SaveProfile copied in
  // beforehand. A new profile has nothing to keep, so there the empty value is written.
  if (!home_password.empty() || !old) {
    lstrcpynA(p->HomePagePassword, home_password.c_str(), sizeof p->HomePagePassword);
  }
  p->DNSLookup = static_cast<BYTE>(atoi(Var(r, "LogDNS").c_str()));
  p->BrisklaneFlag = 0;
  p->RealtimeAnalysis = 0;
  p->RealtimeReports = 0;
  if (Checked(Var(r, "LogDB"))) p->BrisklaneFlag = 1;
  // The three switches build on each other: real-time analysis needs the database flag, and
  // real-time reports need real-time analysis. A box ticked without the one before it is stored as
  // off.
  if (Checked(Var(r, "LogRT")) && p->BrisklaneFlag) p->RealtimeAnalysis = 1;
  if (Checked(Var(r, "LogRTReport")) && p->RealtimeAnalysis) {
    lstrcpynA(p->ReportSaveToPath, save_as.c_str(), sizeof p->ReportSaveToPath);
    // Without a path there is nowhere to save, so the report stays off even when its box is
    // ticked.
    p->RealtimeReports = save_as.empty() ? 0 : 1;
    p->RealtimeReportInterval = atoi(Var(r, "LogRTEvery").c_str());
    p->RealtimeReportFrequency = static_cast<WORD>(atoi(Var(r, "LogRTEveryScale").c_str()));
  }
  return true;
}

size_t SaveProfile(RemoteRequestVars* r) {
  // Failure is the starting value, so each early return below reports it without further code.
  // AddProfile and DeleteProfile do the same.
  r->result = 1;
  PROFILE* record = FindProfile(r->item, true);
  if (!record) return 1;
  AnalysisProfile* p = ProfileOf(record);
  std::unique_ptr<AnalysisProfile, void(WINAPI*)(AnalysisProfile*)> copy(AnalysisProfile_New(), AnalysisProfile_Free);
  if (!copy) return 1;
  // The page is applied to a copy, and the live profile is overwritten only once ApplyPosted has
  // accepted everything. A refused page therefore leaves the live profile unchanged.
  AnalysisProfile_CopyNonRuntime(copy.get(), p);
  if (!ApplyPosted(r, copy.get(), p)) return 1;
  RIR_UpdateCyberEntry(copy.get());
  AnalysisProfile_CopyNonRuntime(p, copy.get());
  RefreshPanel();
  r->result = 0;
  return 1;
}

size_t AddProfile(RemoteRequestVars* r) {
  r->result = 1;
  std::unique_ptr<AnalysisProfile, void(WINAPI*)(AnalysisProfile*)> p(AnalysisProfile_New(), AnalysisProfile_Free);
  // With no old profile, empty password fields stay empty. The object is freed on return, so the
  // panel's list must not be expected to hold this pointer.
  if (!p || !ApplyPosted(r, p.get(), nullptr)) return 1;
  RIR_CreateCyberEntry(p.get());
  RefreshPanel();
  r->result = 0;
  return 1;
}

size_t DeleteProfile(RemoteRequestVars* r) {
  r->result = 1;
  PROFILE* record = FindProfile(r->item, true);
  if (!record) return 1;
  AnalysisProfile* p = ProfileOf(record);
  // Done first, while p still describes the profile; RIR_DeleteSet follows with the file name
  // built from its name and extension.
  if (p->BrisklaneFlag || p->RealtimeAnalysis) RIR_DeleteRealtimeDatabase(p);
  std::string file = std::string(p->szFileName) + "." + p->szFileExt;
  RIR_DeleteSet(p, file.c_str(), 1, nullptr);
  RefreshPanel();
  r->result = 0;
  return 1;
}

// A plain file name (a template): anything else is refused.
bool PlainFileName(const std::string& name) {
  // An empty name passes, and SubmitReport then stores an empty report style.
  return name.find_first_of("\\/:*?\"<>|") == std::string::npos && name.find("..") == std::string::npos;
}

// Checks the request first, then creates the report's folder and status file, then the memorized
// report, and last the scheduled event that uses them. The report itself is not made here; it is
// left to the scheduled run.
size_t SubmitReport(RemoteRequestVars* r) {
  const RemoteServerSettings* settings = r->settings;
  if (!settings || !settings->web_allow_report) {
    Fail(r, "Report Disable");
    return 1;
  }
  // The path text must match with case here, unlike in the other handlers.
  PROFILE* record = FindProfile(r->item, false);
  if (!record) {
    Fail(r, "Profile Not Found");
    return 1;
  }
  const AnalysisProfile* profile = ProfileOf(record);
  const std::string users = settings->users_root;
  const std::string user = r->user_name;
  // The user name becomes a folder name, so an empty one, one with a separator or wildcard, or one
  // that starts with a dot is refused. "a.b" passes, ".a" does not.
  if (user.empty() || user.find_first_of("\\/:.") == 0 || user.find_first_of("\\/:*?\"<>|") != std::string::npos) {
    Fail(r, "Profile Not Found");
    return 1;
  }
  const std::string folder = users + "\\" + user;
  int count = 0;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*.*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // Each submitted report has its own subfolder, so the folders are the user's report count.
      // The dot test leaves out "." and "..". If the user has no folder yet, the search fails and
      // the count stays 0.
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && found.cFileName[0] != '.') ++count;
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  // Stands until Fail sets 1 or the last lines set 0.
  r->result = 2;
  bool administrator = r->session && r->session->administrator;
  // A limit of 0 or less means no limit, and administrators are exempt. With a limit of 5, the
  // request that finds five folders is refused.
  if (!administrator && settings->web_no_reports > 0 && count >= settings->web_no_reports) {
    Fail(r, "Server Limit Exceeded");
    return 1;
  }
  unsigned id = 0;
  std::string report;
  for (int tries = 0; tries < 1000; ++tries) {
    unsigned value = 0;
    rand_s(&value);
    // Gives a number from 0 to 99999999. The loop stops at the first one whose folder does not
    // exist yet, so an earlier report is not overwritten.
    id = value % 100000000u;
    report = folder + "\\" + std::to_string(id);
    if (GetFileAttributesA(report.c_str()) == INVALID_FILE_ATTRIBUTES) break;
  }
  std::string format = OneLine(Form(r, "Format"));
  int kind = atoi(format.c_str());
  static const char* const kExtensions[] = {"htm", "doc", "xls", "cvs", "txt"};
  // An empty format reads as 0. Numbers outside the table fall back to "htm", while 1 gives
  // "rep.doc". The same path goes into the status file, the memorized report and the event, so the
  // three must stay equal.
  const std::string output = report + "\\rep." + ((kind >= 0 && kind <= 4) ? kExtensions[kind] : "htm");

  auto status = std::make_unique<RemoteReportStatusFile>();
  // The structure is written to disk as raw bytes, so fields not set below must be zero.
  std::memset(status.get(), 0, sizeof *status);
  SYSTEMTIME now;
  GetLocalTime(&now);
  snprintf(status->Description, sizeof status->Description, "%s [%s %u/%u/%u %02u:%02u:%02u]\r\n",
           profile->Description, user.c_str(), now.wMonth, now.wDay, now.wYear, now.wHour, now.wMinute, now.wSecond);
  status->Kind = 'R';
  status->Status = VX_REMOTE_STATUS_SUBMITTED;
  status->ReportNumber = id;
  // The conversion does not shift time zones: Submitted holds local time in FILETIME form, and a
  // reader should not convert it from UTC.
  SystemTimeToFileTime(&now, &status->Submitted);
  lstrcpynA(status->Format, format.c_str(), sizeof status->Format);
  lstrcpynA(status->EMail, OneLine(Form(r, "EMail")).c_str(), sizeof status->EMail);
  lstrcpynA(status->OutputPath, output.c_str(), sizeof status->OutputPath);
  lstrcpynA(status->UserName, user.c_str(), sizeof status->UserName);
  // The password field stays zero: no password is kept in the file.
  CreateDirectoryA(users.c_str(), nullptr);
  // CreateDirectoryA makes only the last folder of a path, so the levels are created from the top
  // down. A level that already exists just makes its call fail, which does no harm.
  CreateDirectoryA(folder.c_str(), nullptr);
  CreateDirectoryA(report.c_str(), nullptr);
  HANDLE file = CreateFileA((report + "\\" VX_REMOTE_STATUS_FILE_NAME).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  // A short write counts as failure too; the status file must hold the whole structure.
  bool ok = file != INVALID_HANDLE_VALUE && WriteFile(file, status.get(), sizeof *status, &written, nullptr) &&
            written == sizeof *status;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!ok) {
    Fail(r, "The report's status file cannot be written.");
    return 1;
  }

  char tag[64];
  // For example "~ann/123". It becomes the name of both the memorized report and the event's
  // Memorized field, and EndOneShotEvent uses it to find and delete the memorized report after the
  // run.
  snprintf(tag, sizeof tag, "~%s/%u", user.c_str(), id);
  auto memorized = std::make_unique<MemorizedReportSettings>();
  std::memset(memorized.get(), 0, sizeof *memorized);
  // REMOTE.MSS supplies the settings that the request does not carry; the lines below replace
  // those that belong to this user, profile and output file.
  ReadMemorizedReport((module().program_folder + "VXM_LOG\\DATFILES\\REMOTE.MSS").c_str(), "", "", "", nullptr,
                      memorized.get());
  lstrcpynA(memorized->Description, tag, sizeof memorized->Description);
  memorized->Server[0] = '\0';
  lstrcpynA(memorized->SetName, profile->szFileName, sizeof memorized->SetName);
  lstrcpynA(memorized->SetExtension, profile->szFileExt, sizeof memorized->SetExtension);
  GetReportLanguage(memorized->ReportLanguage);
  std::string style = OneLine(Form(r, "Template"));
  lstrcpynA(memorized->ReportStyle, PlainFileName(style) ? style.c_str() : "", sizeof memorized->ReportStyle);
  lstrcpynA(memorized->SaveReportAs, ("file:///" + output).c_str(), sizeof memorized->SaveReportAs);
  // The output is a local file, so any login from the template is cleared.
  memorized->SaveToUserName[0] = memorized->SaveToPassword[0] = '\0';
  memorized->OrderBy = 0;
  memorized->ReportRange = static_cast<uint16_t>(atoi(Form(r, "Range").c_str()));
  vxh::FormatDateTimeUTC(memorized->StartTime, memorized->StartDate, profile->tLogStart);
  vxh::FormatDateTimeUTC(memorized->StopTime, memorized->StopDate, profile->tLogEnd);
  WriteMemorizedReport(MakeNewMemorizedFileName(kMemorizedSummary).c_str(), *memorized);

  // Both blocks come from calloc because they outlive this function and are released with free.
  // The zeroed memory also covers the fields not set below.
  auto* event = static_cast<LogScheduleEvent*>(calloc(1, sizeof(LogScheduleEvent)));
  auto* host = event ? static_cast<SCHEDULE_EVENT*>(calloc(1, sizeof(SCHEDULE_EVENT))) : nullptr;
  if (!host) {
    // host is null if either allocation failed; free accepts a null event.
    free(event);
    return 0;
  }
  event->ActivityType = kActivitySummary;
  lstrcpynA(event->SetName, profile->szFileName, sizeof event->SetName);
  lstrcpynA(event->SetExtension, profile->szFileExt, sizeof event->SetExtension);
  lstrcpynA(event->SetDescription, profile->Description, sizeof event->SetDescription);
  event->Version = kEventVersion;
  // Due two seconds from now.
  event->Time = static_cast<int32_t>(time(nullptr) + 2);
  event->Active = 1;
  // This mark, together with the tag, is what VXM_OnRemoteRequest tests to recognise the event.
  event->Remote = kRemoteRequest;
  lstrcpynA(event->SaveAsFilename, output.c_str(), sizeof event->SaveAsFilename);
  lstrcpynA(event->Memorized, tag, sizeof event->Memorized);
  FillScheduleEvent(event, FindHostProfile(ProfileOf(record)), 0, host);
  auto add = host_callback<CB_HostAddScheduledEvent>();
  // On MR_Done both blocks are left to the host and the schedule and must not be freed here. On
  // any other answer, or with no callback, they are still ours.
  if (!add || add(host) != MR_Done) {
    free(host);
    free(event);
    Fail(r, "The report could not be scheduled.");
    return 1;
  }
  r->result = 0;
  return 1;
}

// Reads the module's own settings, BaseText the base program's. The two Save calls must be paired
// the same way, or a saved value would not be read back.
std::string ModuleText(const char* section, const char* key, const char* fallback) {
  char text[260] = {};
  GetModuleProfileString(section, key, fallback, text, sizeof text);
  return text;
}
std::string BaseText(const char* section, const char* key, const char* fallback) {
  char text[260] = {};
  GetBaseProfileString(section, key, fallback, text, sizeof text);
  return text;
}

size_t LoadOptGeneral(RemoteRequestVars* r) {
  // Stored values are in entries and seconds, the page shows thousands and minutes: 50000 becomes
  // 50, and 1800 becomes 30. A missing line reads as 0.
  r->ops->SetIntVariable(r, "DNSCacheSize", atoi(ModuleText("Defaults", "DNSCacheEntries", "").c_str()) / 1000);
  r->ops->SetIntVariable(r, "LogRefreshRate", atoi(BaseText("Defaults", "ListRefreshRate", "").c_str()) / 60);
  r->ops->SetIntVariable(r, "UserSessionTimeout", atoi(ModuleText("Defaults", "CachedTime", "").c_str()) / 60);
  // The setting is stored as its opposite: NoHTMLTitles "1" shows the title page as "0".
  Set(r, "HTMLTitlePage", ModuleText("Defaults", "NoHTMLTitles", "0")[0] == '1' ? "0" : "1");
  Set(r, "GifImage", ModuleText("Report", "Graph Type", "0"));
  return 1;
}

size_t SaveOptGeneral(RemoteRequestVars* r) {
  int dns = r->ops->GetIntVariable(r, "DNSCacheSize");
  // Values out of range are replaced by a default, not moved to the nearest limit: 300 is stored
  // as 50, that is 50000 entries.
  if (dns < 1 || dns > 250) dns = 50;
  WriteModuleProfileString("Defaults", "DNSCacheEntries", Number(static_cast<unsigned long>(dns) * 1000).c_str());
  long refresh = static_cast<long>(r->ops->GetIntVariable(r, "LogRefreshRate")) * 60;
  // Converted to seconds before the check: 1 to 60 minutes are kept, anything else becomes one
  // minute.
  if (refresh < 60 || refresh > 3600) refresh = 60;
  WriteBaseProfileString("Defaults", "ListRefreshRate", Number(static_cast<unsigned long>(refresh)).c_str());
  long timeout = static_cast<long>(r->ops->GetIntVariable(r, "UserSessionTimeout")) * 60;
  // From one minute to 24 hours is kept; anything else becomes 30 minutes.
  if (timeout < 60 || timeout > 86400) timeout = 1800;
  WriteModuleProfileString("Defaults", "CachedTime", Number(static_cast<unsigned long>(timeout)).c_str());
  WriteModuleProfileString("Defaults", "NoHTMLTitles", Checked(Var(r, "HTMLTitlePage")) ? "0" : "1");
  WriteModuleProfileString("Report", "Graph Type",
                           Number(static_cast<UINT32>(r->ops->GetIntVariable(r, "GifImage"))).c_str());
  return 1;
}

size_t LoadOptMicrosoft(RemoteRequestVars* r) {
  Set(r, "MSAuthor", ModuleText("Main", "Author", ""));
  Set(r, "MSCompany", ModuleText("Main", "Company", ""));
  // The fallback "1" makes this option and the two below count as on until a value has been saved.
  Set(r, "MSGlossary", ModuleText("Defaults", "Glossary", "1"));
  Set(r, "MSGraph", ModuleText("Defaults", "Descriptions", "1"));
  Set(r, "MSExcelGraph", ModuleText("Defaults", "ExcelGraphs", "1"));
  return 1;
}

size_t SaveOptMicrosoft(RemoteRequestVars* r) {
  WriteModuleProfileString("Main", "Author", OneLine(Var(r, "MSAuthor")).c_str());
  WriteModuleProfileString("Main", "Company", OneLine(Var(r, "MSCompany")).c_str());
  // A variable that is absent reads as empty and stores "0", so a page that leaves this box out
  // switches the option off.
  WriteModuleProfileString("Defaults", "Glossary", CheckedOn(Var(r, "MSGlossary")) ? "1" : "0");
  WriteModuleProfileString("Defaults", "Descriptions", CheckedOn(Var(r, "MSGraph")) ? "1" : "0");
  WriteModuleProfileString("Defaults", "ExcelGraphs", CheckedOn(Var(r, "MSExcelGraph")) ? "1" : "0");
  return 1;
}

size_t LoadOptCookie(RemoteRequestVars* r) {
  Set(r, "CookieEnable", ModuleText("Cookie", "Enable", "1"));
  Set(r, "CookieValidate", ModuleText("Cookie", "Validate", "0"));
  return 1;
}

size_t SaveOptCookie(RemoteRequestVars* r) {
  WriteModuleProfileString("Cookie", "Enable", CheckedOn(Var(r, "CookieEnable")) ? "1" : "0");
  WriteModuleProfileString("Cookie", "Validate", CheckedOn(Var(r, "CookieValidate")) ? "1" : "0");
  return 1;
}

size_t LoadOptLogCache(RemoteRequestVars* r) {
  std::string mode = ModuleText("Defaults", "FTPDownload", "Always");
  // "Once" is 1 and "Detect" is 2; "Always" and any unknown word show as 0. SaveOptLogCache must
  // keep the same numbers.
  Set(r, "LogCache", lstrcmpiA(mode.c_str(), "Once") == 0 ? "1" : lstrcmpiA(mode.c_str(), "Detect") == 0 ? "2" : "0");
  return 1;
}

size_t SaveOptLogCache(RemoteRequestVars* r) {
  std::string value = Var(r, "LogCache");
  // Only the first character counts. For an empty value it is the terminating zero, which gives
  // "Always".
  WriteModuleProfileString("Defaults", "FTPDownload", value[0] == '1' ? "Once" : value[0] == '2' ? "Detect" : "Always");
  return 1;
}

// run returns 0 when the keyword should count as not handled, and anything else when it was.
// Success or failure of the work itself goes into r->result.
struct Keyword {
  const char* text;
  size_t (*run)(RemoteRequestVars*);
};
// Keywords are matched as prefixes of the text. The closing percent sign keeps one from matching
// the start of another, so the order of the rows does not matter.
const Keyword kKeywords[] = {
    {"%logcheckclusterprofile%", CheckCluster}, {"%LoadLogProfile%", LoadProfile},
    {"%SaveLogProfile%", SaveProfile},          {"%AddLogProfile%", AddProfile},
    {"%DeleteLogProfile%", DeleteProfile},      {"%SubmitLogReport%", SubmitReport},
    {"%LoadLogOptGeneral%", LoadOptGeneral},    {"%SaveLogOptGeneral%", SaveOptGeneral},
    {"%LoadLogOptMicrosoft%", LoadOptMicrosoft}, {"%SaveLogOptMicrosoft%", SaveOptMicrosoft},
    {"%LoadLogOptCookie%", LoadOptCookie},      {"%SaveLogOptCookie%", SaveOptCookie},
    {"%LoadLogOptLogCache%", LoadOptLogCache},  {"%SaveLogOptLogCache%", SaveOptLogCache},
};

}  // namespace

}  // namespace vxlog

using namespace vxlog;

// The first character of text decides what request points to: after "~" it is a LogScheduleEvent,
// otherwise a RemoteRequestVars. The answer differs too: 1 or 0 for the event question, and for a
// keyword its length, so "%LoadLogOptCookie%" gives 18.
extern "C" INT_PTR WINAPI VXM_OnRemoteRequest(const char* text, INT_PTR request) {
  if (!text || !request) return 0;
  if (text[0] == '~') {
    // The host asks whether this scheduled event is the report's.
    const LogScheduleEvent* event = reinterpret_cast<const LogScheduleEvent*>(request);
    // One byte longer than the field, so the text ends in a zero even if the field is full.
    char memorized[sizeof event->Memorized + 1] = {};
    memcpy(memorized, event->Memorized, sizeof event->Memorized);
    return event->Remote == kRemoteRequest && lstrcmpiA(memorized, text) == 0 ? 1 : 0;
  }
  auto* r = reinterpret_cast<RemoteRequestVars*>(request);
  if (!r->ops) return 0;
  for (const Keyword& k : kKeywords) {
    size_t n = strlen(k.text);
    // Only the keyword's own length is compared, without case, so text may run on after it.
    if (_strnicmp(text, k.text, n) != 0) continue;
    size_t used = k.run(r);
    return used ? static_cast<INT_PTR>(n) : 0;
  }
  return 0;
}
