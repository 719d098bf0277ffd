// The print job: the print dialog with its hook, the progress dialog, the
// abort procedure, and the pages with margins, tab stops, a centred footer
// and the font and colour switches inside lines.
#include <windows.h>

#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "vx_host_message.h"
#include "vx_language_resources.h"
#include "vx_printing.h"
#include "vx_program_folder.h"
#include "vx_text_viewer.h"
#include "vx_windows.h"

namespace vxh {
namespace {

constexpr int kLastPageId = 16310;
constexpr int kCurrentPageId = 16320;
constexpr int kHelpId = 16200;
constexpr WORD kPrintingTemplate = 160;
constexpr char kDocumentName[] = "Vexlanes(tm) Report";

// One job at a time: the flag the progress dialog sets, and its window.
volatile bool g_abort = false;
HWND g_progress = nullptr;
// While this is set, PrintMegaViewerText draws on the seam's device context through its page
// functions and opens no printer dialog.
const PrinterSeam* g_seam = nullptr;

int RealStartDoc(void*, HDC dc, const DOCINFOA* doc) { return StartDocA(dc, doc); }
int RealStartPage(void*, HDC dc) { return StartPage(dc); }
int RealEndPage(void*, HDC dc) { return EndPage(dc); }
int RealEndDoc(void*, HDC dc) { return EndDoc(dc); }
const PrintPages kPrinterPages = {RealStartDoc, RealStartPage, RealEndPage, RealEndDoc, nullptr};

void Say(HWND owner, UINT text, UINT caption) { ShowHostMessageId(owner, text, caption, MB_OK | MB_ICONEXCLAMATION); }

void OpenHelpContents(HWND owner) {
  const std::string path = GetProgramFolderPath() + "VEXLANE.HLP";
  WinHelpA(owner, path.c_str(), HELP_CONTENTS, 0);
}

// Rounds up, so 120 lines at 60 per page make 2 pages and 121 make 3. An empty text still counts
// as one page.
int PageCount(long lines, long per_page) { return lines <= 0 || per_page <= 0 ? 1 : static_cast<int>((lines - 1) / per_page + 1); }

// The state of a line's slot switches: what was in force before the first.
struct LineStyle {
  bool switched = false;
  COLORREF colour = 0;
  HGDIOBJ font = nullptr;
};

// Switches to slot n inside a line. Quality 0 changes font and colour, 1 the font only, 2 the
// colour only. Slots are numbered from 1, so the array needs slot_count + 1 entries. A slot's font
// is created on first use and stays in the slot until PrintViewerLines deletes it.
void ApplySlot(HDC dc, HWND owner, int n, int slot_count, FontSlot* slots, int quality, LineStyle& st) {
  if (n < 1 || n > slot_count) return;
  FontSlot& slot = slots[n];
  const bool first = !st.switched;
  // Only the first switch in a line records the colour and font to return to; later ones would
  // record another slot's.
  if (first) {
    st.switched = true;
    st.colour = GetTextColor(dc);
  }
  if (quality == 0 || quality == 2) {
    // A black slot keeps the line's starting colour.
    SetTextColor(dc, slot.record.colour == 0 && st.colour != 0 ? st.colour : slot.record.colour);
  }
  if (quality == 0 || quality == 1) {
    if (!slot.font && slot.record.face[0]) {
      slot.font = CreatePrinterFont(dc, &slot.record);
      if (!slot.font) Say(owner, 9210, 9209);
    }
    if (slot.font) {
      HGDIOBJ was = SelectObject(dc, slot.font);
      if (first) st.font = was;
    } else if (!first && st.font) {
      SelectObject(dc, st.font);
    }
  }
}

}  // namespace

void SetPrinterSeam(const PrinterSeam* seam) { g_seam = seam; }

// Prints the viewer's lines on dc, with slot 1 as the main font and the printer calls made through
// pages. A from_page of 0 prints everything. Fonts left in slots 1 to slot_count are deleted at
// the end, so the caller must not keep using those handles.
PrintOutcome PrintViewerLines(HDC dc, const PrintPages& pages, HWND view, int slot_count, FontSlot* slots,
                              int tab_count, const WORD* tabs, int from_page, int to_page) {
  const PrintSettings s = ReadPrintSettings();
  const long count = static_cast<long>(SendMessageA(view, TVM_LINECOUNT, 0, 0));
  // All positions below are device pixels with y growing downwards, which MM_TEXT provides; the
  // old mode is put back at the end.
  const int mode = SetMapMode(dc, MM_TEXT);
  HGDIOBJ before = nullptr;
  PrintOutcome outcome = PrintOutcome::kPrinted;
  slots[1].font = slot_count >= 1 ? CreatePrinterFont(dc, &slots[1].record) : nullptr;
  HFONT main = slots[1].font;
  if (!main) {
    Say(view, 9214, 9213);
    outcome = PrintOutcome::kNoFont;
  } else {
    before = SelectObject(dc, main);
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
    const int dpi_x = GetDeviceCaps(dc, LOGPIXELSX), dpi_y = GetDeviceCaps(dc, LOGPIXELSY);
    const int line_height = std::max(1, static_cast<int>(tm.tmHeight + tm.tmExternalLeading));
    // Tab stops come in columns of about four thirds of the average character width: 30 pixels
    // give a unit of 40, so a stop at 8 lies 320 pixels in.
    const int unit = tm.tmAveCharWidth + tm.tmAveCharWidth / 3;
    const int left = MarginPixels(s.left, dpi_x), right = MarginPixels(s.right, dpi_x);
    const int top = MarginPixels(s.top, dpi_y), bottom = MarginPixels(s.bottom, dpi_y);
    const int footer_y = height - line_height;
    // The middle of the space between the margins: width 4800 with 300 left and 100 right gives
    // 2500.
    const int centre = (width - left - right) / 2 + left;
    // The footer's height is not taken off here, so it is the bottom margin that keeps text clear
    // of the footer.
    const long per_page = (height - top - bottom) / line_height;
    int stops[TEXTVIEW_TAB_STOPS];
    const int stop_count = std::clamp(tab_count, 0, TEXTVIEW_TAB_STOPS);
    for (int k = 0; k < stop_count; ++k) stops[k] = tabs[k] * unit;  // from the left margin

    if (per_page <= 0) {
      // Not one line fits between the margins: nothing is printed.
      Say(view, 9216, 9215);
      outcome = PrintOutcome::kNoRoom;
    } else {
      // Has to be cleared for each job, because destroying the previous progress dialog set it.
      g_abort = false;
      SetAbortProc(dc, AbortFunc);
      DOCINFOA doc = {sizeof doc, kDocumentName, nullptr, nullptr, 0};
      if (pages.start_doc(pages.context, dc, &doc) <= 0) {
        Say(view, 9212, 9211);
        outcome = PrintOutcome::kNoDocument;
      } else {
        long first = 0, end = count;
        if (from_page > 0 && to_page >= from_page) {
          first = (from_page - 1) * per_page;
          end = std::min(static_cast<long>(to_page) * per_page, count);
        }
        // The footer shows the page total of the whole text, while the progress dialog counts only
        // up to the end of the chosen range.
        const int total = PageCount(count, per_page);
        const int last_page = PageCount(end, per_page);
        if (!UnattendedRun()) {
          g_progress = CreateDialogIndirectParamA(LanguageModule(), LoadDialogTemplate(kPrintingTemplate), view,
                                                  PrintingDlg, MAKELPARAM(first / per_page + 1, last_page));
          // AbortFunc dispatches messages during the job, so without this the user could work in
          // the view while its lines are being read.
          EnableWindow(view, FALSE);
          if (g_progress) ShowWindow(g_progress, SW_SHOW);
        }
        std::string line;
        std::string run;
        line.reserve(2048);
        run.reserve(2048);
        // Lines already placed on the current page; 0 marks a new page, which gets its footer
        // before its first line.
        long k = 0;
        bool going = pages.start_page(pages.context, dc) > 0;
        // Cancel takes effect at the next page break, as a printer's own
        // EndPage does through the abort procedure: the page under way is kept.
        for (long l = first; going && l < end; ++l) {
          // A line whose first switch had no font to select can end with another slot's font still
          // in place, so the main one is selected again for the footer and the text.
          SelectObject(dc, main);
          if (k == 0) {
            const int page = static_cast<int>(l / per_page + 1);
            if (g_progress) SendMessageA(g_progress, WM_USER, 0, MAKELPARAM(page, last_page));
            char footer[kTextSlotSize + 32];
            snprintf(footer, sizeof footer, LoadTextString(9208, 3), page, total);
            SIZE size = {};
            GetTextExtentPoint32A(dc, footer, static_cast<int>(strlen(footer)), &size);
            TextOutA(dc, centre - size.cx / 2, footer_y, footer, static_cast<int>(strlen(footer)));
          }
          SendMessageA(view, TVM_SETCURRENT, static_cast<WPARAM>(l + 1), 0);
          GetViewerLine(view, 0, true, line);
          if (!line.empty()) {
            const int y = static_cast<int>(k) * line_height + top;
            int x = left;
            LineStyle st;
            // Draws the text gathered so far and moves x past it. It must run before a switch,
            // because a run is drawn and measured in the font selected at that moment.
            auto print = [&] {
              if (run.empty()) return;
              if (stop_count) {
                // The returned low word is the width drawn. Tab stops are measured from the left
                // margin, not from x, so they stay in place when a run starts in mid-line.
                x += LOWORD(TabbedTextOutA(dc, x, y, run.data(), static_cast<int>(run.size()), stop_count, stops, left));
              } else {
                SIZE size = {};
                TextOutA(dc, x, y, run.data(), static_cast<int>(run.size()));
                GetTextExtentPoint32A(dc, run.data(), static_cast<int>(run.size()), &size);
                x += size.cx;
              }
              run.clear();
            };
            for (size_t b = 0; b < line.size(); ++b) {
              const char c = line[b];
              // Byte 1 is followed by a slot number: "ab", 1, 3, "cd" prints ab, switches to slot
              // 3 and prints cd. Byte 2 and the one after it are skipped.
              if (c == '\x01' && b + 1 < line.size()) {
                print();
                ApplySlot(dc, view, static_cast<unsigned char>(line[b + 1]), slot_count, slots, s.quality, st);
                ++b;
              } else if (c == '\x02') {
                ++b;
              } else {
                run += c;
              }
            }
            print();
            if (st.switched) {
              SetTextColor(dc, st.colour);
              if (st.font) SelectObject(dc, st.font);
            }
          }
          if (++k == per_page) {
            k = 0;
            // A new page starts only if lines remain, so a text that exactly fills its last page
            // is not followed by a blank one.
            going = pages.end_page(pages.context, dc) > 0 && !g_abort && l + 1 < end &&
                    pages.start_page(pages.context, dc) > 0;
          }
        }
        // Closes a partly filled page; a full one was closed in the loop and left k at 0.
        if (k > 0) pages.end_page(pages.context, dc);
        pages.end_doc(pages.context, dc);
        // Must be read before the progress dialog is destroyed, since its WM_DESTROY sets the flag
        // too.
        if (g_abort) outcome = PrintOutcome::kCancelled;
        if (g_progress) DestroyWindow(g_progress);
        g_progress = nullptr;
        EnableWindow(view, TRUE);
      }
    }
  }
  // A font must not be selected in the device context when it is deleted, so the earlier one goes
  // back first.
  if (before) SelectObject(dc, before);
  for (int n = 1; n <= slot_count; ++n) {
    if (slots[n].font) DeleteObject(slots[n].font);
    slots[n].font = nullptr;
  }
  SetMapMode(dc, mode);
  return outcome;
}

}  // namespace vxh

