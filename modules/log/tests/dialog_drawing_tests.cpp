// The module's drawing helpers, custom text control and owner-drawn list
// rows, drawn into one window whose screenshot is kept for a look.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "custom_text.h"
#include "drawing.h"
#include "module_state.h"
#include "small_dialogs.h"
#include "vx_keys_timers.h"
#include "vx_testkit.h"
#include "vx_ui.h"
#include "vx_windows.h"

namespace {

// Control id given to the placeholder static in these tests. The id 4242 used further down belongs
// to no child, so it stands for a missing control.
constexpr int kStatic = 200;

// Gives each test its own visible top-level window. Child controls are destroyed along with it, so
// a test destroys a control itself only when it wants to check what that does.
class DialogDrawing : public ::testing::Test {
 protected:
  // Runs once, before the first test. Both window classes must be registered before
  // CreateWindowExA can create a list view or a custom text control by class name.
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    ASSERT_TRUE(vxlog::RegisterCustomTextClass(GetModuleHandleA(nullptr)));
  }
  void SetUp() override {
    window_ = CreateWindowExA(0, "STATIC", "Drawing helpers", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 640, 420,
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override { DestroyWindow(window_); }

  // For a child window the menu parameter carries the control id. The id is widened to INT_PTR
  // first so that the cast to a handle starts from a pointer-sized value.
  HWND add_static(int id, const char* text, DWORD style, int x, int y, int w, int h) {
    return CreateWindowExA(0, "STATIC", text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, window_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  // The options pointer travels as the creation parameter, and the control writes its results,
  // such as the font, back into the same struct. The 10 by 10 size at the origin is only a start:
  // the control moves itself over its static.
  HWND add_custom_text(vxlog::CustomTextOptions* options) {
    return CreateWindowExA(0, vxlog::kCustomTextClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, window_, nullptr,
                           GetModuleHandleA(nullptr), options);
  }
  HWND window_ = nullptr;
};

TEST_F(DialogDrawing, CustomTextStandsInForItsStaticAndBlinks) {
  HWND label = add_static(kStatic, "Report finished", SS_CENTER, 10, 10, 300, 40);
  vxlog::CustomTextOptions fitted{};
  fitted.static_id = kStatic;
  fitted.face = vxlog::kFaceTimes;
  fitted.bold = 1;
  fitted.text_colour = RGB(0, 0, 160);
  fitted.flags = vxlog::kTextBlink;
  HWND control = add_custom_text(&fitted);
  ASSERT_NE(control, nullptr);
  EXPECT_FALSE(IsWindowVisible(label));
  EXPECT_EQ(fitted.static_window, label);
  // The mask drops the other style bits, such as WS_CHILD, and leaves only the static's type, here
  // the centring.
  EXPECT_EQ(fitted.static_style & SS_TYPEMASK, SS_CENTER);
  ASSERT_NE(fitted.font, nullptr);
  RECT in_parent;
  vxh::GetChildRectInParent(window_, control, &in_parent);
  // The control was created at 0 with height 10, so a left edge of 10 and a height of 40 can only
  // come from the static's rectangle.
  EXPECT_EQ(in_parent.left, 10);
  EXPECT_EQ(in_parent.bottom - in_parent.top, 40);
  // The fitted font is the largest whose text is no taller than the static.
  LOGFONTA font{};
  GetObjectA(fitted.font, sizeof font, &font);
  // The lower bound catches a font that fits merely by being tiny. The measurement below supplies
  // the upper bound of 40.
  EXPECT_GT(font.lfHeight, 20);
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, fitted.font);
  // DT_CALCRECT draws nothing and shrinks this rectangle to the text. A width of 1000 leaves room
  // for the text on one line, so the height measured is that of a single line.
  RECT measured{0, 0, 1000, 1000};
  DrawTextA(dc, "Report finished", -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  EXPECT_LE(measured.bottom - measured.top, 40);

  // Sending the timer message directly runs the handler before SendMessageA returns, so no real
  // interval has to pass. The first tick hides the text and the second shows it again.
  SendMessageA(control, WM_TIMER, vxlog::kBlinkTimer, 0);
  EXPECT_TRUE(fitted.flags & vxlog::kTextHiddenPhase);
  SendMessageA(control, WM_TIMER, vxlog::kBlinkTimer, 0);
  EXPECT_FALSE(fitted.flags & vxlog::kTextHiddenPhase);
  DestroyWindow(control);
  EXPECT_EQ(fitted.font, nullptr);

  // A control whose static is missing removes itself.
  vxlog::CustomTextOptions orphan{};
  orphan.static_id = 4242;
  orphan.height = 12;
  EXPECT_EQ(add_custom_text(&orphan), nullptr);
  EXPECT_EQ(orphan.font, nullptr);
}

TEST_F(DialogDrawing, ControlsFitShowAndHide) {
  HWND picture = add_static(kStatic, "", SS_LEFT, 20, 20, 100, 100);
  // Zero sizes without LR_DEFAULTSIZE load the picture at its own size. It is not loaded as
  // shared, so the test owns it and deletes it below.
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(VXUI_GetBitmapInstance(), MAKEINTRESOURCEA(VXUI_GetBitmapResource(8)),
                                                   IMAGE_BITMAP, 0, 0, 0));
  ASSERT_NE(bitmap, nullptr);
  WORD w = 0, h = 0;
  vxlog::GetBitmapSize(bitmap, &w, &h);
  EXPECT_EQ(w, 48);
  EXPECT_EQ(h, 48);
  vxlog::FitControlToBitmap(window_, kStatic, bitmap);
  RECT r;
  vxh::GetChildRectInParent(window_, picture, &r);
  EXPECT_EQ(r.right - r.left, 50);  // the picture and a one-pixel border
  // The narrower control stays centred where the old one was: 20 + (100 - 50) / 2 = 45.
  EXPECT_EQ(r.left, 20 + (100 - 50) / 2);
  // Never larger than the control was.
  MoveWindow(picture, 20, 20, 30, 30, FALSE);
  vxlog::FitControlToBitmap(window_, kStatic, bitmap);
  vxh::GetChildRectInParent(window_, picture, &r);
  // The picture would need 50 pixels, but the control is only 30 wide, so it keeps its 30.
  EXPECT_EQ(r.right - r.left, 30);
  DeleteObject(bitmap);

  // The result tells whether the control exists, not whether it was visible: hiding and showing
  // both give 1, and an unknown id gives 0.
  EXPECT_EQ(vxlog::ShowDialogControl(window_, kStatic, 0), 1);
  EXPECT_FALSE(IsWindowVisible(picture));
  EXPECT_EQ(vxlog::ShowDialogControl(window_, kStatic, 1), 1);
  EXPECT_TRUE(IsWindowVisible(picture));
  EXPECT_EQ(vxlog::ShowDialogControl(window_, 4242, 1), 0);

  HDC screen = GetDC(window_);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = nullptr;
  HBITMAP made = vxlog::CreateMemoryBitmap(screen, memory, 16, 8, &old);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(old, nullptr);
  // Takes addresses so that it can clear all three handles as well as free them. The screen DC
  // came from GetDC and is released separately.
  vxlog::FreeMemoryDC(&memory, &made, &old);
  EXPECT_EQ(memory, nullptr);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(old, nullptr);
  ReleaseDC(window_, screen);
}

TEST_F(DialogDrawing, TheTabHookIsInstalledOncePerThread) {
  // Expects 1 only because this thread has no hook yet, so the removal at the end also leaves the
  // thread ready for another run.
  EXPECT_EQ(vxlog::InstallThreadTabKeyHook(), 1);
  EXPECT_EQ(vxlog::InstallThreadTabKeyHook(), 0);
  EXPECT_TRUE(vxh::RemoveTabKeyHook());
}

// Everything drawn together, for a look at the screenshot: the etched
// background, a black frame, a transparent picture, custom texts (fitted,
// fixed, right-aligned on a colour) and a list view with state pictures whose
// cells shorten with "...".
TEST_F(DialogDrawing, AScreenshotOfEveryHelper) {
  add_static(kStatic, "Fitted bold Arial", SS_CENTER, 200, 20, 220, 36);
  add_static(kStatic + 1, "Right-aligned, 14 high", SS_RIGHT, 200, 62, 220, 24);
  vxlog::CustomTextOptions fitted{};
  fitted.static_id = kStatic;
  fitted.bold = 1;
  fitted.flags = vxlog::kTextTransparent;
  vxlog::CustomTextOptions fixed{};
  fixed.static_id = kStatic + 1;
  fixed.height = 14;
  fixed.italic = 1;
  fixed.text_colour = RGB(255, 255, 255);
  fixed.back_colour = RGB(0, 96, 160);
  ASSERT_NE(add_custom_text(&fitted), nullptr);
  ASSERT_NE(add_custom_text(&fixed), nullptr);

  // With LVS_OWNERDRAWFIXED the list asks its parent to draw each row through WM_DRAWITEM, which
  // is why the parent window is subclassed below.
  HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_OWNERDRAWFIXED,
                              20, 180, 560, 150, window_, reinterpret_cast<HMENU>(300), nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
  const char* names[] = {"Report", "Folder", "x"};
  // The last column is just 14 pixels wide, so even a short word such as "shown" has to be cut.
  const int widths[] = {160, 380, 14};
  for (int c = 0; c < 3; ++c) {
    LVCOLUMNA column{};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = widths[c];
    column.pszText = const_cast<char*>(names[c]);
    SendMessageA(list, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&column));
  }
  // Tabs separate the cells. The third row ends in a tab and so has an empty last cell.
  vxlog::AddTabbedListRow(list, "Daily summary\tC:\\Reports\\daily\tshown");
  vxlog::AddTabbedListRow(list, "A description far too long for its column\tC:\\Reports\\a folder whose name goes "
                                "on and on past the edge of the column\t!");
  vxlog::AddTabbedListRow(list, "Weekly\tC:\\Reports\\weekly\t");
  ListView_SetCheckState(list, 0, TRUE);
  ListView_SetItemState(list, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);

  // The window's own painting is replaced by a subclass that draws the
  // helpers' part and hands WM_DRAWITEM to the list routine.
  static int drawn = 0;
  // Starts at -1 so that a final 0 proves the routine was called and declined to draw. Both
  // counters are static because a lambda used as a window procedure cannot capture locals.
  static int skipped = -1;
  // The inner call runs first: it installs the new procedure and returns the previous one, which
  // the outer call keeps in the window's user data for forwarding and for restoring at the end.
  SetWindowLongPtrA(window_, GWLP_USERDATA,
                    SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp,
                                                                                              LPARAM lp) -> LRESULT {
                      auto base = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_USERDATA));
                      if (m == WM_PAINT) {
                        PAINTSTRUCT ps;
                        HDC dc = BeginPaint(w, &ps);
                        vxlog::PaintEtchedBackground(w, dc);
                        // Covers both 48-pixel pictures, which span 30 to 78 and 100 to 148 across
                        // and 40 to 88 down. It is filled after the background and before the
                        // pictures, since later drawing covers earlier.
                        RECT frame{18, 18, 172, 112};
                        FillRect(dc, &frame, GetSysColorBrush(COLOR_WINDOW));
                        vxlog::DrawBlackFrame(dc, &frame);
                        // The handle comes from a cache, so it is not deleted after drawing.
                        HBITMAP pic = VXUI_GetBitmapHandleFromCache(nullptr, VXUI_GetBitmapResource(6),
                                                                    VXUI_GetBitmapInstance());
                        vxlog::DrawTransparentBitmap(dc, pic, nullptr, 30, 40, 0, 0, 48, 48, RGB(255, 0, 255));
                        HBITMAP other = VXUI_GetBitmapHandleFromCache(nullptr, VXUI_GetBitmapResource(2),
                                                                      VXUI_GetBitmapInstance());
                        vxlog::DrawTransparentBitmap(dc, other, nullptr, 100, 40, 0, 0, 48, 48, RGB(255, 0, 255));
                        EndPaint(w, &ps);
                        return 0;
                      }
                      if (m == WM_DRAWITEM) {
                        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
                        drawn += vxlog::DrawStateListViewItem(item);
                        // A copy with no action bits set asks for nothing to be drawn, and the
                        // routine must return 0 for it. The list's own structure stays unchanged.
                        DRAWITEMSTRUCT none = *item;
                        none.itemAction = 0;
                        skipped = vxlog::DrawStateListViewItem(&none);
                        return TRUE;
                      }
                      return CallWindowProcA(base, w, m, wp, lp);
                    })));
  InvalidateRect(window_, nullptr, TRUE);
  // Paints the parent at once. Pumping messages afterwards lets the child controls paint and the
  // list request its rows before the screenshot.
  UpdateWindow(window_);
  vxtest::pump_messages(300);
  // Three rows drawn once each give 3, and repaints may add more, so only the minimum is fixed.
  EXPECT_GE(drawn, 3);
  EXPECT_EQ(skipped, 0);
  EXPECT_FALSE(vxtest::take_screenshot("log_dialog_drawing").empty());
  // Puts the original procedure back before TearDown destroys the window.
  SetWindowLongPtrA(window_, GWLP_WNDPROC, GetWindowLongPtrA(window_, GWLP_USERDATA));
}

}  // namespace
