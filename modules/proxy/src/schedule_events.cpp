/*
 * Keeps the module's scheduled events in one list, read from the event files once and handed to
 * the host one per call. The list owns the events, and a host record reaches its event through the
 * address in ModuleKey, so removing an event leaves that key pointing at nothing. Starting an
 * event runs a copy of it through Create Report; a remote request is then removed together with
 * its files. Update events for real-time reports are offered from the profiles, not from the
 * files. The list and its cursors have no lock, so calls must come from one thread.
 */
#include "schedule_events.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "create_report.h"
#include "language.h"
#include "memorized_reports.h"
#include "module_files.h"
#include "module_state.h"
#include "profile_list.h"
#include "prox_ids.h"
#include "remote_status.h"
#include "report_loop.h"
#include "report_run.h"
#include "vx_ui.h"

namespace vxprox {
namespace {

// Events are held by pointer because the vector may move its elements as it grows, while host
// records keep the events' addresses. Each cursor is the index of the next item to look at in the
// running enumeration.
struct EventList {
  bool loaded = false;
  std::vector<std::unique_ptr<ProxScheduleEvent>> events;
  size_t cursor = 0;
  size_t profile_cursor = 0;  // the real-time update events follow the stored ones
};
EventList g_list;

// A missing key gives an empty string; a value that is too long is cut to size - 1 characters and
// still terminated.
void ReadText(const char* file, const char* key, char* out, DWORD size) {
  GetPrivateProfileStringA("Main", key, "", out, size, file);
}

void LoadEvents() {
  if (g_list.loaded) return;
  // Set before the work is done, so the files are read once and not again until
  // ProxEventList_FreeAll resets the list.
  g_list.loaded = true;
  // Runs before the folder is listed, so that the files it makes are picked up by the loop below.
  ProxConvertOldScheduleList();
  const vxlog::ModuleIdentity& id = vxlog::identity();
  for (const std::string& file : vxlog::ListScheduleFiles(vxlog::module().datfiles, id.event_pattern)) {
    auto event = std::make_unique<ProxScheduleEvent>();
    // A file the reader refuses is left out of the list but stays on disk.
    if (ProxReadScheduleEvent(file.c_str(), event.get())) g_list.events.push_back(std::move(event));
  }
}

// An event knows its profile by name and extension only, compared without regard to case. The
// first match is taken; null means the profile is not loaded.
ProxyProfile* OwnerOf(const ProxScheduleEvent& e) {
  for (ProxyProfile* p : profiles())
    if (lstrcmpiA(p->name, e.SetName) == 0 && lstrcmpiA(p->extension, e.SetExtension) == 0) return p;
  return nullptr;
}

void Log(const std::string& line) { vxlog::WriteSchedulerLog(line); }

// An event's file may be removed only when it is a plain name directly in
// the module's data folder: the path came from a file another program could
// have written.
bool IsOwnEventFile(const char* path) {
  const std::string& folder = vxlog::module().datfiles;
  const size_t length = strlen(path);
  // The folder is a plain prefix that ends in a separator. With the folder "C:\d\", "C:\d\a.x"
  // leaves "a.x" and is accepted, while "C:\d\s\a.x" leaves "s\a.x" and is refused below. An empty
  // path is refused here for its length.
  if (folder.empty() || length <= folder.size() || _strnicmp(path, folder.c_str(), folder.size()) != 0) return false;
  const std::string name(path + folder.size());
  return name.find_first_of("\\/:") == std::string::npos && name != "." && name != "..";
}

// A remote request runs once: its memorized report (named "~user/number"
// by the web server), its event file and its place in the list go with
// the run.
void EndOneShotEvent(ProxScheduleEvent* stored, const ProxScheduleEvent& event) {
  // A memorized report without the leading "~" is left in place.
  if (event.Memorized[0] == '~') {
    char name[sizeof event.Memorized];
    lstrcpynA(name, event.Memorized, sizeof name);
    std::string path;
    if (vxlog::FindMemorizedReport(vxlog::kMemorizedSummary, event.Server, name, nullptr, &path, false))
      DeleteFileA(path.c_str());
  }
  if (IsOwnEventFile(event.EventFile)) DeleteFileA(event.EventFile);
  // This destroys *stored; event is the caller's own copy and remains readable.
  ProxEventList_Remove(stored);
}

}  // namespace

ProxScheduleEvent* ProxEventList_Add(const ProxScheduleEvent& event) {
  // The files are read before the event is added. If the first read came later, it would also find
  // the new event's own file and list the event twice.
  LoadEvents();
  auto copy = std::unique_ptr<ProxScheduleEvent>(new (std::nothrow) ProxScheduleEvent(event));
  if (!copy) return nullptr;
  g_list.events.push_back(std::move(copy));
  // The list keeps ownership; the pointer is good until the event is removed or the list is freed.
  return g_list.events.back().get();
}

// Finds the event by address without reading through the pointer, so null or an event already gone
// just gives false.
bool ProxEventList_Remove(const ProxScheduleEvent* e) {
  auto at = std::find_if(g_list.events.begin(), g_list.events.end(), [&](const auto& p) { return p.get() == e; });
  if (at == g_list.events.end()) return false;
  // Removing an event before the cursor shifts the later ones down. With the cursor at 3 and index
  // 1 removed, the next event moves from 3 to 2; without this step the enumeration would skip it.
  if (static_cast<size_t>(at - g_list.events.begin()) < g_list.cursor) --g_list.cursor;
  g_list.events.erase(at);
  return true;
}

// Resets the loaded flag and both cursors too, so the next LoadEvents reads the files again.
// ModuleKey values handed out before must not be followed after this.
void ProxEventList_FreeAll() { g_list = EventList(); }

// Looks for the event in the profile's kept host record, then by name in the list, and makes one
// only when both fail. Its schedule fields are then set from the profile, whatever the event held
// before.
SCHEDULE_EVENT* ProxMakeRealtimeUpdateEvent(ProxyProfile* profile, PROFILE* owner) {
  // The event files are not read here: a profile saved before the first
  // enumeration leaves them to it. The profile keeps its host event for its life: the host's schedule and
  // the module's list then hold one event per profile, however often the
  // profile is saved or the schedule read again.
  auto* host = reinterpret_cast<SCHEDULE_EVENT*>(profile->moduleValue);
  ProxScheduleEvent* e = nullptr;
  if (host) {
    // The key may belong to an event removed since, so it is compared with the listed addresses
    // and not followed.
    auto* kept = reinterpret_cast<ProxScheduleEvent*>(host->ModuleKey);
    for (const auto& listed : g_list.events)
      if (listed.get() == kept) e = kept;
  }
  // Else the listed one of its name with Remote 2.
  for (size_t i = 0; !e && i < g_list.events.size(); ++i) {
    ProxScheduleEvent* listed = g_list.events[i].get();
    if (listed->Remote == kProxRealtimeUpdate && lstrcmpiA(listed->SetName, profile->name) == 0 &&
        lstrcmpiA(listed->SetExtension, profile->extension) == 0)
      e = listed;
  }
  if (!e) {
    auto made = std::unique_ptr<ProxScheduleEvent>(new (std::nothrow) ProxScheduleEvent());
    if (!made) return nullptr;
    made->Remote = kProxRealtimeUpdate;
    e = made.get();
    g_list.events.push_back(std::move(made));
  }
  lstrcpynA(e->SetName, profile->name, sizeof e->SetName);
  lstrcpynA(e->SetExtension, profile->extension, sizeof e->SetExtension);
  lstrcpynA(e->SetDescription, profile->Description, sizeof e->SetDescription);
  e->RepeatIncrement = static_cast<uint16_t>(profile->RealtimeReportInterval);
  e->RepeatType = profile->RealtimeReportFrequency;
  // The next run is set to now on each call, replacing the time a listed event had.
  e->Time = static_cast<int32_t>(time(nullptr));
  e->Active = 1;
  e->Version = 256;
  lstrcpynA(e->SaveAs, profile->ReportSaveToPath, sizeof e->SaveAs);
  e->Memorized[0] = e->Server[0] = '\0';
  if (!host) {
    host = static_cast<SCHEDULE_EVENT*>(calloc(1, sizeof(SCHEDULE_EVENT)));
    // The event stays in the list without a host record; the next call finds it there by name.
    if (!host) return nullptr;
    profile->moduleValue = reinterpret_cast<DWORD_PTR>(host);
  }
  if (!owner) owner = vxlog::FindHostProfile(profile);
  ProxFillScheduleEvent(e, owner, host);
  host->Realtime = 1;
  return host;
}

// Reads the files instead of the list, so it neither needs a loaded list nor disturbs a running
// enumeration. The answer holds one description per matching event, so a profile with two such
// events appears twice.
std::vector<std::string> ProxSchedulesUsingMemorized(const char* name) {
  std::vector<std::string> users;
  if (!name || !name[0]) return users;
  for (const std::string& file : vxlog::ListScheduleFiles(vxlog::module().datfiles, vxlog::identity().event_pattern)) {
    ProxScheduleEvent e;
    if (!ProxReadScheduleEvent(file.c_str(), &e)) continue;
    // The reader fills in the password in clear text, and nothing here needs it.
    SecureZeroMemory(e.SaveAsPassword, sizeof e.SaveAsPassword);
    if (e.Remote == kProxOrdinaryEvent && lstrcmpiA(e.Memorized, name) == 0) users.push_back(e.SetDescription);
  }
  return users;
}

// Stores the address of *e in the host record, so e must be the listed event and not a local copy.
// Fields not set here, such as Realtime, keep their values.
void ProxFillScheduleEvent(ProxScheduleEvent* e, PROFILE* owner, SCHEDULE_EVENT* host) {
  host->Profile = owner;
  lstrcpynA(reinterpret_cast<char*>(host->ModulePart), e->EventFile, sizeof host->ModulePart);
  host->NextRun = e->Time;
  // An increment of 0 gives unit 5 whatever RepeatType holds. An increment of 2 with RepeatType 1
  // gives Unit 1 and Count 2.
  host->Unit = e->RepeatIncrement ? e->RepeatType : 5;
  host->Count = e->RepeatIncrement;
  host->Active = e->Active;
  host->DeleteAfterRun = e->Remote == kProxRemoteRequest;
  host->RunNow = e->Immediate;
  host->ModuleKey = reinterpret_cast<INT_PTR>(e);
}

bool ProxReadScheduleEvent(const char* file, ProxScheduleEvent* e) {
  memset(e, 0, sizeof *e);
  // The default 65535 marks a missing Version, which is also what a missing file gives. *e is then
  // zeroed apart from Version.
  e->Version = static_cast<uint16_t>(GetPrivateProfileIntA("Main", "Version", 65535, file));
  if (e->Version == 65535) return false;
  lstrcpynA(e->EventFile, file, sizeof e->EventFile);
  e->Immediate = static_cast<uint16_t>(GetPrivateProfileIntA("Main", "Immediate", 0, file));
  e->Active = static_cast<uint16_t>(GetPrivateProfileIntA("Main", "Active", 0, file));
  e->Time = static_cast<int32_t>(GetPrivateProfileIntA("Main", "Time", 0, file));
  e->RepeatIncrement = static_cast<uint16_t>(GetPrivateProfileIntA("Main", "RepeatIncrement", 0, file));
  e->RepeatType = static_cast<uint16_t>(GetPrivateProfileIntA("Main", "RepeatType", 0, file));
  e->Remote = static_cast<uint8_t>(GetPrivateProfileIntA("Main", "Remote", 0, file));
  ReadText(file, "Memorized", e->Memorized, sizeof e->Memorized);
  ReadText(file, "Server", e->Server, sizeof e->Server);
  ReadText(file, "SetName", e->SetName, sizeof e->SetName);
  ReadText(file, "SetExtension", e->SetExtension, sizeof e->SetExtension);
  ReadText(file, "SetDescription", e->SetDescription, sizeof e->SetDescription);
  ReadText(file, "SaveAs", e->SaveAs, sizeof e->SaveAs);
  ReadText(file, "SaveAsUsername", e->SaveAsUsername, sizeof e->SaveAsUsername);
  // The password is kept in vx_ui's password form; a value not in that
  // form is taken as the clear text it was once written as.
  char stored[200] = "";
  ReadText(file, "SaveAsPassword", stored, sizeof stored);
  char clear[200] = "";
  if (stored[0] && !VXUI_DecryptPassword(stored, clear, sizeof clear)) lstrcpynA(clear, stored, sizeof clear);
  lstrcpynA(e->SaveAsPassword, clear, sizeof e->SaveAsPassword);
  // From here the clear password is only in *e. A caller that does not keep the event wipes it
  // there, as ProxSchedulesUsingMemorized does.
  SecureZeroMemory(clear, sizeof clear);
  SecureZeroMemory(stored, sizeof stored);
  return true;
}

// Keeps writing after a key has failed and gathers the outcome in ok, so false can mean a file
// that is partly written.
bool ProxWriteScheduleEvent(const char* file, const ProxScheduleEvent& e) {
  bool ok = true;
  auto number = [&](const char* key, unsigned long value) {
    char text[16];
    snprintf(text, sizeof text, "%lu", value);
    ok &= WritePrivateProfileStringA("Main", key, text, file) != FALSE;
  };
  auto text = [&](const char* key, const char* value) {
    ok &= WritePrivateProfileStringA("Main", key, value, file) != FALSE;
  };
  number("Version", e.Version);
  number("Immediate", e.Immediate);
  number("Active", e.Active);
  // A negative time is written as its unsigned 32-bit value: -1 becomes 4294967295, ten digits,
  // which fits the 16-byte text.
  number("Time", static_cast<unsigned long>(static_cast<uint32_t>(e.Time)));
  number("RepeatIncrement", e.RepeatIncrement);
  number("RepeatType", e.RepeatType);
  text("Memorized", e.Memorized);
  text("Server", e.Server);
  text("SetName", e.SetName);
  text("SetExtension", e.SetExtension);
  text("SetDescription", e.SetDescription);
  number("Remote", e.Remote);
  text("SaveAs", e.SaveAs);
  text("SaveAsUsername", e.SaveAsUsername);
  char stored[VXUI_PASSWORD_LEN] = "";
  if (e.SaveAsPassword[0]) ok &= VXUI_EncryptPassword(e.SaveAsPassword, stored, sizeof stored) != FALSE;
  text("SaveAsPassword", stored);
  SecureZeroMemory(stored, sizeof stored);
  return ok;
}

// Splits the old list into one event file per section: two bracketed headers give two files. Lines
// before the first header are dropped, since no output file is open yet.
void ProxConvertOldScheduleList() {
  const std::string old_list = vxlog::GetLocalSubPath() + "prxsched.dat";
  if (GetFileAttributesA(old_list.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  CopyFileA(old_list.c_str(), (old_list + ".bak").c_str(), FALSE);
  FILE* in = fopen(old_list.c_str(), "r");
  if (!in) return;
  const std::string& folder = vxlog::module().datfiles;
  const vxlog::ModuleIdentity& id = vxlog::identity();
  CreateDirectoryA(folder.c_str(), nullptr);
  FILE* out = nullptr;
  bool complete = true;
  char line[2001];
  while (fgets(line, sizeof line, in)) {
    if (line[0] == '[') {
      // The result of fclose counts because buffered text may reach the disk only here, and a full
      // disk would show up only now.
      if (out && fclose(out) != 0) complete = false;
      // Each section takes the first free number: an event file already
      // there is another event and keeps it.
      const std::string name = vxlog::MakeNewModuleFileName(folder, id.event_prefix, id.event_extension);
      out = fopen(name.c_str(), "w");
      if (!out) {
        complete = false;
        break;
      }
      // The old section name is replaced because ProxReadScheduleEvent looks under "Main" only.
      fprintf(out, "[%s]\n", "Main");
    } else if (out) {
      fputs(line, out);
    }
  }
  // The last section has no header after it to close its file.
  if (out && fclose(out) != 0) complete = false;
  // Windows would refuse to delete the list while this handle is open.
  fclose(in);
  // The old list goes only once every section has its file.
  if (complete) DeleteFileA(old_list.c_str());
}

}  // namespace vxprox

using namespace vxprox;

// Hands out one event per call, stored ones first and then those of profiles with real-time
// reports. The host has to call until MR_EndOfList, which rewinds both cursors for the next pass.
extern "C" INT_PTR WINAPI LogFindScheduleEvent(HWND, SCHEDULE_EVENT*, SCHEDULE_EVENT** out) {
  *out = nullptr;
  LoadEvents();
  while (g_list.cursor < g_list.events.size()) {
    // The cursor moves on before the checks, so an event that is skipped or fails does not come up
    // again in this pass.
    ProxScheduleEvent* e = g_list.events[g_list.cursor++].get();
    if (e->Remote == kProxRealtimeUpdate) continue;  // made again from its profile below
    ProxyProfile* owner = OwnerOf(*e);
    PROFILE* record = owner ? vxlog::FindHostProfile(owner) : nullptr;
    if (!record) continue;  // its profile is gone; the event stays in its file
    auto* host = static_cast<SCHEDULE_EVENT*>(calloc(1, sizeof(SCHEDULE_EVENT)));
    if (!host) return MR_Failed;
    ProxFillScheduleEvent(e, record, host);
    *out = host;
    return MR_Done;
  }
  const ProfileList& list = profiles();
  while (g_list.profile_cursor < list.size()) {
    ProxyProfile* p = list[g_list.profile_cursor++];
    if (!p->RealtimeReports) continue;
    PROFILE* record = vxlog::FindHostProfile(p);
    if (!record) continue;
    // This record belongs to the profile and is the same one on each pass, unlike the records
    // allocated above for stored events.
    SCHEDULE_EVENT* host = ProxMakeRealtimeUpdateEvent(p, record);
    if (!host) return MR_Failed;
    *out = host;
    return MR_Done;
  }
  // The host rebuilds its array from scratch each time it asks.
  g_list.cursor = g_list.profile_cursor = 0;
  return MR_EndOfList;
}

extern "C" INT_PTR WINAPI PSL_DeleteScheduledEvent(HWND, SCHEDULE_EVENT* host) {
  auto* e = host ? reinterpret_cast<ProxScheduleEvent*>(host->ModuleKey) : nullptr;
  // The key is searched for by address before e is followed, because the event may already have
  // left the list.
  auto at = std::find_if(g_list.events.begin(), g_list.events.end(), [&](const auto& p) { return p.get() == e; });
  if (!e || at == g_list.events.end()) return MR_Done;
  // The file goes first: the removal below destroys the event that holds its name.
  if (IsOwnEventFile(e->EventFile)) DeleteFileA(e->EventFile);
  ProxEventList_Remove(e);
  // A profile that kept this event as its update event makes a new one.
  for (ProxyProfile* p : profiles())
    if (p->moduleValue == reinterpret_cast<DWORD_PTR>(host)) p->moduleValue = 0;
  // No profile refers to the record any more, so ProxMakeRealtimeUpdateEvent cannot pick it up
  // after this.
  free(host);
  return MR_Done;
}

extern "C" INT_PTR WINAPI PSL_StartScheduledEvent(HWND owner, SCHEDULE_EVENT* host) {
  auto* stored = host ? reinterpret_cast<ProxScheduleEvent*>(host->ModuleKey) : nullptr;
  if (!stored) return MR_Failed;
  // The run gets its own copy, because messages are pumped while it lasts and the list may change.
  // Afterwards stored serves only as an address for the removal.
  ProxScheduleEvent event = *stored;
  ProxyProfile* source = ProfileOf(host->Profile);
  ProxyProfile* copy = source ? DeepCopy(*source) : nullptr;
  vxlog::ReportRunContext context;
  bool ok = false, cancelled = false;
  std::string refusal;
  Log(std::string("\t\t\t") + event.Memorized);
  if (!source) {
    refusal = "The report profile no longer exists.";
  } else if (copy) {
    context.event = &event;
    context.profile = copy;
    context.mode = event.Remote == kProxRealtimeUpdate ? vxlog::kRunRealtimeReport : vxlog::kRunScheduled;
    vxlog::CreateReportParam param;
    param.context = &context;
    ok = vxlog::RunCreateReportDialog(owner, &param, &cancelled, &refusal) == 1;
    ProxyProfile_Free(copy);
  }
  SecureZeroMemory(event.SaveAsPassword, sizeof event.SaveAsPassword);
  // ProxRunReport writes the status file itself before it sets ended, so the file is not finished
  // twice.
  if (!context.ended && event.Remote != kProxOrdinaryEvent) {
    // The run never reached its end: a requester waiting on the status
    // file must still learn that it failed, and why.
    vxlog::FinishRemoteStatus(event.SaveAs, false,
                              refusal.empty() ? std::string(vxlog::LoadLngString(IDS_SUMMARY_FAILED, 2)) : refusal,
                              nullptr);
  }
  if (ok) Log("\tSuccess");
  else Log("\tFailed" + (refusal.empty() ? std::string() : ": " + refusal));
  // Applies to failed and cancelled runs as well: a request is not tried again.
  if (host->DeleteAfterRun) {
    EndOneShotEvent(stored, event);
    host->ModuleKey = 0;  // the host drops its record after the run
  }
  return ok ? MR_Done : cancelled ? MR_Cancelled : MR_Failed;
}
