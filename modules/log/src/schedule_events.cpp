/*
 * Owns the module's scheduled events and turns them into the records the host works with. The list
 * is loaded from the event files at the first enumeration; LogFindScheduleEvent then hands out one
 * record per call, first for the stored events and then for profiles with real-time reports. Each
 * record points back to its event through ModuleKey, so an event must outlive the record's use.
 * Records of finished one-shot runs wait in a second list until they can be freed.
 */
#include "schedule_events.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include "memorized_reports.h"
#include "report_run.h"
#include "module_state.h"
#include "schedule_files.h"

namespace vxlog {
namespace {

struct ScheduleList {
  // Held by pointer so that an event keeps its address when the vector grows; host records store
  // that address in ModuleKey.
  std::vector<std::unique_ptr<LogScheduleEvent>> events;
  bool loaded = false;
  // The two cursors carry the enumeration from one LogFindScheduleEvent call to the next.
  size_t event_cursor = 0;
  size_t profile_cursor = 0;
};
ScheduleList g_list;
// Records waiting to be freed; they are not in use by the module any more, but the host may still
// read them.
std::vector<SCHEDULE_EVENT*> g_run_host_events;

// A profile's dwClientLink holds its real-time host record, or 0 before one is made.
SCHEDULE_EVENT* RealtimeEventOf(const AnalysisProfile* p) { return reinterpret_cast<SCHEDULE_EVENT*>(p->dwClientLink); }

}  // namespace

LogScheduleEvent* ScheduleList_Add(const LogScheduleEvent& event) {
  auto copy = std::unique_ptr<LogScheduleEvent>(new (std::nothrow) LogScheduleEvent(event));
  if (!copy) return nullptr;
  g_list.events.push_back(std::move(copy));
  return g_list.events.back().get();
}

void ScheduleList_Load() {
  // The old single list is split first, so that the files it yields are found by the listing
  // below.
  ConvertOldScheduleList();
  for (const std::string& path : ListScheduleFiles(GetScheduleDataFolder(), identity().event_pattern)) {
    LogScheduleEvent e = {};
    CopyField(e.EventFile, path.c_str());
    // A file without a Version key is passed over. Loading appends, so the list must be empty
    // beforehand or its events would appear twice.
    if (ReadLogScheduleEvent(path.c_str(), &e, "Main")) ScheduleList_Add(e);
  }
  g_list.loaded = true;
  g_list.event_cursor = g_list.profile_cursor = 0;
}

void RetireHostEvent(SCHEDULE_EVENT* host) {
  if (!host) return;
  try {
    g_run_host_events.push_back(host);
  } catch (const std::bad_alloc&) {
    // Kept for ever rather than freed while the host may still read it.
  }
}

void FreeRunHostEvents() {
  for (SCHEDULE_EVENT* host : g_run_host_events) free(host);
  g_run_host_events.clear();
}

void ScheduleList_FreeAll() {
  FreeRunHostEvents();
  g_list.events.clear();
  // Clearing the flag makes the next enumeration read the files again.
  g_list.loaded = false;
  g_list.event_cursor = g_list.profile_cursor = 0;
}

bool ScheduleList_Remove(const LogScheduleEvent* event) {
  // Matched by address, not by content: two events with equal fields stay distinct.
  auto at = std::find_if(g_list.events.begin(), g_list.events.end(), [&](const auto& p) { return p.get() == event; });
  if (at == g_list.events.end()) return false;
  g_list.events.erase(at);
  return true;
}

size_t ScheduleList_Count() { return g_list.events.size(); }

void FillScheduleEvent(LogScheduleEvent* e, PROFILE* owner, int realtime, SCHEDULE_EVENT* out) {
  // Only a non-zero flag changes the event; 0 leaves its Remote byte as it was, so a remote
  // request keeps its mark.
  if (realtime) e->Remote = kRealtimeUpdate;
  out->Profile = owner;
  // A record can be filled again, so the old path is cleared before a possibly shorter one is
  // copied in.
  memset(out->ModulePart, 0, sizeof out->ModulePart);
  lstrcpynA(reinterpret_cast<char*>(out->ModulePart), e->EventFile, sizeof out->ModulePart);
  out->NextRun = e->Time;
  // An increment of 0 means one run, whatever RepeatType says: increment 0 with type 3 gives
  // SU_Once and Count 0, while increment 2 with type 3 gives Unit 3 and Count 2.
  out->Unit = e->RepeatIncrement ? static_cast<INT32>(e->RepeatType) : static_cast<INT32>(SU_Once);
  out->Count = e->RepeatIncrement;
  out->Active = e->Active;
  out->DeleteAfterRun = e->Remote == kRemoteRequest ? 1 : 0;
  out->RunNow = e->Immediate;
  out->Realtime = realtime;
  out->ModuleKey = reinterpret_cast<INT_PTR>(e);
}

// Reuses the record linked from the profile when there is one, so repeated calls refresh one event
// instead of adding more.
SCHEDULE_EVENT* MakeRealtimeUpdateEvent(AnalysisProfile* profile, PROFILE* owner) {
  SCHEDULE_EVENT* host = RealtimeEventOf(profile);
  LogScheduleEvent* e = host ? EventOf(host) : nullptr;
  const bool fresh = !e;
  LogScheduleEvent made = {};
  if (fresh) {
    host = static_cast<SCHEDULE_EVENT*>(calloc(1, sizeof(SCHEDULE_EVENT)));
    if (!host) return nullptr;
    e = &made;
  }
  e->ActivityType = kActivitySummary;
  CopyField(e->SetName, profile->szFileName);
  CopyField(e->SetExtension, profile->szFileExt);
  CopyField(e->SetDescription, profile->Description);
  e->RepeatIncrement = static_cast<uint16_t>(profile->RealtimeReportInterval);
  e->RepeatType = profile->RealtimeReportFrequency;
  e->Time = static_cast<int32_t>(time(nullptr));
  e->Active = 1;
  e->Version = kEventVersion;
  e->Remote = kRealtimeUpdate;
  CopyField(e->SaveAsFilename, profile->ReportSaveToPath);
  e->Memorized[0] = e->Server[0] = '\0';
  if (fresh) {
    e = ScheduleList_Add(made);
    if (!e) {
      free(host);
      return nullptr;
    }
    // Linked only after the list has taken the event, so a failed add leaves no pointer to the
    // freed record.
    profile->dwClientLink = reinterpret_cast<DWORD_PTR>(host);
  }
  if (!owner) owner = FindHostProfile(profile);
  FillScheduleEvent(e, owner, 1, host);
  return host;
}

}  // namespace vxlog

