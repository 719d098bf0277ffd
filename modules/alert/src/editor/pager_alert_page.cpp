// The Pager Alert page: the profile's pager alert on or off, the kind of
// pager and its ID or PIN, and the paging service by web or modem; the
// Advanced buttons open the pager settings dialogs, Test sends a page.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alert_page_ids.h"
#include "alert_pages.h"
#include "alert_windows.h"
#include "editor_page.h"
#include "pager_dialogs.h"
#include "vx_ui.h"

namespace vxalrt::editor {

namespace {

// Edits the pager alert of the profile held in g_page, through one dialog procedure. WM_INITDIALOG
// loads the alert into the controls, and the service list then comes from the ini section of the
// checked pager type. A chosen service goes into the alert at once, while the switch, pager type,
// delivery, ID, PIN and number wait for PagerAlertPage_Save. PagerAlertPage_Validate reads the
// config and not the controls, so a shown page has to be saved before it is checked. Notifications
// of the sheet go to HandlePageNotify with kSpec, which carries the save, check and wizard
// callbacks.
constexpr int kHelpContext = 8038;
constexpr UINT kRefillServices = WM_USER + 10;
constexpr int kIdLimit = 15, kNumberLimit = 40;
constexpr char kAlphaSection[] = "AlphaWebPageService";
constexpr char kNumericSection[] = "NumericWebPageService";
constexpr char kTestText[] = "This is a test alarm.";

PageState g_page;

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

// Null when the page has no profile, the profile no alert config or the config no pager alert, so
// callers test the result before they use it.
PagerAlert* Pager() {
  return g_page.profile && g_page.profile->GetAlertConfig() ? g_page.profile->GetAlertConfig()->GetPagerAlert()
                                                            : nullptr;
}

std::string ModuleIni() {
  char ini[MAX_PATH * 2] = "";
  VXUI_ConstructFullFilename(Context().base_folder, "vxm_alrt\\vxm_alrt.ini", ini);
  return ini;
}

// With neither radio button checked the numeric section is used, so the type has to be checked
// before the services are read.
const char* ServiceSection(HWND page) { return Checked(page, IDC_PAGER_ALPHA) ? kAlphaSection : kNumericSection; }

// Stores "name/request" of the named service of the checked pager type.
void TakeService(HWND page, PagerAlert& pager, const char* name) {
  char request[1024] = "";
  // A name not found in the section gives an empty request, and the stored value is then the name
  // and a slash. With "Sample" and "id=1" it becomes "Sample/id=1".
  GetPrivateProfileStringA(ServiceSection(page), name, "", request, sizeof request, ModuleIni().c_str());
  SetWebPageUrl(pager, name, request);
}

// Rebuilds the list for the checked pager type, then makes list and alert agree: a stored service
// that is still listed is selected, otherwise the first line is selected and stored in its place.
void RefillServices(HWND page) {
  HWND list = GetDlgItem(page, IDC_PAGER_SERVICE);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  char names[1024] = "";
  // A null key name asks for all key names of the section, each ended by a null and the last
  // followed by one more. For "A\0B\0\0" the loop steps two bytes from A to B, then stops at the
  // empty name.
  GetPrivateProfileStringA(ServiceSection(page), nullptr, "", names, sizeof names, ModuleIni().c_str());
  // CBS_SORT is off: the lines keep the order of the file.
  for (const char* name = names; *name; name += strlen(name) + 1)
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  PagerAlert* pager = Pager();
  if (!pager) return;
  std::string stored, request;
  // Only the service name is compared below; the stored request is split off so that it does not
  // disturb the match.
  SplitWebPageUrl(pager->WebPageUrl, stored, request);
  const int count = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char line[1024] = "";
    // CB_GETLBTEXT is given no buffer size, so the length is asked first. A text of 1023
    // characters still fits with its null, a longer one is passed over.
    if (SendMessageA(list, CB_GETLBTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof line)) continue;
    SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(line));
    if (stored == line) {  // exact, case too
      SendMessageA(list, CB_SETCURSEL, i, 0);
      // Leaving here keeps the stored request as it is; going on would replace it with the
      // template from the ini file.
      return;
    }
  }
  // Reached for instance after a change of pager type, when the other section does not list the
  // stored service. The alert then takes the first service at once, without waiting for a save.
  SendMessageA(list, CB_SETCURSEL, 0, 0);
  char first[1024] = "";
  if (count > 0 && SendMessageA(list, CB_GETLBTEXTLEN, 0, 0) < static_cast<LRESULT>(sizeof first))
    SendMessageA(list, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
  TakeService(page, *pager, first);
}

// Writes into the profile's own alert, because PagerAlertPage_Save does not touch the web page
// URL.
void OnServiceChosen(HWND page) {
  PagerAlert* pager = Pager();
  if (!pager) return;
  char name[1024] = "";
  GetItemText(page, IDC_PAGER_SERVICE, name, sizeof name);
  TakeService(page, *pager, name);
}

// The page spec calls back with a profile, while the save and check functions take the config, so
// that Test can run them on the config it is handed.
void SaveProfile(HWND page, AlertProfile* profile) { PagerAlertPage_Save(page, profile->GetAlertConfig()); }
bool ValidateProfile(HWND page, AlertProfile* profile) {
  return PagerAlertPage_Validate(page, profile->GetAlertConfig(), profile->GetEditMode());
}
int NextPage(const AlertProfile*) { return kWizSnmpAlert; }
int BackPage(const AlertProfile* profile) {
  // The wizard passes the delivery page on the way back only if mail is not configured and e-mail
  // is on; with either condition unmet it goes straight to the e-mail page.
  return Editor().mail_not_configured && profile->GetAlertConfig()->IsEmailEnabled() ? kWizEmailDelivery : kWizEmail;
}

const PageSpec kSpec = AlertPageSpec(kShownPager, kHelpContext, &SaveProfile, &ValidateProfile, &NextPage, &BackPage);

void Test(HWND page) {
  RunPageTest(page, g_page.profile, kPagerKind, &PagerAlertPage_Save, &PagerAlertPage_Validate,
              [](AlertConfig* copy) {
                if (PagerAlert* pager = copy->GetPagerAlert()) {
                  // An alphanumeric pager gets the fixed sentence, a numeric one its "down" code,
                  // since it shows digits and no text.
                  pager->SetMessage(pager->IsAlphanumeric() ? kTestText : pager->GetDownID());
                  pager->SetProfileName("Test Page");
                }
              });
}

void OpenAdvanced(HWND page, int template_id) {
  // The dialog's result is not needed: on OK it has already written into the alert it was given.
  if (PagerAlert* pager = Pager()) RunPagerDialog(page, template_id, *pager);
}

void SetText(HWND page, int id, const char* text) { SetDlgItemTextA(page, id, text ? text : ""); }

}  // namespace

