// New, Edit and Copy: each runs the profile sheet on a working copy of its
// own, so what the sheet changes reaches the listed profile only on OK.
#include <cstdio>
#include <cstring>
#include <memory>

#include "language.h"
#include "module_state.h"
#include "profile_list.h"
#include "prox_ids.h"
#include "schedule_events.h"
#include "sheet/profile_sheet.h"

namespace vxprox {
namespace {

struct ProfileFree {
  void operator()(ProxyProfile* p) const { ProxyProfile_Free(p); }
};
using OwnedProfile = std::unique_ptr<ProxyProfile, ProfileFree>;

void WINAPI SplashText(const char* text) {
  if (auto splash = vxlog::host_callback<CB_HostSetSplashText>()) splash(text);
}

void Refresh(ProxyProfile* p) {
  ProfileList& list = profiles();
  ProxyFastRefresh(p, list.data(), static_cast<UINT32>(list.size()), SplashText);
}

// `target` takes the whole of `source`; what target owned is freed.
void TakeOver(ProxyProfile* target, ProxyProfile* source) {
  void* connection = target->odbcConnection;
  ProxyProfile_FreeInternals(target);
  memcpy(target, source, sizeof *target);
  target->odbcConnection = connection;
  // The source's filters and sources now belong to the target.
  ProxyProfile_Init(source);
}

PROFILE* NewEntry() { return static_cast<PROFILE*>(calloc(1, sizeof(PROFILE))); }

// A profile's background reports as they were before the sheet.
struct RealtimeSchedule {
  bool on = false;
  WORD unit = 0;
  UINT32 count = 0;
};

RealtimeSchedule ScheduleOf(const ProxyProfile* p) {
  return {p->RealtimeReports != 0, p->RealtimeReportFrequency, p->RealtimeReportInterval};
}

// The running schedule follows the saved profile at once: its update event
// is dropped when background reports were turned off, brought up to date
// when their interval changed, and added when they were turned on.
void SyncRealtimeEvent(ProxyProfile* p, PROFILE* entry, const RealtimeSchedule& before) {
  auto* kept = reinterpret_cast<SCHEDULE_EVENT*>(p->moduleValue);
  if (!p->RealtimeReports) {
    if (before.on && kept)
      if (auto remove = vxlog::host_callback<CB_HostDeleteScheduledEvent>()) remove(kept);
    return;
  }
  if (before.on && before.unit == p->RealtimeReportFrequency && before.count == p->RealtimeReportInterval) return;
  SCHEDULE_EVENT* event = ProxMakeRealtimeUpdateEvent(p, entry);
  if (!event) return;
  if (before.on) {
    // The host places the event anew by its new interval.
    if (auto remove = vxlog::host_callback<CB_HostDeleteScheduledEvent>()) remove(event);
  }
  if (auto add = vxlog::host_callback<CB_HostAddScheduledEvent>()) add(event);
}

}  // namespace
}  // namespace vxprox

using namespace vxprox;

extern "C" INT_PTR WINAPI VXM_EditProfile(HWND owner, PROFILE* entry, PROFILE** out) {
  if (out) *out = nullptr;
  if (!entry) {
    OwnedProfile work(ProxyProfile_New());
    PROFILE* made = NewEntry();
    if (!work || !made) {
      free(made);
      return MR_Failed;
    }
    if (!ProxEditProfileSheet(owner, kSheetNew, work.get(), 0)) {
      free(made);
      return MR_Cancelled;
    }
    if (CreateProxyProfile(work.get()) == -1) {
      vxlog::MessageBoxById(owner, IDS_NEW_ERROR_TEXT, IDS_NEW_ERROR_CAPTION, MB_OK | MB_ICONSTOP);
      free(made);
      return MR_Failed;
    }
    ProxyProfile* p = work.get();
    if (!ProfileList_Add(p)) {
      free(made);
      return MR_Failed;
    }
    work.release();
    Refresh(p);
    ProxFillProfileEntry(p, made);
    SyncRealtimeEvent(p, made, RealtimeSchedule());
    if (out) *out = made;
    return MR_Done;
  }

  ProxyProfile* listed = ProfileOf(entry);
  if (!listed) return MR_Failed;
  // The sheet works on a copy of its own: the listed profile and its
  // filters are never shared with it.
  OwnedProfile work(DeepCopy(*listed));
  if (!work) return MR_Failed;
  if (!ProxEditProfileSheet(owner, kSheetEdit, work.get(), -1)) {
    // The Filters page saves its changes at once: they stay.
    if (sheet_state().filters_changed) {
      FreeFiltersForProfile(listed);
      listed->Filters = work->Filters;
      work->Filters = nullptr;
    }
    return MR_Cancelled;
  }
  char path[MAX_PATH];
  BuildProxyProfileFilename(path, work.get());
  if (!path[0] || !UpdateProxyProfile(path, work.get())) {
    vxlog::MessageBoxById(owner, IDS_UPDATE_ERROR_TEXT, IDS_UPDATE_ERROR_CAPTION, MB_OK | MB_ICONSTOP);
    return MR_Failed;
  }
  const RealtimeSchedule before = ScheduleOf(listed);
  TakeOver(listed, work.get());
  Refresh(listed);
  ProxFillProfileEntry(listed, entry);
  SyncRealtimeEvent(listed, entry, before);
  if (out) *out = entry;
  return MR_Done;
}

extern "C" INT_PTR WINAPI VXM_CopyProfile(HWND owner, PROFILE* entry, PROFILE** out) {
  if (out) *out = nullptr;
  ProxyProfile* listed = ProfileOf(entry);
  if (!listed) return MR_Failed;
  OwnedProfile copy(ProxyProfile_New());
  if (!copy) return MR_Failed;
  if (!MakeCopyOfProxyProfile(listed, copy.get())) {
    vxlog::MessageBoxById(owner, IDS_CREATE_ERROR_TEXT, IDS_CREATE_ERROR_CAPTION, MB_OK | MB_ICONSTOP);
    return MR_Failed;
  }
  char description[PROXY_DESCRIPTION_LEN];
  snprintf(description, sizeof description, "Copy of %-.72s", listed->Description);
  lstrcpynA(copy->Description, description, sizeof copy->Description);
  char file_name[PROXY_NAME_LEN + PROXY_EXT_LEN + 2];
  snprintf(file_name, sizeof file_name, "%.8s.%.3s", copy->name, copy->extension);
  if (!ProxEditProfileSheet(owner, kSheetEdit, copy.get(), 0)) {
    RIR_DeleteSet(copy.get(), file_name, 0);
    return MR_Cancelled;
  }
  char path[MAX_PATH];
  BuildProxyProfileFilename(path, copy.get());
  if (!path[0] || !UpdateProxyProfile(path, copy.get())) {
    vxlog::MessageBoxById(owner, IDS_NEW_ERROR_TEXT, IDS_NEW_ERROR_CAPTION, MB_OK | MB_ICONSTOP);
    return MR_Failed;
  }
  PROFILE* made = NewEntry();
  if (!made) return MR_Failed;
  ProxyProfile* p = copy.get();
  if (!ProfileList_Add(p)) {
    free(made);
    return MR_Failed;
  }
  copy.release();
  Refresh(p);
  ProxFillProfileEntry(p, made);
  SyncRealtimeEvent(p, made, RealtimeSchedule());
  if (out) *out = made;
  return MR_Done;
}
