// The General page shared by the log modules' options sheets.
#include "general_options_page.h"

#include <prsht.h>

#include <cstdio>
#include <cstdlib>

#include "general_options_ids.h"
#include "language.h"
#include "module_state.h"
#include "quillan_dns.h"
#include "quillan_ini.h"
#include "settings.h"
#include "vx_windows.h"

namespace vxlog {
namespace {

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
void Check(HWND page, int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }

// Ties an edit to its spin control, its inclusive range, the default used when the text is
// unusable and the message for a refusal. The fallback must lie within the range, since it is
// shown without another check.
struct NumberField {
  int edit, spin;
  int low, high, fallback;
  WORD bad_text;
};
// Counted in thousands of entries, while the refresh and session fields are in minutes; Start and
// Apply convert to and from the stored units.
constexpr NumberField kDnsField{IDE_LOGOPT_DNS, IDC_LOGOPT_DNS_SPIN, 1, 250, 50, IDS_LOGOPT_BAD_DNS};
constexpr NumberField kRefreshField{IDE_LOGOPT_REFRESH, IDC_LOGOPT_REFRESH_SPIN, 0, 60, 30, IDS_LOGOPT_BAD_REFRESH};
constexpr NumberField kSessionField{IDE_LOGOPT_SESSION, IDC_LOGOPT_SESSION_SPIN, 1, 1440, 30, IDS_LOGOPT_BAD_SESSION};
constexpr const NumberField* kNumberFields[] = {&kDnsField, &kRefreshField, &kSessionField};

// Lets Apply tell whether the user changed the rate; -1 matches no valid value.
int g_refresh_shown = -1;  // the refresh rate in minutes the page opened with

bool InRange(const NumberField& f, long value) { return value >= f.low && value <= f.high; }

// The field's number; false when it holds no number or one out of range.
bool ReadNumber(HWND page, const NumberField& f, long* value) {
  char text[32] = "";
  GetDlgItemTextA(page, f.edit, text, sizeof text);
  char* end = nullptr;
  *value = strtol(text, &end, 10);
  // Refuses an empty field and trailing characters such as "12x". A number too long for strtol
  // comes back as the largest or smallest long and fails the range test. The value is written even
  // on failure, so callers must look at the result first.
  return end != text && *end == '\0' && InRange(f, *value);
}

void SetNumber(HWND page, int id, long value) {
  char text[24];
  snprintf(text, sizeof text, "%ld", value);
  SetDlgItemTextA(page, id, text);
}

// Puts the default back, shows which range holds and keeps the sheet on
// this page.
LRESULT RefuseNumber(HWND page, const NumberField& f) {
  SetNumber(page, f.edit, f.fallback);
  HWND edit = GetDlgItem(page, f.edit);
  SendMessageA(edit, EM_SETSEL, 0, -1);
  SetFocus(edit);
  HWND sheet = GetParent(page);
  // Applying a sheet also reaches pages that are not in front, so this page is brought forward
  // before the message appears.
  PropSheet_SetCurSel(sheet, nullptr, PropSheet_HwndToIndex(sheet, page));
  char format[kLngStringSize], text[2 * kLngStringSize];
  LoadLngString(f.bad_text, format);
  // The language text is the format and receives the low limit, the high limit and the default, in
  // that order.
  snprintf(text, sizeof text, format, f.low, f.high, f.fallback);
  MessageBoxA(page, text, kMessageCaption, MB_OK | MB_ICONINFORMATION);
  return PSNRET_INVALID_NOCHANGEPAGE;
}

void EnableTitleCache(HWND page, bool on) {
  EnableWindow(GetDlgItem(page, IDE_LOGOPT_TITLE_CACHE_SIZE), on);
  EnableWindow(GetDlgItem(page, IDE_LOGOPT_TITLE_CACHE_DAYS), on);
}

void Start(HWND page, const GeneralOptionsDefaults& defaults, HFONT bold_font) {
  // One entry that starts at 0 seconds with a step of 1, so holding the arrow down never speeds
  // up.
  static const UDACCEL kStep{0, 1};
  for (const NumberField* f : kNumberFields) {
    HWND spin = GetDlgItem(page, f->spin);
    SendMessageA(spin, UDM_SETBASE, 10, 0);
    SendMessageA(spin, UDM_SETRANGE32, f->low, f->high);
    SendMessageA(spin, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&kStep));
  }
  // Absent keys show what the engine and the program use without them.
  long dns = GetModuleProfileInt("Defaults", "DNSCacheEntries", 50000) / 1000;
  if (!InRange(kDnsField, dns)) dns = kDnsField.fallback;
  SetNumber(page, IDE_LOGOPT_DNS, dns);
  // The program's refresh rate is in seconds; a rate under a minute shows
  // as one, so a refresh that runs never shows as off.
  const int seconds = GetListRefreshRate();
  // Rounds up: 90 seconds show as 2 minutes and 1 second as 1, while 0 or less shows as 0, meaning
  // off.
  long minutes = seconds <= 0 ? 0 : (seconds + 59) / 60;
  if (minutes > kRefreshField.high) minutes = kRefreshField.fallback;
  // Remembers the rounded figure, not the seconds, so applying an untouched page leaves a stored
  // 90 seconds as it is.
  g_refresh_shown = static_cast<int>(minutes);
  SetNumber(page, IDE_LOGOPT_REFRESH, minutes);
  long session = GetModuleProfileInt("Defaults", "CachedTime", 1800) / 60;
  if (!InRange(kSessionField, session)) session = kSessionField.fallback;
  SetNumber(page, IDE_LOGOPT_SESSION, session);