// Works from the buttons as they stand, so it has to run after each change of them. With the alert
// on, alphanumeric and web checked, the ID and the service are enabled while the PIN and the phone
// number are grey.
void PagerAlertPage_EnableControls(HWND page) {
  const bool on = Checked(page, IDC_PAGER_ENABLE);
  for (int id : {IDC_PAGER_ALPHA, IDC_PAGER_NUMERIC, IDC_PAGER_TYPE_GROUP, IDC_PAGER_TYPE_ADVANCED, IDC_PAGER_WEB,
                 IDC_PAGER_MODEM, IDC_PAGER_VIA_GROUP, IDC_PAGER_VIA_ADVANCED, IDC_ALERT_TEST})
    EnableWindow(GetDlgItem(page, id), on);
  const struct {
    int a, b, when;
  } kPairs[] = {{IDC_PAGER_ID_LABEL, IDC_PAGER_ID, IDC_PAGER_ALPHA},
                {IDC_PAGER_PIN_LABEL, IDC_PAGER_PIN, IDC_PAGER_NUMERIC},
                {IDC_PAGER_SERVICE_LABEL, IDC_PAGER_SERVICE, IDC_PAGER_WEB},
                {IDC_PAGER_NUMBER_LABEL, IDC_PAGER_NUMBER, IDC_PAGER_MODEM}};
  for (const auto& p : kPairs) {
    // Label and field share one condition, and switching the alert off greys all four pairs
    // whatever the radio buttons say.
    const BOOL enable = on && Checked(page, p.when);
    EnableWindow(GetDlgItem(page, p.a), enable);
    EnableWindow(GetDlgItem(page, p.b), enable);
  }
}

// The on/off flag is stored even when the config has no pager alert. Radio buttons are read as
// either-or: not alphanumeric means numeric, not web means modem.
void PagerAlertPage_Save(HWND page, AlertConfig* config) {
  config->SetPagerEnabled(Checked(page, IDC_PAGER_ENABLE));
  PagerAlert* pager = config->GetPagerAlert();
  if (!pager) return;
  if (Checked(page, IDC_PAGER_ALPHA)) pager->SetAlphanumeric();
  else pager->SetNumeric();
  if (Checked(page, IDC_PAGER_WEB)) pager->SetWebDelivery();
  else pager->SetModemDelivery();
  char text[2048] = "";
  GetItemText(page, IDC_PAGER_ID, text, sizeof text);
  pager->SetPagerID(text);
  GetItemText(page, IDC_PAGER_PIN, text, sizeof text);
  pager->SetPIN(text);
  GetItemText(page, IDC_PAGER_NUMBER, text, sizeof text);
  pager->SetNumber(text);
}

