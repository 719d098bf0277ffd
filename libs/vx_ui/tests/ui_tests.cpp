// Dialogs, property sheets, bitmaps, 3-D frames and the library's windows,
// created for real on the test display and driven with messages.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "vx_testkit.h"
#include "vx_ui.h"
#include "vx_ui_tests_res.h"

namespace {
HINSTANCE Self() { return GetModuleHandleA(nullptr); }
// Green is the backdrop of the canvases, while red and blue occur in the test picture. A pixel
// that is still green was therefore not painted.
const COLORREF kGreen = RGB(0, 255, 0), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

// TRUE for WM_INITDIALOG lets the system set the first focus; FALSE for the rest leaves it to the
// default dialog handling. Nothing here ends a dialog, so the tests destroy theirs.
INT_PTR CALLBACK PlainDialog(HWND, UINT m, WPARAM, LPARAM) { return m == WM_INITDIALOG; }

// The dialog is modeless and has no owner. The caller must show it before reading pixels from it
// and destroy it at the end.
HWND TestDialog() {
  return CreateDialogIndirectParamA(Self(), VXUI_LANGDLGBOX_MAKEINTRESOURCE(IDD_TEST_DIALOG, Self()), nullptr,
                                    PlainDialog, 0);
}

// A memory surface of w x h filled with one colour.
struct Canvas {
  HDC dc;
  HBITMAP bm;
  // The bitmap the memory DC was created with, kept so that it can be selected again before the
  // canvas is torn down.
  HGDIOBJ old;
  Canvas(int w, int h, COLORREF fill) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap, and
    // one compatible with that would lose the colours.
    bm = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bm);
    HBRUSH b = CreateSolidBrush(fill);
    RECT rc{0, 0, w, h};
    FillRect(dc, &rc, b);
    DeleteObject(b);
  }
  ~Canvas() {
    // The order matters: GDI does not delete a bitmap while it is selected into a DC.
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
  // Points outside the bitmap give CLR_INVALID, so the checks must stay within the canvas size.
  COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
};

// A top-level window that records the WM_COMMAND ids it receives.
struct Parent {
  // Static because the window procedure is a lambda without captures. All Parent objects share the
  // list and the constructor clears it, so a test should have one Parent at a time.
  static inline std::vector<UINT> commands;
  HWND hwnd;
  Parent() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_COMMAND) commands.push_back(LOWORD(w));
      return DefWindowProcA(h, m, w, l);
    };
    wc.hInstance = Self();
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = "VxuiTestParent";
    // From the second Parent on, this fails because the class is already registered in the
    // process. The earlier registration serves just as well, so the result is not checked.
    RegisterClassA(&wc);
    commands.clear();
    // The window must be visible: child windows count as visible, and can be read back pixel by
    // pixel, only when their parent is shown.
    hwnd = CreateWindowA("VxuiTestParent", "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300, nullptr,
                         nullptr, Self(), nullptr);
  }
  // This also destroys the child windows a test created inside it.
  ~Parent() { DestroyWindow(hwnd); }
};
}  // namespace

TEST(Dialogs, TemplateCentringPositionAndBoldFont) {
  ASSERT_NE(VXUI_LANGDLGBOX_MAKEINTRESOURCE(IDD_TEST_DIALOG, Self()), nullptr);
  EXPECT_EQ(VXUI_LANGDLGBOX_MAKEINTRESOURCE(999, Self()), nullptr);
  HWND dlg = TestDialog();
  ASSERT_NE(dlg, nullptr);

  VXUI_CenterDialog(dlg);
  RECT me, area;
  GetWindowRect(dlg, &me);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  // The midpoints are compared with a tolerance of one pixel, since an odd width or height cannot
  // be halved exactly.
  EXPECT_NEAR((me.left + me.right) / 2, (area.left + area.right) / 2, 1);
  EXPECT_NEAR((me.top + me.bottom) / 2, (area.top + area.bottom) / 2, 1);

  HWND edit = GetDlgItem(dlg, IDC_TEST_EDIT);
  MoveWindow(edit, 10, 20, 30, 40, FALSE);
  RECT r;
  ASSERT_TRUE(VXUI_GetChildClientPosition(edit, &r));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  // MoveWindow takes a width and a height, but the rectangle holds edges: 10 + 30 = 40 and 20 + 40
  // = 60, in client coordinates of the dialog.
  EXPECT_EQ(r.right, 40);
  EXPECT_EQ(r.bottom, 60);

  HFONT bold = VXUI_GetBoldFaceFont(dlg);
  ASSERT_NE(bold, nullptr);
  LOGFONTA lf, dialogLf;
  GetObjectA(bold, sizeof lf, &lf);
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0)), sizeof dialogLf, &dialogLf);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_STREQ(lf.lfFaceName, dialogLf.lfFaceName);
  EXPECT_EQ(lf.lfHeight, dialogLf.lfHeight);
  // The handles themselves are compared, so the font is shared between callers and not created
  // anew.
  EXPECT_EQ(VXUI_GetBoldFaceFont(dlg), bold);  // one per face and size
  // A caller that deletes it gets a live font next time.
  DeleteObject(bold);
  HFONT again = VXUI_GetBoldFaceFont(dlg);
  // GetObjectType returns 0 for a deleted handle, so this fails if the deleted font is handed out
  // again. The handle values are not compared, because GDI may reuse a number.
  EXPECT_EQ(GetObjectType(again), static_cast<DWORD>(OBJ_FONT));
  DestroyWindow(dlg);
}

