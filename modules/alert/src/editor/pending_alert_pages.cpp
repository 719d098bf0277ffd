// Stand-ins for the alert pages until they are part of the module: each
// keeps its place in the sheets, the wizard's way from page to page and
// the changed flag, and its check passes.
#include "alert_pages.h"
#include "editor_page.h"

namespace vxalrt::editor {

namespace {

// Drives five placeholder pages with one routine. Each page has its own static Pending, which
// joins the page state to a spec naming its wizard neighbours and is filled before any dialog
// opens. The dialog procedures pass it to Run, which starts the page and then hands sheet
// notifications to HandlePageNotify with the same state.
struct Pending {
  PageState state;
  PageSpec spec;
};

// Pages apply unless their entry says otherwise; the delivery page switches this off again.
Pending Make(ShownPage shown) {
  Pending p;
  p.spec.shown = shown;
  p.spec.applies = true;
  return p;
}

int ToEmail(const AlertProfile*) { return kWizEmail; }
int ToPager(const AlertProfile*) { return kWizPager; }
int ToSnmp(const AlertProfile*) { return kWizSnmpAlert; }
int ToRecovery(const AlertProfile*) { return kWizRecovery; }
int ToAudio(const AlertProfile*) { return kWizAudio; }
// The way back depends on the profile's monitor type, so it is worked out at the time of the call
// and not fixed in the spec.
int ToMonitor(const AlertProfile* p) { return GetPageIndex(p->GetMonitorConfig()->GetMonitorType()); }

Pending g_audio = [] { Pending p = Make(kShownAudio); p.spec.next_page = ToEmail; p.spec.back_page = ToMonitor; return p; }();
Pending g_email = [] { Pending p = Make(kShownEmail); p.spec.next_page = ToPager; p.spec.back_page = ToAudio; return p; }();
// The e-mail entry goes on to the pager and the pager back to e-mail, so neither leads here; from
// this page both ways rejoin that path.
Pending g_delivery = [] { Pending p = Make(kShownNone); p.spec.applies = false; p.spec.next_page = ToPager; p.spec.back_page = ToEmail; return p; }();
Pending g_pager = [] { Pending p = Make(kShownPager); p.spec.next_page = ToSnmp; p.spec.back_page = ToEmail; return p; }();
Pending g_snmp = [] { Pending p = Make(kShownSnmpAlert); p.spec.next_page = ToRecovery; p.spec.back_page = ToPager; return p; }();

INT_PTR Run(Pending& p, HWND page, UINT message, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // Fills the state that later notifications use, so it must come before them.
    BeginPage(page, p.state, lparam);
    return TRUE;
  }
  if (message == WM_NOTIFY) return HandlePageNotify(page, p.state, p.spec, reinterpret_cast<NMHDR*>(lparam)) ? TRUE : FALSE;
  return FALSE;
}

}  // namespace

INT_PTR CALLBACK AudioAlertPageDlg(HWND page, UINT m, WPARAM, LPARAM l) { return Run(g_audio, page, m, l); }
INT_PTR CALLBACK EmailAlertPageDlg(HWND page, UINT m, WPARAM, LPARAM l) { return Run(g_email, page, m, l); }
INT_PTR CALLBACK EmailDeliveryPageDlg(HWND page, UINT m, WPARAM, LPARAM l) { return Run(g_delivery, page, m, l); }
INT_PTR CALLBACK PagerAlertPageDlg(HWND page, UINT m, WPARAM, LPARAM l) { return Run(g_pager, page, m, l); }
INT_PTR CALLBACK SnmpTrapAlertPageDlg(HWND page, UINT m, WPARAM, LPARAM l) { return Run(g_snmp, page, m, l); }

// The profile check calls these for pages that were not shown, and a false here would stop it.
bool AudioAlertPage_Validate(HWND, AlertConfig*, uint32_t) { return true; }
bool EmailAlertPage_Validate(HWND, AlertConfig*, uint32_t) { return true; }
bool PagerAlertPage_Validate(HWND, AlertConfig*, uint32_t) { return true; }
bool SnmpAlertPage_Validate(HWND, AlertConfig*, uint32_t) { return true; }

}  // namespace vxalrt::editor