using vxh::FontSlot;

// Picks a printer and prints the viewer's text. Mode 0 lets the user choose pages, mode 1 does
// not. In mode 1, keep_printer 1 hands the chosen printer to the caller through names and
// settings, and keep_printer 0 with both handles filled prints on that printer without a dialog.
// Returns 0 without a usable slot or device context, otherwise 1, whatever outcome
// PrintViewerLines reports.
extern "C" int WINAPI PrintMegaViewerText(HWND view, int slot_count, FontSlot* slots, int tab_count, const WORD* tabs,
                                          int mode, int keep_printer, HGLOBAL* names, HGLOBAL* settings) {
  using namespace vxh;
  if (!slots || slot_count < 1) return 0;
  if (g_seam) {
    PrintViewerLines(g_seam->dc, g_seam->pages, view, slot_count, slots, tab_count, tabs, g_seam->from_page,
                     g_seam->to_page);
    return 1;
  }
  const long count = static_cast<long>(SendMessageA(view, TVM_LINECOUNT, 0, 0));
  // Serves only the dialog's page limits; PrintViewerLines works out the real page length for the
  // printer that is chosen.
  const int per_page0 = GetPrinterPageLineCount(slots[1].record.face, slots[1].record.points,
                                                slots[1].record.pitch_and_family);
  PRINTDLGA pd = {};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = view;
  const bool given = mode == 1 && names && settings && *names && *settings;
  HDC dc = nullptr;
  if (mode == 1 && keep_printer == 0 && given) {
    // The printer of an earlier view (or an unattended run): no dialog.
    auto* dn = static_cast<DEVNAMES*>(GlobalLock(*names));
    auto* dm = static_cast<DEVMODEA*>(GlobalLock(*settings));
    if (dn && dm) {
      // DEVNAMES holds its strings as offsets in characters from its own start, hence the char
      // pointer.
      const char* base = reinterpret_cast<const char*>(dn);
      dc = CreateDCA(base + dn->wDriverOffset, base + dn->wDeviceOffset, base + dn->wOutputOffset, dm);
    }
    if (dm) GlobalUnlock(*settings);
    if (dn) GlobalUnlock(*names);
    if (!dc) return 0;
  } else {
    pd.Flags = PD_RETURNDC | PD_ENABLEPRINTHOOK | PD_HIDEPRINTTOFILE | PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE;
    if (mode == 1) pd.Flags |= PD_NOPAGENUMS;
    pd.lpfnPrintHook = PrintHookFunc;
    pd.nMinPage = 1;
    // The dialog's page fields are 16 bits wide, so a longer text is capped at 65535.
    pd.nMaxPage = static_cast<WORD>(std::min(PageCount(count, per_page0), 0xFFFF));
    pd.nFromPage = 1;
    pd.nToPage = pd.nMaxPage;
    pd.nCopies = 1;
    if (given) {
      pd.hDevNames = *names;
      pd.hDevMode = *settings;
    }
    if (!PrintDlgA(&pd) || !pd.hDC) {
      // Handles that came from the caller remain the caller's, even when the dialog is cancelled.
      if (!given) {
        if (pd.hDevMode) GlobalFree(pd.hDevMode);
        if (pd.hDevNames) GlobalFree(pd.hDevNames);
      }
      return 0;
    }
    dc = pd.hDC;
  }
  // The dialog updates the flags, and PD_PAGENUMS remains set only if the user asked for a page
  // range.
  const bool range = mode == 0 && (pd.Flags & PD_PAGENUMS);
  PrintViewerLines(dc, kPrinterPages, view, slot_count, slots, tab_count, tabs, range ? pd.nFromPage : 0,
                   range ? pd.nToPage : 0);
  DeleteDC(dc);
  // From here the caller owns both handles and can pass them in again for the next text.
  if (mode == 1 && keep_printer == 1 && names && settings) {
    *names = pd.hDevNames;
    *settings = pd.hDevMode;
  } else if (!given) {
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
  }
  return 1;
}