TEST(Dialogs, CentresOverAVisibleOwner) {
  Parent owner;
  MoveWindow(owner.hwnd, 100, 80, 600, 400, FALSE);
  HWND dlg = CreateDialogIndirectParamA(Self(), VXUI_LANGDLGBOX_MAKEINTRESOURCE(IDD_TEST_DIALOG, Self()),
                                        owner.hwnd, PlainDialog, 0);
  ASSERT_NE(dlg, nullptr);
  VXUI_CenterDialog(dlg);
  RECT me;
  GetWindowRect(dlg, &me);
  // The owner spans 100 to 700 across and 80 to 480 down, which puts its centre at (400, 280).
  EXPECT_NEAR((me.left + me.right) / 2, 400, 1);
  EXPECT_NEAR((me.top + me.bottom) / 2, 280, 1);
  DestroyWindow(dlg);
}

TEST(PropertySheets, ChildSheetInsideItsParentTakesDialogKeys) {
  Parent frame;
  PROPSHEETPAGEA page{};
  page.dwSize = sizeof page;
  // With this flag pResource points to a dialog template in memory, which is what the library
  // returns, instead of naming a resource.
  page.dwFlags = PSP_DLGINDIRECT;
  page.hInstance = Self();
  page.pResource = VXUI_LANGDLGBOX_MAKEINTRESOURCE(IDD_TEST_PAGE, Self());
  page.pfnDlgProc = PlainDialog;
  PROPSHEETHEADERA h{};
  h.dwSize = sizeof h;
  // PSH_PROPSHEETPAGE makes the header take its pages from ppsp. PSH_MODELESS makes the call
  // return the sheet's window at once, hence the cast of the result.
  h.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_MODELESS;
  h.hwndParent = frame.hwnd;
  h.hInstance = Self();
  h.pszCaption = "Options";
  h.nPages = 1;
  h.ppsp = &page;
  auto sheet = reinterpret_cast<HWND>(VXUI_PropertySheet(&h));
  ASSERT_TRUE(IsWindow(sheet));
  LONG style = GetWindowLongA(sheet, GWL_STYLE);
  EXPECT_TRUE(style & WS_CHILD);
  // WS_CAPTION consists of two bits, one of which is WS_BORDER. Comparing with the whole mask
  // allows a plain border and rejects a title bar.
  EXPECT_FALSE((style & WS_CAPTION) == WS_CAPTION);
  EXPECT_EQ(GetParent(sheet), frame.hwnd);
  EXPECT_NE(PropSheet_GetCurrentPageHwnd(sheet), nullptr);

  // The message is filled in by hand and never posted. The sheet must claim a Tab key aimed at a
  // control on its page, as it would in the program's message loop.
  MSG tab{};
  tab.hwnd = GetDlgItem(PropSheet_GetCurrentPageHwnd(sheet), IDC_TEST_EDIT);
  tab.message = WM_KEYDOWN;
  tab.wParam = VK_TAB;
  EXPECT_TRUE(IsPropertySheetMessage(sheet, &tab));
  DestroyWindow(sheet);
  // A loop may still hold the handle after the sheet is gone, so a dead or null sheet must leave
  // the message to the caller.
  EXPECT_FALSE(IsPropertySheetMessage(sheet, &tab));
  EXPECT_FALSE(IsPropertySheetMessage(nullptr, &tab));
}

