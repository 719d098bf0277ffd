/*
 * Runs a modeless child dialog that shows one alert profile and stays current while its entry is
 * polled. The engine pointer travels through the dialog's init parameter into a heap state kept in
 * DWLP_USER. Selecting a profile fills the fields and registers the window with the engine as the
 * target for change messages. Such a message refreshes the fields only when it names the profile
 * still selected. When the window goes away, the target is withdrawn first and the state freed
 * after that.
 */
#include "details_pane.h"

#include <ctime>

#include "alert_res.h"
#include "vx_protocol.h"
#include "vx_ui.h"

namespace vxalrt {

namespace {

struct PaneState {
  MonitorEngine* engine = nullptr;
  const AlertProfile* profile = nullptr;  // compared only: the entry is looked up by it
};

PaneState* StateOf(HWND w) { return reinterpret_cast<PaneState*>(GetWindowLongPtrA(w, DWLP_USER)); }

// The text needs 9 bytes with its terminator. A time that cannot be converted, or a buffer too
// small for it, gives "n/a" instead.
void TimeOfDay(uint32_t when, char* out, size_t size) {
  time_t t = when;
  struct tm* local = localtime(&t);
  if (!local || !strftime(out, size, "%H:%M:%S", local)) lstrcpynA(out, "n/a", static_cast<int>(size));
}

// Status and next poll of the shown profile's entry. `opening`: the
// profile has just been selected, when monitoring switched off says so and
// any scheduled poll shows; after a cycle the time shows once one ended.
void ShowEntry(HWND w, const PaneState& s, bool opening) {
  char status[kStatusTextSize] = "n/a";
  char next[16] = "n/a";
  MonitorEntryPtr entry = s.engine && s.profile ? s.engine->FindEntry(s.profile) : nullptr;
  if (entry) {
    MonitorEntryView view = ViewMonitorEntry(*entry);
    if (opening && s.engine->MonitoringDisabled())
      lstrcpynA(status, "Alerting and Monitoring System is Disabled", sizeof status);
    else
      lstrcpynA(status, view.status_text, sizeof status);
    bool scheduled = opening ? view.next_poll_time != 0 : view.last_cycle_tick != 0;
    if (scheduled) TimeOfDay(view.next_poll_time, next, sizeof next);
  } else if (!opening) {
    // An update that finds no entry leaves the last text standing, while a fresh selection without
    // an entry shows "n/a" in both fields.
    return;
  }
  SetDlgItemTextA(w, IDC_PANE_STATUS, status);
  SetDlgItemTextA(w, IDC_PANE_NEXT_POLL, next);
}

INT_PTR CALLBACK PaneProc(HWND w, UINT msg, WPARAM, LPARAM lp) {
  // Null for messages that arrive before WM_INITDIALOG and after WM_NCDESTROY, hence the checks of
  // s below.
  PaneState* s = StateOf(w);
  switch (msg) {
    case WM_INITDIALOG: {
      s = new PaneState;
      s->engine = reinterpret_cast<MonitorEngine*>(lp);
      SetWindowLongPtrA(w, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
      HFONT bold = VXUI_GetBoldFaceFont(w);  // the library's: never deleted here
      for (int id : {IDC_PANE_DESCRIPTION_LABEL, IDC_PANE_STATUS_LABEL, IDC_PANE_NEXT_POLL_LABEL})
        SendDlgItemMessageA(w, id, WM_SETFONT, reinterpret_cast<WPARAM>(bold), FALSE);
      SetWindowPos(w, nullptr, 2, 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    }
    case WM_PANE_SHOW_PROFILE: {
      auto* record = reinterpret_cast<const PROFILE*>(lp);
      if (!s || !record) return TRUE;
      s->profile = static_cast<const AlertProfile*>(record->ModuleProfile);
      const char* description = s->profile ? s->profile->GetDescription() : "";
      SetDlgItemTextA(w, IDC_PANE_DESCRIPTION, description && *description ? description : "n/a");
      // Registered before the fields are filled, so a cycle that ends in between still leads to a
      // refresh.
      if (s->engine) s->engine->SetPanelTarget(w, WM_PANE_ENTRY_CHANGED, s->profile);
      ShowEntry(w, *s, true);
      return TRUE;
    }
    case WM_PANE_ENTRY_CHANGED:
      // A post may arrive after another profile was selected.
      if (s && s->profile && reinterpret_cast<const AlertProfile*>(lp) == s->profile) ShowEntry(w, *s, false);
      return TRUE;
    case WM_NCDESTROY:
      // The target must be withdrawn before the delete, so that the engine no longer holds this
      // window when its state is gone.
      if (s && s->engine) s->engine->SetPanelTarget(nullptr, 0, nullptr);
      delete s;
      SetWindowLongPtrA(w, DWLP_USER, 0);
      return FALSE;
  }
  return FALSE;
}

}  // namespace

HWND CreateDetailsPane(HINSTANCE instance, HWND parent, MonitorEngine* engine) {
  return CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_DETAILS_PANE), parent, &PaneProc,
                            reinterpret_cast<LPARAM>(engine));
}

void DestroyDetailsPane(HWND pane) {
  // The pane may already be gone with its parent, which destroys its child windows.
  if (pane && IsWindow(pane)) DestroyWindow(pane);
}

}  // namespace vxalrt