extern "C" UINT_PTR CALLBACK PrintHookFunc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    // Copies and collation stay with the printer's own settings.
    for (int id : {1136, 1091, 1154, 1092, 1041}) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
    vxh::CenterWindowOnScreen(dialog);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == vxh::kHelpId) {
    vxh::OpenHelpContents(dialog);
    return TRUE;
  }
  return FALSE;
}

// Shows the page numbers and notes a cancel. Cancelling only sets g_abort and leaves the window
// open; PrintViewerLines destroys it once the job has ended.
extern "C" INT_PTR CALLBACK PrintingDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  using namespace vxh;
  switch (message) {
    case WM_INITDIALOG:
      CenterWindowOnScreen(dialog);
      // The creation parameter is packed like that of WM_USER, current page in the low word and
      // last page in the high one, so the first numbers are set by the same code.
      [[fallthrough]];
    case WM_USER: {
      char text[16];
      snprintf(text, sizeof text, "%d", static_cast<int>(HIWORD(lparam)));
      SetDlgItemTextA(dialog, kLastPageId, text);
      snprintf(text, sizeof text, "%d", static_cast<int>(LOWORD(lparam)));
      SetDlgItemTextA(dialog, kCurrentPageId, text);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDCANCEL) g_abort = true;
      if (LOWORD(wparam) == kHelpId) OpenHelpContents(dialog);
      return TRUE;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of this value itself, so they are masked off before
      // comparing.
      if ((wparam & 0xFFF0) == SC_CLOSE) {
        g_abort = true;
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      g_abort = true;
      // Keeps PrintViewerLines and AbortFunc from using a window that is gone.
      g_progress = nullptr;
      return FALSE;
  }
  return FALSE;
}

// GDI calls this while the job runs. Dispatching messages here lets the Cancel button respond
// during printing; returning FALSE ends the job.
extern "C" BOOL CALLBACK AbortFunc(HDC, int code) {
  using namespace vxh;
  if (code != 0) {
    ShowHostMessage(nullptr, "AbortFunc != 0", "Error", MB_OK | MB_ICONERROR);
    return FALSE;
  }
  MSG msg;
  while (!g_abort && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (g_progress && IsDialogMessageA(g_progress, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return !g_abort;
}