TEST(Drawing, TransparentBitmapLeavesMagentaUnpainted) {
  HBITMAP pic = VXUI_GetBitmapHandleFromCache(nullptr, IDB_TEST_PICTURE, Self());
  ASSERT_NE(pic, nullptr);
  // The second request must return the same handle. Other tests use this cached picture too, so
  // none of them deletes it.
  EXPECT_EQ(VXUI_GetBitmapHandleFromCache(nullptr, IDB_TEST_PICTURE, Self()), pic);
  int w = 0, h = 0;
  ASSERT_TRUE(VXUI_GetBitmapSize(pic, &w, &h));
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  EXPECT_FALSE(VXUI_GetBitmapSize(nullptr, &w, &h));
  {
    Canvas c(64, 32, kGreen);
    ASSERT_TRUE(VXUI_DrawTransparentBitmap(c.dc, pic, 0, 0, 64, 32, 0, 0, 64, 32, RGB(255, 0, 255)));
    EXPECT_EQ(c.at(10, 10), kRed);
    EXPECT_EQ(c.at(40, 5), kGreen);  // magenta in the picture
    EXPECT_EQ(c.at(60, 30), kGreen);
    EXPECT_EQ(c.at(47, 15), kBlue);
  }
  {
    // Columns 16..47 of the picture stretched four times wide, twice high.
    Canvas c(128, 64, kGreen);
    ASSERT_TRUE(VXUI_DrawTransparentBitmap(c.dc, pic, 0, 0, 128, 64, 16, 0, 32, 32, RGB(255, 0, 255)));
    // Dividing x by 4 and adding 16, and dividing y by 2, gives the source pixel: (10, 10) comes
    // from (18, 5), (70, 5) from (33, 2) and (115, 30) from (44, 15).
    EXPECT_EQ(c.at(10, 10), kRed);
    EXPECT_EQ(c.at(70, 5), kGreen);
    EXPECT_EQ(c.at(115, 30), kBlue);  // picture (44..47, 12..19) lands at (112..127, 24..39)
  }
  Canvas c(8, 8, kGreen);
  EXPECT_FALSE(VXUI_DrawTransparentBitmap(c.dc, nullptr, 0, 0, 8, 8, 0, 0, 8, 8, RGB(255, 0, 255)));
}

TEST(Drawing, StretchAndCompatibleBitmap) {
  HBITMAP pic = VXUI_GetBitmapHandleFromCache(nullptr, IDB_TEST_PICTURE, Self());
  Canvas c(40, 40, kGreen);
  // One pixel of the picture over a rectangle, as the colour swatches do.
  ASSERT_TRUE(VXUI_Stretch256ColorBitmapWithOffsets(c.dc, 5, 5, 20, 20, pic, 47, 15, 1, 1, SRCCOPY));
  EXPECT_EQ(c.at(5, 5), kBlue);
  // The target covers 5 to 24 in both directions, so (24, 24) is the last painted pixel and (25,
  // 25) the first one outside.
  EXPECT_EQ(c.at(24, 24), kBlue);
  EXPECT_EQ(c.at(25, 25), kGreen);
  HBITMAP bm = VXUI_GetCompatibleBitmap(c.dc, 30, 20);
  ASSERT_NE(bm, nullptr);
  BITMAP info;
  GetObjectA(bm, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 30);
  EXPECT_EQ(info.bmHeight, 20);
  // Unlike the cached picture, this bitmap belongs to the caller.
  DeleteObject(bm);
  // CreateCompatibleBitmap answers a zero size with a 1 x 1 monochrome bitmap, so the library has
  // to reject the size itself.
  EXPECT_EQ(VXUI_GetCompatibleBitmap(c.dc, 0, 20), nullptr);
  DWORD colours = VXUI_GetNumSysColors();
  EXPECT_GE(colours, 256u);  // the test display has more than 8 bits
}

TEST(Drawing, KarstFrameRaisedAndSunken) {
  const COLORREF light = RGB(255, 255, 255), dark = RGB(128, 128, 128);
  for (BOOL raised : {TRUE, FALSE}) {
    Canvas c(24, 24, kGreen);
    // Right and bottom are exclusive. With a width of 2 the frame covers 2 and 3 on the top and
    // left sides, and 20 and 21 on the bottom and right.
    RECT r{2, 2, 22, 22};
    VXUI_DrawKarstPolygons(c.dc, &r, 2, light, dark, raised);
    // A raised frame is light on the top and left and dark on the bottom and right; a sunken one
    // swaps them. The corners where the two colours meet are not checked.
    COLORREF top = raised ? light : dark, bottom = raised ? dark : light;
    EXPECT_EQ(c.at(2, 2), top);
    EXPECT_EQ(c.at(3, 3), top);
    EXPECT_EQ(c.at(12, 2), top);
    EXPECT_EQ(c.at(2, 12), top);
    EXPECT_EQ(c.at(21, 21), bottom);
    EXPECT_EQ(c.at(20, 20), bottom);
    EXPECT_EQ(c.at(12, 21), bottom);
    EXPECT_EQ(c.at(21, 12), bottom);
    EXPECT_EQ(c.at(12, 12), kGreen);  // inside stays
    EXPECT_EQ(c.at(4, 4), kGreen);    // two pixels wide, no more
    EXPECT_EQ(c.at(1, 1), kGreen);    // nothing outside
    EXPECT_EQ(c.at(22, 22), kGreen);
  }
}