// The profile check also calls this for a page that was not shown, with the General page's window
// as `page`. It therefore must not read pager controls, and the index tells FailCheck which page
// the fault belongs to.
bool PagerAlertPage_Validate(HWND page, AlertConfig* config, uint32_t edit_mode) {
  const PagerAlert* pager = config->GetPagerAlert();
  if (!config->IsPagerEnabled() || !pager) return true;
  const int index = SheetIndex(edit_mode, kEditPager, kWizPager);
  if (pager->IsAlphanumeric() && (!pager->GetPagerID() || !*pager->GetPagerID()))
    return FailCheck(page, index, IDC_PAGER_ID, "You must enter a pager id number.");
  // The phone number is needed for modem delivery only. An alphanumeric web pager with ID "123"
  // passes without one; a numeric modem pager with an empty number is refused.
  if (pager->IsWebDelivery()) return true;
  if (!pager->GetNumber() || !*pager->GetNumber())
    return FailCheck(page, index, IDC_PAGER_NUMBER, "You must enter a phone number.");
  return true;
}

INT_PTR CALLBACK PagerAlertPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Has to come first, since Pager() finds the alert through g_page.
      AlertProfile* profile = BeginPage(page, g_page, lparam);
      DecoratePage(page, {IDC_PAGER_GROUP, IDC_PAGER_TYPE_GROUP, IDC_PAGER_VIA_GROUP});
      // EM_LIMITTEXT bounds what the user types, not what the program sets, so a longer stored
      // value is still shown whole.
      SendDlgItemMessageA(page, IDC_PAGER_NUMBER, EM_LIMITTEXT, kNumberLimit, 0);
      SendDlgItemMessageA(page, IDC_PAGER_ID, EM_LIMITTEXT, kIdLimit, 0);
      SendDlgItemMessageA(page, IDC_PAGER_PIN, EM_LIMITTEXT, kIdLimit, 0);
      AlertConfig* config = profile ? profile->GetAlertConfig() : nullptr;
      if (config) CheckDlgButton(page, IDC_PAGER_ENABLE, config->IsPagerEnabled() ? BST_CHECKED : BST_UNCHECKED);
      if (const PagerAlert* pager = Pager()) {
        CheckRadioButton(page, IDC_PAGER_ALPHA, IDC_PAGER_NUMERIC,
                         pager->IsAlphanumeric() ? IDC_PAGER_ALPHA : IDC_PAGER_NUMERIC);
        CheckRadioButton(page, IDC_PAGER_MODEM, IDC_PAGER_WEB,
                         pager->IsWebDelivery() ? IDC_PAGER_WEB : IDC_PAGER_MODEM);
        SetText(page, IDC_PAGER_NUMBER, pager->GetNumber());
        SetText(page, IDC_PAGER_ID, pager->GetPagerID());
        SetText(page, IDC_PAGER_PIN, pager->GetPIN());
      }
      // After the radio buttons are set, because the refill picks its ini section from them.
      SendMessageA(page, kRefillServices, 0, 0);
      PagerAlertPage_EnableControls(page);
      return TRUE;
    }
    case kRefillServices:
      RefillServices(page);
      return TRUE;
    case WM_DESTROY:
      UndecoratePage(page);
      return TRUE;
    case WM_NOTIFY:
      return HandlePageNotify(page, g_page, kSpec, reinterpret_cast<const NMHDR*>(lparam)) ? TRUE : FALSE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_PAGER_ENABLE:
          PagerAlertPage_EnableControls(page);
          return TRUE;
        case IDC_PAGER_ALPHA:
        case IDC_PAGER_NUMERIC:
          // The button is checked before the refill, which reads it. Web and modem below need no
          // refill, as the list depends on the pager type alone.
          CheckRadioButton(page, IDC_PAGER_ALPHA, IDC_PAGER_NUMERIC, LOWORD(wparam));
          RefillServices(page);
          PagerAlertPage_EnableControls(page);
          return TRUE;
        case IDC_PAGER_WEB:
        case IDC_PAGER_MODEM:
          CheckRadioButton(page, IDC_PAGER_MODEM, IDC_PAGER_WEB, LOWORD(wparam));
          PagerAlertPage_EnableControls(page);
          return TRUE;
        case IDC_PAGER_SERVICE:
          OnServiceChosen(page);  // any notification: the list's text is what counts
          return TRUE;
        case IDC_PAGER_TYPE_ADVANCED:
          // The choice follows the buttons and not the alert, which learns of a new type only when
          // the page is saved.
          OpenAdvanced(page, Checked(page, IDC_PAGER_ALPHA) ? IDD_ALPHA_PAGER_SETTINGS : IDD_NUMERIC_PAGER_SETTINGS);
          PagerAlertPage_EnableControls(page);
          return TRUE;
        case IDC_PAGER_VIA_ADVANCED:
          OpenAdvanced(page, Checked(page, IDC_PAGER_WEB) ? IDD_WEB_PAGER_SETTINGS : IDD_MODEM_SETTINGS);
          PagerAlertPage_EnableControls(page);
          return TRUE;
        case IDC_ALERT_TEST:
          Test(page);
          PagerAlertPage_EnableControls(page);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace vxalrt::editor
