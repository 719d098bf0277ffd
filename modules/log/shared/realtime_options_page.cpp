// The Real-Time page shared by the log modules' options sheets.
#include "realtime_options_page.h"

#include <prsht.h>

#include <string>

#include "create_report.h"
#include "language.h"
#include "memorized_reports.h"
#include "module_files.h"
#include "quillan_ini.h"
#include "realtime_options_ids.h"
#include "settings.h"
#include "shared_ids.h"
#include "vx_ui.h"
#include "vx_windows.h"

namespace vxlog {

// Fills the page from the [Defaults] keys that RealtimeOptions_Apply writes. The slider is not in
// the template but is created here, inside its frame.
void RealtimeOptions_Start(HWND page, HFONT bold_font, const char* default_template) {
  RECT r;
  GetWindowRect(GetDlgItem(page, IDC_LOGOPT_CPU_FRAME), &r);
  // GetWindowRect gives screen coordinates; the slider, a child of the page, needs them relative
  // to the page. The 2 converts both corners.
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
  InflateRect(&r, -1, -1);
  HWND slider = VXUI_CreateSliderControl(page, IDC_LOGOPT_CPU_SLIDER, &r, LoadLngString(IDS_LOGOPT_CPU_LABEL, 0));
  SendMessageA(slider, VXUI_SLIDER_SETPOS, GetRealtimeCPUUsage(), 0);

  // Without a profile the combo leaves out the profile-only ranges and
  // shows RTRange.
  RangePage_FillRangeCombo(page, nullptr);

  char file[300] = "";
  GetModuleProfileString("Defaults", "RTTemplate", default_template, file, sizeof file);
  // The key holds a file name while the combo lists descriptions, so the file's description is
  // read to find the entry to select.
  const std::string description =
      ReadMemorizedDescription((GetMemorizedFilesPattern(kMemorizedSummary, nullptr) + file).c_str());
  FillMemorizedReportList(GetDlgItem(page, IDC_LOGOPT_MEMORIZED), kMemorizedListCombo, kMemorizedSummary,
                          description.c_str());
  static const int kBold[] = {IDT_LOGOPT_CPU_GROUP, IDT_LOGOPT_RANGE_GROUP, IDT_LOGOPT_MEMORIZED_GROUP};
  if (bold_font)
    for (int id : kBold) vxh::SwitchFontToBold(page, id, bold_font);
}

LRESULT RealtimeOptions_Apply(HWND page) {
  const LRESULT usage = SendDlgItemMessageA(page, IDC_LOGOPT_CPU_SLIDER, VXUI_SLIDER_GETPOS, 0, 0);
  WriteModuleProfileInt("Defaults", "CPUUsage", static_cast<int>(usage));
  // The combo lacks the four profile-only ranges; the key counts in the
  // Range page's full list.
  const LRESULT item = SendDlgItemMessageA(page, IDC_RANGE_COMBO, CB_GETCURSEL, 0, 0);
  // Entry 0 stays 0, entry 1 becomes 5 and entry 3 becomes 7. Without a selection CB_GETCURSEL is
  // negative and the key keeps its old value.
  if (item >= 0) WriteModuleProfileInt("Defaults", "RTRange", static_cast<int>(item ? item + 4 : 0));
  HWND combo = GetDlgItem(page, IDC_LOGOPT_MEMORIZED);
  const LRESULT chosen = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  char description[kLngStringSize] = "";
  // CB_GETLBTEXT knows no buffer size, so the length is asked first; "less than" leaves room for
  // the terminator.
  if (chosen >= 0 && SendMessageA(combo, CB_GETLBTEXTLEN, chosen, 0) < static_cast<LRESULT>(sizeof description)) {
    SendMessageA(combo, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(description));
    std::string path;
    if (FindMemorizedReport(kMemorizedSummary, nullptr, description, nullptr, &path, false)) {
      // Only the file name is stored, since RealtimeOptions_Start puts the folder in front again.
      const size_t slash = path.find_last_of("\\/");
      WriteModuleProfileString("Defaults", "RTTemplate", path.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
    }
  }
  return PSNRET_NOERROR;
}

}  // namespace vxlog