TEST(Bitmaps, FancyBitmapPaintsCentredUntilUnsubclassed) {
  HWND dlg = TestDialog();
  ASSERT_NE(dlg, nullptr);
  HWND pic = GetDlgItem(dlg, IDC_TEST_PICTURE);
  MoveWindow(pic, 10, 10, 84, 52, FALSE);
  // A hidden window has nothing to read pixels from, so the dialog must be shown before GetPixel
  // is used.
  ShowWindow(dlg, SW_SHOW);
  ASSERT_TRUE(VXUI_SubclassFancyBitmap(pic, IDB_TEST_PICTURE, Self()));
  EXPECT_FALSE(VXUI_SubclassFancyBitmap(pic, IDB_TEST_PICTURE, Self()));  // once
  // RDW_UPDATENOW paints before the call returns, so the pixels can be read without running a
  // message loop.
  RedrawWindow(pic, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  HDC wdc = GetDC(pic);
  // The 64 x 32 picture sits at (10, 10) of the 84 x 52 control.
  EXPECT_EQ(GetPixel(wdc, 15, 20), kRed);
  EXPECT_EQ(GetPixel(wdc, 57, 25), kBlue);
  EXPECT_EQ(GetPixel(wdc, 50, 12), GetSysColor(COLOR_BTNFACE));  // magenta shows the face colour
  EXPECT_EQ(GetPixel(wdc, 2, 2), GetSysColor(COLOR_BTNFACE));
  ReleaseDC(pic, wdc);
  EXPECT_TRUE(VXUI_UnsubclassWindow(pic));
  // The second removal finds no subclass and returns FALSE, after which the control can be
  // subclassed again.
  EXPECT_FALSE(VXUI_UnsubclassWindow(pic));
  EXPECT_TRUE(VXUI_SubclassFancyBitmap(pic, IDB_TEST_PICTURE, Self()));
  DestroyWindow(dlg);  // destruction removes the subclass by itself
  EXPECT_FALSE(VXUI_SubclassFancyBitmap(nullptr, IDB_TEST_PICTURE, Self()));
}

TEST(Bitmaps, DialogBitmapFillsItsControl) {
  HWND dlg = TestDialog();
  ASSERT_NE(dlg, nullptr);
  HWND pic = GetDlgItem(dlg, IDC_TEST_PICTURE);
  MoveWindow(pic, 10, 10, 32, 16, FALSE);
  ShowWindow(dlg, SW_SHOW);
  // The dialog's first paint is completed before the bitmap is put on the control.
  UpdateWindow(dlg);
  ASSERT_TRUE(VXUI_DisplayDlgBmp(dlg, IDC_TEST_PICTURE, Self(), IDB_TEST_PICTURE));
  HDC wdc = GetDC(pic);
  EXPECT_EQ(GetPixel(wdc, 4, 4), kRed);  // the picture shrunk to half into 32 x 16
  // At half size, (23, 7) stands for the picture's pixels around (46, 14), inside the blue block.
  EXPECT_EQ(GetPixel(wdc, 23, 7), kBlue);
  ReleaseDC(pic, wdc);
  VXUI_DestroyDlgBmp(dlg, IDC_TEST_PICTURE);
  VXUI_DestroyDlgBmp(dlg, IDC_TEST_PICTURE);  // twice is harmless
  EXPECT_FALSE(VXUI_DisplayDlgBmp(dlg, 4242, Self(), IDB_TEST_PICTURE));
  DestroyWindow(dlg);
}

TEST(Windows, GrowBoxShowsHidesAndSubclassesOnce) {
  Parent panel;
  // For a child window the menu argument is the control id, and ShowGrowBox finds the grip by that
  // id in the panel.
  HWND grip = CreateWindowA("SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN,
                            300, 200, 16, 16, panel.hwnd, reinterpret_cast<HMENU>(32001), Self(), nullptr);
  ASSERT_NE(grip, nullptr);
  ASSERT_TRUE(VXUI_SubclassGrowBox(grip));
  EXPECT_FALSE(VXUI_SubclassGrowBox(grip));
  EXPECT_TRUE(VXUI_ShowGrowBox(panel.hwnd, 32001, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(grip));
  // The result says whether the control was found, not whether it was visible before as ShowWindow
  // would. Showing the hidden grip therefore still returns TRUE, and the unknown id below gives
  // FALSE.
  EXPECT_TRUE(VXUI_ShowGrowBox(panel.hwnd, 32001, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(grip));
  UpdateWindow(panel.hwnd);
  // The painting is called directly and its pixels are not checked; the call just has to complete.
  VXUI_PaintGrowBox(grip);
  EXPECT_FALSE(VXUI_ShowGrowBox(panel.hwnd, 32002, SW_SHOW));
}

TEST(Windows, SplashSizesToItsPictureAndAClickHidesIt) {
  VXUI_CLICKABLE_INFO info{Self(), IDB_TEST_PICTURE, IDS_TEST_TEXT, 1234};
  // The 100 x 100 passed here does not decide the final size. The window fits itself to the
  // picture and the text, whose control gets the id from the info structure.
  HWND splash = VXUI_CreateClickableWindow(&info, "Vexlanes (tm)", WS_POPUP | WS_DLGFRAME, 0, 0, 100, 100, nullptr);
  ASSERT_NE(splash, nullptr);
  HWND text = GetDlgItem(splash, 1234);
  ASSERT_NE(text, nullptr);
  char buf[64] = "";
  GetWindowTextA(text, buf, sizeof buf);
  EXPECT_STREQ(buf, "Report on your web site");
  // As wide as its first text (wider than the picture), the picture above.
  RECT client, tr;
  GetClientRect(splash, &client);
  EXPECT_GT(client.right, 64);
  ASSERT_TRUE(VXUI_GetChildClientPosition(text, &tr));
  EXPECT_EQ(tr.top, 32);
  EXPECT_EQ(tr.bottom, client.bottom);
  ShowWindow(splash, SW_SHOW);
  UpdateWindow(splash);
  HDC dc = GetDC(splash);
  // The 64 pixel picture is centred in the wider client area, so this offset turns picture columns
  // into window columns.
  int left = (client.right - 64) / 2;
  EXPECT_EQ(GetPixel(dc, left + 10, 10), kRed);
  EXPECT_EQ(GetPixel(dc, left + 47, 15), kBlue);
  ReleaseDC(splash, dc);
  SendMessageA(splash, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  // The click hides the window without destroying it. Its creator still has to call DestroyWindow,
  // which must succeed here.
  EXPECT_FALSE(IsWindowVisible(splash));
  EXPECT_TRUE(DestroyWindow(splash));
  EXPECT_EQ(VXUI_CreateClickableWindow(nullptr, "x", WS_POPUP, 0, 0, 10, 10, nullptr), nullptr);
}

TEST(Windows, ToolbarSendsTheClickedButtonsCommand) {
  Parent panel;
  VXUI_TOOLBAR_INFO info{};
  info.flags = VXUI_TOOLBAR_LABELS;
  // One strip serves as both the normal and the small button images.
  info.bitmap_id = info.bitmap16_id = IDB_TEST_STRIP;
  info.button_count = 3;
  // Each entry holds the command id, the label and the tip. The ids have gaps, so a command
  // computed from the button's position would be noticed.
  info.buttons[0] = {5000, IDS_TEST_LABEL1, IDS_TEST_TIP};
  info.buttons[1] = {5030, IDS_TEST_LABEL2, IDS_TEST_TIP};
  info.buttons[2] = {5090, IDS_TEST_LABEL3, IDS_TEST_TIP};
  info.instance = Self();
  HWND bar = VXUI_CreateToolbarWindow(&info, WS_CHILD | WS_VISIBLE, 0, 0, panel.hwnd, 77);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetDlgCtrlID(bar), 77);
  // Three cells side by side, each wide enough for its label ("Scheduler").
  RECT rc;
  GetClientRect(bar, &rc);
  int cell = rc.right / 3;
  // The bar's width must divide evenly by three, because the cell width worked out here is used
  // for all the points below.
  EXPECT_EQ(rc.right % 3, 0);
  EXPECT_GE(cell, 32);
  EXPECT_GT(rc.bottom, 32);  // room for the labels
  HDC dc = GetDC(bar);
  SIZE label{};
  // The label is measured in the default GUI font, and the DC's former font is put back before the
  // DC is used further.
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  GetTextExtentPoint32A(dc, "Scheduler", 9, &label);
  SelectObject(dc, old);
  EXPECT_GE(cell, label.cx);
  UpdateWindow(bar);
  // The middle of the second cell at row 16 falls in the middle of its 32 pixel image.
  EXPECT_EQ(GetPixel(dc, cell + cell / 2, 16), RGB(40, 160, 40));  // second button, normal row
  // The image is centred in the cell, so its left edge is (cell - 32) / 2 from the cell's start.
  // Its transparent border must show the face colour.
  EXPECT_EQ(GetPixel(dc, cell + (cell - 32) / 2, 0), GetSysColor(COLOR_BTNFACE));  // its magenta border
  ReleaseDC(bar, dc);

  // Press and release differ by a few pixels but stay in the second cell, so they count as a click
  // and send 5030.
  SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell + 5, 10));
  SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(cell + 8, 12));
  SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 10));         // pressed on one,
  SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(2 * cell + 5, 10));         // released on another
  // The first call waits for the command in case it is posted. The second gives a wrong extra
  // command from the abandoned click time to arrive before the count is checked.
  vxtest::pump_messages(500, [] { return !Parent::commands.empty(); });
  vxtest::pump_messages(50);
  ASSERT_EQ(Parent::commands.size(), 1u);
  EXPECT_EQ(Parent::commands[0], 5030u);
}

