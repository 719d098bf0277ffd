// Module functions that run the profile sheet: new or edit profile, and
// copy profile. The sheet works on a copy of the profile; only OK writes
// the profile file, so a cancelled sheet leaves the stored profile as it
// was.
#include <cstdio>
#include <cstring>
#include <memory>

#include "fixed_field.h"
#include "language.h"
#include "log_detection.h"
#include "log_ids.h"
#include "module_state.h"
#include "profile_list.h"
#include "profile_sheet.h"
#include "schedule_events.h"

namespace vxlog {
namespace {

struct ProfileDeleter {
  void operator()(AnalysisProfile* p) const { AnalysisProfile_Free(p); }
};
using OwnedProfile = std::unique_ptr<AnalysisProfile, ProfileDeleter>;

std::string FileNameOf(const AnalysisProfile* p) { return std::string(p->szFileName) + "." + p->szFileExt; }

void DeleteProfileFiles(AnalysisProfile* p) { RIR_DeleteSet(p, FileNameOf(p).c_str(), 0, nullptr); }

int RunSheet(HWND owner, int adding, AnalysisProfile* p, int start_page, AnalysisProfile* stored) {
  ProfileList& list = profiles();
  return LogProfileSheet(owner, adding, p, start_page, list.data(), static_cast<WORD>(list.size()), stored);
}

// The recorded log size and span are those of the logs a profile last read.
// A profile that now reads other logs starts without them, so that logs it
// cannot read show nothing rather than another log's figures.
void ForgetLogStatus(AnalysisProfile* p) {
  p->bSourcesReady = 0;
  p->dwLogSizeKB = 0;
  p->tLogStart = 0;
  p->tLogEnd = 0;
}

bool ReadsOtherLogs(const AnalysisProfile* a, const AnalysisProfile* b) {
  return !ServerList_IsEqual(&a->Servers, &b->Servers) || a->LogFileFormat != b->LogFileFormat ||
         strcmp(a->ODBCDataSource, b->ODBCDataSource) != 0;
}

struct RealtimeSchedule {
  bool on = false;
  WORD unit = 0;
  INT32 count = 0;
  SCHEDULE_EVENT* event = nullptr;
};

RealtimeSchedule ScheduleOf(const AnalysisProfile* p) {
  return {p->RealtimeReports != 0, p->RealtimeReportFrequency, p->RealtimeReportInterval,
          p->RealtimeReports ? reinterpret_cast<SCHEDULE_EVENT*>(p->dwClientLink) : nullptr};
}

// The background report event follows the saved profile: dropped when
// turned off, made again when its unit or count changed, added when new.
void UpdateRealtimeEvent(AnalysisProfile* p, PROFILE* record, const RealtimeSchedule& before) {
  if (!p->RealtimeReports) {
    if (before.event)
      if (auto remove = host_callback<CB_HostDeleteScheduledEvent>()) remove(before.event);
    return;
  }
  if (before.on && before.unit == p->RealtimeReportFrequency && before.count == p->RealtimeReportInterval) return;
  SCHEDULE_EVENT* event = MakeRealtimeUpdateEvent(p, record);
  if (event && !before.on)
    if (auto add = host_callback<CB_HostAddScheduledEvent>()) add(event);
}

INT_PTR EditExisting(HWND owner, PROFILE* record, PROFILE** out) {
  AnalysisProfile* listed = ProfileOf(record);
  if (!listed) return MR_Failed;
  OwnedProfile edited(AnalysisProfile_New());
  OwnedProfile untouched(AnalysisProfile_New());
  if (!edited || !untouched) return MR_Failed;
  AnalysisProfile_CopyNonRuntime(edited.get(), listed);
  AnalysisProfile_CopyNonRuntime(untouched.get(), listed);
  const RealtimeSchedule before = ScheduleOf(listed);
  if (!RunSheet(owner, 0, edited.get(), -1, listed)) return MR_Cancelled;
  if (untouched->BrisklaneFlag && !edited->BrisklaneFlag &&
      MessageBoxById(owner, IDS_DELETE_DATABASE_TEXT, IDS_DELETE_DATABASE_CAPTION,
                     MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES)
    RIR_DeleteRealtimeDatabase(untouched.get());
  if (RIR_UpdateCyberEntry(edited.get()) != 0) {
    MessageBoxById(owner, IDS_UPDATE_EDIT, IDS_UPDATE_EDIT_CAPTION, MB_OK | MB_ICONSTOP);
    return MR_Failed;
  }
  // The listed record takes the saved values; its real-time event stays
  // linked to it (the copy does not carry run-time links).
  const DWORD_PTR event_link = listed->dwClientLink;
  AnalysisProfile_CopyNonRuntime(listed, edited.get());
  listed->dwClientLink = event_link;
  if (ReadsOtherLogs(listed, untouched.get())) ForgetLogStatus(listed);
  ProfileList& list = profiles();
  LogFastRefresh(listed, reinterpret_cast<DWORD_PTR>(list.data()), list.size(), nullptr);
  FillProfileRecord(record, listed);
  UpdateRealtimeEvent(listed, record, before);
  if (out) *out = record;
  return MR_Done;
}

// Lists a new profile and fills its host record.
void ListNewProfile(AnalysisProfile* listed, PROFILE* record) {
  ProfileList& list = profiles();
  list.push_back(listed);
  KeepHostRecord(listed, record);
  LogFastRefresh(listed, reinterpret_cast<DWORD_PTR>(list.data()), list.size(), nullptr);
  FillProfileRecord(record, listed);
}

// One more profile of a found log beyond the first, handed to the host as
// it is made.
INT_PTR AddFoundLogProfile(HWND owner, const FindLogsRecord& found, int index) {
  OwnedProfile p(AnalysisProfile_New());
  auto* record = static_cast<PROFILE*>(calloc(1, sizeof(PROFILE)));
  if (!p || !record) {
    free(record);
    return MR_Failed;
  }
  p->wRealtimeState = 0;
  if (RIR_CreateCyberEntry(p.get()) != 0) {
    MessageBoxById(owner, IDS_CREATE_ENTRY, IDS_CREATE_ENTRY_CAPTION, MB_OK | MB_ICONSTOP);
    free(record);
    return MR_Failed;
  }
  MakeProfileFromFoundLog(owner, p.get(), &found, index);
  if (RIR_UpdateCyberEntry(p.get()) != 0) {
    MessageBoxById(owner, IDS_UPDATE_ENTRY, IDS_UPDATE_ENTRY_CAPTION, MB_OK | MB_ICONSTOP);
    DeleteProfileFiles(p.get());
    free(record);
    return MR_Failed;
  }
  ListNewProfile(p.release(), record);
  if (auto add = host_callback<CB_HostAddProfile>()) add(record);
  return MR_Done;
}

INT_PTR AddNew(HWND owner, PROFILE** out) {
  auto* record = static_cast<PROFILE*>(calloc(1, sizeof(PROFILE)));
  OwnedProfile p(AnalysisProfile_New());
  if (!record || !p) {
    free(record);
    return MR_Failed;
  }
  p->wRealtimeState = 0;
  if (RIR_CreateCyberEntry(p.get()) != 0) {
    MessageBoxById(owner, IDS_CREATE_ENTRY, IDS_CREATE_ENTRY_CAPTION, MB_OK | MB_ICONSTOP);
    free(record);
    return MR_Failed;
  }
  // The search for the site's logs comes first; the sheet only when it
  // found nothing.
  auto found = std::make_unique<FindLogsRecord>();
  CopyField(found->program_folder, module().program_folder.c_str());
  const int search = FindRemoteLogs(owner, found.get());
  if (search == kLogSearchStopped) {
    DeleteProfileFiles(p.get());
    free(record);
    return MR_Cancelled;
  }
  if (search == kLogsFound) {
    MakeProfileFromFoundLog(owner, p.get(), found.get(), 0);
  } else if (!RunSheet(owner, 1, p.get(), -1, nullptr)) {
    DeleteProfileFiles(p.get());
    free(record);
    return MR_Cancelled;
  }
  if (RIR_UpdateCyberEntry(p.get()) != 0) {
    MessageBoxById(owner, IDS_UPDATE_ENTRY, IDS_UPDATE_ENTRY_CAPTION, MB_OK | MB_ICONSTOP);
    DeleteProfileFiles(p.get());
    free(record);
    return MR_Failed;
  }
  AnalysisProfile* listed = p.release();
  ListNewProfile(listed, record);
  UpdateRealtimeEvent(listed, record, RealtimeSchedule{});
  *out = record;
  if (search != kLogsFound) return MR_Done;
  // The first profile is made and the host lists it whatever happens to
  // the others; a failed one has shown its message and ends the run.
  for (int i = 1; i < found->count; ++i)
    if (AddFoundLogProfile(owner, *found, i) != MR_Done) return MR_Done;
  MessageBoxById(owner, IDS_LOGS_FOUND_TEXT, IDS_LOGS_FOUND_CAPTION, MB_OK | MB_ICONINFORMATION);
  return MR_Done;
}

}  // namespace
}  // namespace vxlog

using namespace vxlog;

extern "C" INT_PTR WINAPI VXM_EditProfile(HWND owner, PROFILE* record, PROFILE** out) {
  if (out) *out = nullptr;
  if (record) return EditExisting(owner, record, out);
  if (!out) return MR_Failed;
  return AddNew(owner, out);
}

extern "C" INT_PTR WINAPI VXM_CopyProfile(HWND owner, PROFILE* record, PROFILE** out) {
  if (out) *out = nullptr;
  AnalysisProfile* source = ProfileOf(record);
  if (!source || !out) return MR_Failed;
  OwnedProfile copy(AnalysisProfile_New());
  if (!copy) return MR_Failed;
  AnalysisProfile_CopyNonRuntime(copy.get(), source);
  // The copy's figures come from its own logs and its own (new) database.
  ForgetLogStatus(copy.get());
  copy->tDatabaseStart = 0;
  copy->tDatabaseEnd = 0;
  snprintf(copy->Description, sizeof copy->Description, "Copy of %-.72s", record->Name);
  const bool duplicated = RIR_DuplicateCyberEntry(source, copy.get()) == 0;
  if (!duplicated) MessageBoxById(owner, IDS_CREATE_ENTRY, IDS_CREATE_ENTRY_CAPTION, MB_OK | MB_ICONSTOP);
  if (copy->BrisklaneFlag == 2) {
    // Two profiles cannot share one ODBC database.
    copy->BrisklaneFlag = 0;
    copy->RealtimeAnalysis = 0;
    copy->RealtimeReports = 0;
  }
  if (duplicated) {
    if (!RunSheet(owner, 0, copy.get(), 0, nullptr)) {
      DeleteProfileFiles(copy.get());
      return MR_Cancelled;
    }
    if (RIR_UpdateCyberEntry(copy.get()) != 0) {
      MessageBoxById(owner, IDS_UPDATE_ENTRY, IDS_UPDATE_ENTRY_CAPTION, MB_OK | MB_ICONSTOP);
      return MR_Failed;
    }
  }
  auto* copied = static_cast<PROFILE*>(calloc(1, sizeof(PROFILE)));
  if (!copied) return MR_Failed;
  ProfileList& list = profiles();
  AnalysisProfile* listed = copy.release();
  list.push_back(listed);
  KeepHostRecord(listed, copied);
  LogFastRefresh(listed, reinterpret_cast<DWORD_PTR>(list.data()), list.size(), nullptr);
  FillProfileRecord(copied, listed);
  *out = copied;
  return MR_Done;
}