  // The key says the opposite of the box: 0 means titles are looked up and the box is ticked.
  Check(page, IDX_LOGOPT_TITLES, GetModuleProfileInt("Defaults", "NoHTMLTitles", defaults.no_html_titles) == 0);
  const int cache = GetModuleProfileInt("Defaults", "TitleCacheSize", defaults.title_cache_size);
  // The cache has no switch of its own; a size of 0 stands for off.
  Check(page, IDX_LOGOPT_TITLE_CACHE, cache != 0);
  SetNumber(page, IDE_LOGOPT_TITLE_CACHE_SIZE, cache);
  // The lifespan is stored in seconds, 86400 to the day, and part days are dropped.
  SetNumber(page, IDE_LOGOPT_TITLE_CACHE_DAYS, GetModuleProfileInt("Defaults", "TitleCacheLifespan", defaults.title_cache_lifespan) / 86400);
  EnableTitleCache(page, cache != 0);
  int graph = GetModuleProfileInt("Report", "Graph Type", 0);
  // Only 1 selects JPEG; larger values are treated as 0, which is GIF.
  if (graph > 1) graph = 0;
  CheckRadioButton(page, IDR_LOGOPT_GIF, IDR_LOGOPT_JPEG, graph == 1 ? IDR_LOGOPT_JPEG : IDR_LOGOPT_GIF);
  static const int kBold[] = {IDT_LOGOPT_GENERAL_GROUP1, IDT_LOGOPT_GENERAL_GROUP2, IDT_LOGOPT_GENERAL_GROUP3};
  if (bold_font)
    for (int id : kBold) vxh::SwitchFontToBold(page, id, bold_font);
}

// A spin step: shown only when it stays in range; a field out of range
// starts again from the default.
LRESULT Spin(HWND page, const NMUPDOWN* step) {
  for (const NumberField* f : kNumberFields) {
    if (static_cast<int>(step->hdr.idFrom) != f->spin) continue;
    long value;
    // The usable value is written back before the step is tested, so bad text is replaced even
    // when the step is then refused.
    if (!ReadNumber(page, *f, &value)) value = f->fallback;
    SetNumber(page, f->edit, value);
    const long next = value + step->iDelta;
    // TRUE tells the spin control to reject the step. With the DNS field at 250 a step of 1 gives
    // 251, so the field keeps 250.
    if (!InRange(*f, next)) return TRUE;
    SetNumber(page, f->edit, next);
    return FALSE;
  }
  return FALSE;
}

LRESULT Apply(HWND page) {
  long dns, refresh, session;
  // Each of the three numbers is written as soon as it has passed, so a refusal at the refresh
  // field comes after the DNS size has been stored.
  if (!ReadNumber(page, kDnsField, &dns)) return RefuseNumber(page, kDnsField);
  char text[24];
  snprintf(text, sizeof text, "%ld", dns * 1000);
  WriteModuleProfileString("Defaults", "DNSCacheEntries", text);
  if (!ReadNumber(page, kRefreshField, &refresh)) return RefuseNumber(page, kRefreshField);
  // Writing only a changed rate keeps a stored rate that is not a whole number of minutes.
  if (refresh != g_refresh_shown) {
    WriteBaseProfileInt("Defaults", "ListRefreshRate", static_cast<int>(refresh * 60));
    g_refresh_shown = static_cast<int>(refresh);
  }
  if (!ReadNumber(page, kSessionField, &session)) return RefuseNumber(page, kSessionField);
  WriteModuleProfileInt("Defaults", "CachedTime", static_cast<int>(session * 60));
  WriteModuleProfileInt("Defaults", "NoHTMLTitles", Checked(page, IDX_LOGOPT_TITLES) ? 0 : 1);
  // GetDlgItemInt gives 0 for text that is no number, which turns the cache off.
  WriteModuleProfileInt("Defaults", "TitleCacheSize",
                        static_cast<int>(GetDlgItemInt(page, IDE_LOGOPT_TITLE_CACHE_SIZE, nullptr, FALSE)));
  const UINT days = GetDlgItemInt(page, IDE_LOGOPT_TITLE_CACHE_DAYS, nullptr, FALSE);
  // 24855 days make 2147472000 seconds, the most whole days that fit a 32-bit int; one day more
  // would overflow.
  WriteModuleProfileInt("Defaults", "TitleCacheLifespan", static_cast<int>(days > 24855 ? 24855 : days) * 86400);
  WriteModuleProfileInt("Report", "Graph Type", Checked(page, IDR_LOGOPT_GIF) ? 0 : 1);
  return PSNRET_NOERROR;
}

void FlushDnsCache(HWND page) {
  // The cache is flushed only on a Yes, and at once, without waiting for Apply.
  if (MessageBoxA(page, LoadLngString(IDS_LOGOPT_FLUSH_DNS, 0), kMessageCaption, MB_YESNO | MB_ICONWARNING) == IDYES)
    RIR_FlushDNSCache(0);
}

}  // namespace