TEST(Windows, SliderTakesAndGivesItsValue) {
  HWND dlg = TestDialog();
  ASSERT_NE(dlg, nullptr);
  RECT r;
  VXUI_GetChildClientPosition(GetDlgItem(dlg, IDC_TEST_PICTURE), &r);
  // The slider gets a rectangle one pixel inside the picture control on every side, and must keep
  // it exactly.
  InflateRect(&r, -1, -1);
  HWND slider = VXUI_CreateSliderControl(dlg, 4081, &r, "<--min    CPU Usage    max-->");
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(GetDlgItem(dlg, 4081), slider);
  RECT placed;
  VXUI_GetChildClientPosition(slider, &placed);
  EXPECT_TRUE(EqualRect(&placed, &r));
  for (int v : {0, 37, 100}) {
    // Message 2024 sets the value and 2025 returns it. Both ends of the range and a value between
    // them must come back unchanged.
    SendMessageA(slider, 2024, v, 0);
    EXPECT_EQ(SendMessageA(slider, 2025, 0, 0), v);
  }
  SendMessageA(slider, 2024, 250, 0);  // out of range: the maximum
  EXPECT_EQ(SendMessageA(slider, 2025, 0, 0), 100);
  DestroyWindow(dlg);
}

TEST(FileDialog, ChoosesAFileAndCancelLeavesThePath) {
  vxtest::TempFolder tmp;
  std::string chosen = tmp.write("browser.exe", "MZ");
  // Shared by both threads: the test sets it and the helper thread polls it, hence atomic.
  std::atomic<bool> stop{false};
  // Plays the user: finds the dialog by its title and answers it.
  auto user = [&](bool ok) {
    // The flag is captured by value because the outer lambda's parameter is gone once it returns.
    // The other variables may be captured by reference since the test joins the thread while they
    // are alive.
    return std::thread([&, ok] {
      // The thread looks every 50 ms up to 200 times, about ten seconds, and gives up earlier once
      // the stop flag is set.
      for (int i = 0; i < 200 && !stop; ++i) {
        HWND dlg = FindWindowA(nullptr, "Pick a browser");
        if (dlg) {
          if (ok) {
            // The name is written to both ids because the dialog may have a combo box or an edit
            // field for it. Setting the text of a control that is not there merely fails.
            SetDlgItemTextA(dlg, 0x47C /* cmb13 */, chosen.c_str());
            SetDlgItemTextA(dlg, 0x480 /* edt1 */, chosen.c_str());
          }
          // Posting lets this thread finish without waiting for the dialog to close.
          PostMessageA(dlg, WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
          return;
        }
        Sleep(50);
      }
    });
  };
  char path[VXUI_PATH_LEN] = "";
  char filter[VXUI_STRING_LEN];
  VXUI_GetString(IDS_TEST_FILTER, Self(), filter);
  std::thread t = user(true);
  BOOL got = VXUI_GetFilename(nullptr, Self(), path, tmp.path().c_str(), "", filter, "Pick a browser", TRUE);
  stop = true;
  // The join must come before the ASSERT. A failed ASSERT returns from the test, and destroying a
  // thread that was not joined terminates the program.
  t.join();
  ASSERT_TRUE(got);
  EXPECT_EQ(lstrcmpiA(path, chosen.c_str()), 0) << path;

  // Without this reset the second helper would leave its loop at once and nobody would cancel the
  // dialog.
  stop = false;
  t = user(false);
  got = VXUI_GetFilename(nullptr, Self(), path, tmp.path().c_str(), "", filter, "Pick a browser", TRUE);
  stop = true;
  t.join();
  EXPECT_FALSE(got);
  EXPECT_EQ(lstrcmpiA(path, chosen.c_str()), 0);
}

namespace {
// An options-style frame as the program builds it: its own class on
// CWindow's procedure, bound with Attach.
struct Frame : CWindow {
  int result = 0;
  std::vector<UINT> commands;
  LRESULT OnCommand(WPARAM wp, LPARAM) override {
    commands.push_back(LOWORD(wp));
    if (LOWORD(wp) == IDOK) result = 1;
    return 0;
  }
  // The base handling is not called, so the close box records a result and leaves the window in
  // place.
  void OnClose() override { result = 1; }
};

// A button that handles its own click notification. The list is shared by all objects of the
// class, so the heading tells which one was clicked.
struct PageButton : CBitmapButton {
  static inline std::vector<std::string> clicked;
  LRESULT OnCommand(WPARAM wp, LPARAM) override {
    // The notification code is in the high word of wp; other notifications are dropped.
    if (HIWORD(wp) == BN_CLICKED) clicked.push_back(m_heading);
    return 0;
  }
};
}  // namespace

TEST(Classes, FrameWithCoolbarToolbarAndButtons) {
  CWindow::SetInstance(Self());
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = CWindow::WindowProc;
  wc.hInstance = Self();
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  wc.lpszClassName = "WinAWT::TestFrame";
  ASSERT_TRUE(RegisterClassA(&wc));

  auto* frame = new Frame;
  HWND fw = CreateWindowA("WinAWT::TestFrame", "Options", WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT, 400,
                          300, nullptr, nullptr, Self(), nullptr);
  ASSERT_NE(fw, nullptr);
  // The object is bound after CreateWindowA returns, so messages sent during creation reach
  // CWindow::WindowProc while no object belongs to the window yet.
  frame->Attach(fw);
  EXPECT_EQ(CWindow::FromHandle(fw), frame);

  auto* strip = new CWindow;
  ASSERT_NE(strip->Create(fw, "CTitleText", WS_CHILD | WS_VISIBLE, 0, 77, 0, 300, 36), nullptr);
  char text[32] = "";
  GetWindowTextA(*strip, text, sizeof text);
  EXPECT_STREQ(text, "CTitleText");

  auto* cool = new CCoolbar;
  ASSERT_NE(cool->Create(fw), nullptr);
  auto* bar = new CToolbar;
  ASSERT_NE(bar->Create(fw), nullptr);
  cool->AddBand(bar, "Test1");
  // AddBand moves the tool bar, created as a child of the frame, into the coolbar.
  EXPECT_EQ(GetParent(*bar), cool->GetHwnd());
  HBITMAP pic = VXUI_GetBitmapHandleFromCache(nullptr, IDB_TEST_PICTURE, Self());
  const char* names[][2] = {{"General", "General Options"}, {"Web\r\nAnalysis", "Web Analysis Options"}};
  for (auto& n : names) {
    auto* b = new PageButton;
    // The id uses the count before the button is added, which gives 100 and 101.
    ASSERT_NE(b->Create(*bar, 100 + bar->GetButtonCount()), nullptr);
    lstrcpynA(b->m_title, n[0], sizeof b->m_title);
    lstrcpynA(b->m_heading, n[1], sizeof b->m_heading);
    b->SetBitmap(pic, RECT{0, 0, 64, 32});
    // From here on the tool bar owns the button. Deleting the coolbar at the end frees them both,
    // so the test must not delete them itself.
    bar->AddButton(b);
  }
  ShowWindow(fw, SW_SHOW);
  MoveWindow(*cool, 0, 0, 77, 250, TRUE);
  // The buttons stand in a column down the coolbar's width.
  RECT b0, b1;
  VXUI_GetChildClientPosition(*bar->GetButton(0), &b0);
  VXUI_GetChildClientPosition(*bar->GetButton(1), &b1);
  EXPECT_EQ(b0.top, 0);
  // The second button starts where the first one ends, with no gap or overlap.
  EXPECT_EQ(b1.top, b0.bottom);
  EXPECT_EQ(b0.right - b0.left, 77);
  UpdateWindow(fw);

  // A click on the second button reaches its own OnCommand.
  PageButton::clicked.clear();
  HWND second = *bar->GetButton(1);
  SendMessageA(second, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  SendMessageA(second, WM_LBUTTONUP, 0, MAKELPARAM(12, 12));
  ASSERT_EQ(PageButton::clicked.size(), 1u);
  EXPECT_EQ(PageButton::clicked[0], "Web Analysis Options");
  SendMessageA(second, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  // At x = 500 the release is far outside the 77 pixel wide button, so the click is dropped and
  // the count stays at one.
  SendMessageA(second, WM_LBUTTONUP, 0, MAKELPARAM(500, 12));  // released outside
  EXPECT_EQ(PageButton::clicked.size(), 1u);

  // The frame's overrides take its commands and its close box; other
  // messages keep their default handling.
  SendMessageA(fw, WM_COMMAND, 4711, 0);
  SendMessageA(fw, WM_COMMAND, IDOK, 0);
  // The exact list also shows that the earlier button click was not passed on to the frame.
  EXPECT_EQ(frame->commands, (std::vector<UINT>{4711, IDOK}));
  EXPECT_EQ(frame->result, 1);
  // Cleared so that the 1 expected next can come from OnClose alone.
  frame->result = 0;
  SendMessageA(fw, WM_CLOSE, 0, 0);
  EXPECT_EQ(frame->result, 1);
  EXPECT_TRUE(IsWindow(fw));  // the override did not destroy it
  SendMessageA(fw, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Options 2"));
  GetWindowTextA(fw, text, sizeof text);
  EXPECT_STREQ(text, "Options 2");

  // A window that is already gone leaves its object safe to delete, and
  // deleting an object destroys a window that still exists.
  HWND coolWindow = *cool;
  DestroyWindow(*strip);
  // The object must notice the destruction and drop its handle, so that its destructor has no
  // window left to destroy.
  EXPECT_EQ(strip->GetHwnd(), nullptr);
  delete strip;
  delete cool;  // with its tool bar and buttons
  EXPECT_FALSE(IsWindow(coolWindow));
  delete frame;
  EXPECT_FALSE(IsWindow(fw));
  // A class cannot be unregistered while one of its windows exists, so this follows the deletion
  // of the frame. It lets the ASSERT on RegisterClassA hold if the test is repeated.
  UnregisterClassA("WinAWT::TestFrame", Self());
}

// A title's "&&" stands for one '&' on the button; a lone '&' is shown as it
// is.
TEST(Classes, BitmapButtonShowsDoubledAmpersandAsOne) {
  CWindow::SetInstance(Self());
  Parent parent;
  HBITMAP pic = VXUI_GetBitmapHandleFromCache(nullptr, IDB_TEST_PICTURE, Self());
  const char* titles[] = {"General", "Alerting &&\r\nMonitoring", "Web Log\nAnalysis"};
  std::vector<CBitmapButton*> buttons;
  for (const char* t : titles) {
    auto* b = new CBitmapButton;
    ASSERT_NE(b->Create(parent.hwnd, 100 + static_cast<UINT>(buttons.size())), nullptr);
    lstrcpynA(b->m_title, t, sizeof b->m_title);
    b->SetBitmap(pic, RECT{0, 0, 64, 32});
    // The size of the list before push_back is the button's index, so the three stand at 0, 72 and
    // 144.
    MoveWindow(*b, 0, 72 * static_cast<int>(buttons.size()), 77, 72, TRUE);
    buttons.push_back(b);
  }
  UpdateWindow(parent.hwnd);
  vxtest::pump_messages(200);
  vxtest::take_screenshot("bitmap_button_ampersand");

  // The same pixels as the title written with one '&'.
  auto drawn = [&](const char* title) {
    Canvas c(77, 72, RGB(0, 0, 0));
    lstrcpynA(buttons[0]->m_title, title, sizeof buttons[0]->m_title);
    buttons[0]->Draw(c.dc, RECT{0, 0, 77, 72});
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 72; ++y)
      for (int x = 0; x < 77; ++x) pixels.push_back(c.at(x, y));
    return pixels;
  };
  struct Case {
    const char* title;
    const char* shown;
  } cases[] = {{"Alerting &&\r\nMonitoring", "Alerting &\r\nMonitoring"},
               {"A && B && C", "A & B & C"}};
  for (const Case& c : cases) EXPECT_TRUE(drawn(c.title) == drawn(c.shown)) << c.title;
  // This guards the comparisons above: they would also succeed if no text were drawn, but then
  // these two titles would look the same.
  EXPECT_FALSE(drawn("A & B") == drawn("A  B"));  // a lone '&' is drawn
  // The list holds plain pointers and frees nothing. Parent is destroyed after this loop, so the
  // buttons' windows still exist when their objects go.
  for (CBitmapButton* b : buttons) delete b;
}