using namespace vxlog;

extern "C" INT_PTR WINAPI LogFindScheduleEvent(HWND, SCHEDULE_EVENT*, SCHEDULE_EVENT** out) {
  *out = nullptr;
  if (!g_list.loaded) ScheduleList_Load();
  const ProfileList& list = profiles();
  while (g_list.event_cursor < g_list.events.size()) {
    LogScheduleEvent* e = g_list.events[g_list.event_cursor++].get();
    // Real-time events join this same list while profiles are enumerated. With two stored events,
    // the third call adds a third entry and the fourth call meets it here; without the skip it
    // would be handed out twice.
    if (e->Remote == kRealtimeUpdate) continue;  // made again from its profile below
    auto owner = std::find_if(list.begin(), list.end(), [&](const AnalysisProfile* p) {
      return lstrcmpiA(p->szFileName, e->SetName) == 0 && lstrcmpiA(p->szFileExt, e->SetExtension) == 0;
    });
    PROFILE* record = owner == list.end() ? nullptr : FindHostProfile(*owner);
    if (!record) continue;  // its profile is gone; the event stays in its file
    auto* host = static_cast<SCHEDULE_EVENT*>(calloc(1, sizeof(SCHEDULE_EVENT)));
    if (!host) return MR_Failed;
    FillScheduleEvent(e, record, 0, host);
    *out = host;
    return MR_Done;
  }
  while (g_list.profile_cursor < list.size()) {
    AnalysisProfile* p = list[g_list.profile_cursor++];
    if (!p->RealtimeReports) continue;
    SCHEDULE_EVENT* host = MakeRealtimeUpdateEvent(p, FindHostProfile(p));
    if (!host) return MR_Failed;
    *out = host;
    return MR_Done;
  }
  // The next enumeration lists every event again: the host rebuilds its
  // array from scratch each time it asks.
  g_list.event_cursor = g_list.profile_cursor = 0;
  return MR_EndOfList;
}

extern "C" INT_PTR WINAPI PSL_DeleteScheduledEvent(HWND, SCHEDULE_EVENT* host) {
  LogScheduleEvent* e = EventOf(host);
  auto at = std::find_if(g_list.events.begin(), g_list.events.end(), [&](const auto& p) { return p.get() == e; });
  // A remote request lives outside the list, so it is recognised by its absence there together
  // with its Remote mark.
  if (e && at == g_list.events.end() && e->Remote == kRemoteRequest) {
    // A remote report deleted before it ran: its memorized report and both
    // records go with it, as they would after its run.
    char name[sizeof e->Memorized];
    CopyField(name, e->Memorized);
    std::string path;
    if (name[0] == '~' && FindMemorizedReport(kMemorizedSummary, e->Server, name, nullptr, &path, false))
      DeleteFileA(path.c_str());
    host->ModuleKey = 0;
    free(e);
    free(host);
    return MR_Done;
  }
  if (!e || at == g_list.events.end()) return MR_Done;
  // Real-time events have no file of their own, hence the test for an empty path.
  if (e->EventFile[0]) DeleteFileA(e->EventFile);
  // The profile's link is cleared before the record is freed; otherwise the next refresh would
  // write into released memory.
  for (AnalysisProfile* p : profiles())
    if (RealtimeEventOf(p) == host) p->dwClientLink = 0;
  g_list.events.erase(at);
  free(host);
  return MR_Done;
}