void GeneralOptions_Start(HWND page, const GeneralOptionsDefaults& defaults, HFONT bold_font) {
  Start(page, defaults, bold_font);
}

// True for a click on any control of the page, including those that need no action here; other
// notifications give false.
bool GeneralOptions_Command(HWND page, WPARAM wparam) {
  if (HIWORD(wparam) != BN_CLICKED) return false;
  if (LOWORD(wparam) == IDB_LOGOPT_FLUSH_DNS) FlushDnsCache(page);
  if (LOWORD(wparam) == IDX_LOGOPT_TITLE_CACHE) {
    const bool on = Checked(page, IDX_LOGOPT_TITLE_CACHE);
    // Ticking the box puts in 500 and clearing it puts in 0, the size Apply stores and Start reads
    // back as off.
    SetNumber(page, IDE_LOGOPT_TITLE_CACHE_SIZE, on ? 500 : 0);
    EnableTitleCache(page, on);
  }
  return true;
}

// The result has to reach the spin control as the answer to its notification, since nonzero is
// what stops the step.
LRESULT GeneralOptions_Spin(HWND page, const NMUPDOWN* step) { return Spin(page, step); }
// The result is a PSNRET value for the property sheet: PSNRET_NOERROR once everything is stored,
// otherwise the refusal that keeps the sheet open.
LRESULT GeneralOptions_Apply(HWND page) { return Apply(page); }

}  // namespace vxlog
