// PRODUCT.RSL's entry points. The library keeps no state beyond its module
// handle; its windows are drawn by vx_ui from the resources here.
#include <cstdio>
#include <cstring>

#include "product_ids.h"
#include "vx_product.h"
#include "vx_ui.h"

// Answers the host's questions about the product from fixed constants and from string and bitmap
// resources. DllMain stores the module handle first, because later string lookups and window
// creation pass it on to find those resources. Text entries fill buffers supplied by the caller,
// while the splash and toolbar entries hand back window handles that the caller returns to the
// matching destroy entry.
#define PRD_API extern "C" __declspec(dllexport)

namespace {
HINSTANCE g_module = nullptr;

const char kBuildNumber[] = "3559";
const char kBuildDate[] = "1-29-99";
// The private-enterprises prefix, the documentation enterprise number, and
// product 4 (the last component is the SNMP instance number).
const char kSnmpOid[] = "1.3.6.1.4.1.32473.4";
const char kProductKey[] = "Harbix";

// When formatted is set, url itself serves as the printf format, so it must hold exactly one %s
// and double any other percent sign; otherwise it is copied literally.
struct WebPage {
  BOOL formatted;  // the URL takes the language through one %s
  const char* url;
};
// Indexed directly by the PRD_PAGE_ codes, so order matters: page 3 is the feedback address. Codes
// without a page (0, 5 and 7) hold an empty string, and the length must agree with the bound
// tested in PRD_GetWebPage.
const WebPage kWebPages[8] = {
    {FALSE, ""},
    {FALSE, "http://www.example.com/vexlanes/"},
    {FALSE, "http://www.example.com/vexlanes/faq.html"},
    {FALSE, "http://www.example.com/vexlanes/feedback.html"},
    {FALSE, "http://www.example.com/"},
    {FALSE, ""},
    {FALSE, "http://www.example.com/vexlanes/technotes.html"},
    {FALSE, ""},
};

// size counts the terminator: with 256, at most 255 characters are kept and longer text is cut.
// Passing text through "%s" keeps percent signs in it literal.
void copy_text(char* out, const char* text, size_t size) {
  if (!out) return;
  std::snprintf(out, size, "%s", text);
}
}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
  g_module = instance;
  return TRUE;
}

PRD_API int WINAPI PRD_Register(WORD language) {
  VXUI_Register(language);
  return 1;
}

PRD_API int WINAPI PRD_Unregister() {
  VXUI_Unregister();
  return 1;
}

PRD_API UINT WINAPI PRD_GetResourceID(WORD kind) {
  switch (kind) {
    case PRD_RES_MAIN_MENU: return IDM_MAIN;
    case PRD_RES_POPUP_MENUS: return IDM_POPUPS;
    case PRD_RES_ABOUT_ICON: return 9001;
    case PRD_RES_ABOUT_ICON2: return 9000;
    case PRD_RES_SPLASH_BITMAP: return IDB_SPLASH;
    case PRD_RES_ABOUT_BITMAP: return IDB_ABOUT;
    // 0 tells the caller that the kind has no resource.
    default: return 0;
  }
}

PRD_API HWND WINAPI PRD_CreateSplash(HWND parent) {
  VXUI_CLICKABLE_INFO info = {};
  info.instance = g_module;
  info.bitmap_id = IDB_SPLASH;
  info.text_string_id = IDS_SPLASH_TEXT;
  // PRD_GetSplashTextWnd finds the text control by this same id, so the two must change together.
  info.text_control_id = PRD_SPLASH_TEXT_ID;
  HWND splash = VXUI_CreateClickableWindow(&info, "Vexlanes (tm)", WS_POPUP | WS_DLGFRAME, 0, 0, 100, 100, parent);
  if (splash && !IsWindowVisible(splash)) ShowWindow(splash, SW_SHOWNORMAL);
  // Paints at once instead of waiting for the message loop, so the splash shows even while the
  // caller is still busy starting up.
  if (splash) UpdateWindow(splash);
  return splash;
}

// A null or already destroyed handle gives FALSE. DestroyWindow works only from the thread that
// created the window.
PRD_API BOOL WINAPI PRD_DestroySplash(HWND splash) { return IsWindow(splash) ? DestroyWindow(splash) : FALSE; }

PRD_API HWND WINAPI PRD_GetSplashTextWnd(HWND splash) {
  return IsWindow(splash) ? GetDlgItem(splash, PRD_SPLASH_TEXT_ID) : nullptr;
}

PRD_API void WINAPI PRD_GetTitleAndVersion(char* title, char* version) {
  if (title) VXUI_GetString(IDS_TITLE, g_module, title);
  if (version) VXUI_GetString(IDS_VERSION, g_module, version);
}

PRD_API HWND WINAPI PRD_CreateBigBtnToolbar(HWND parent, WORD value) {
  static const VXUI_TOOLBAR_BUTTON kButtons[] = {
      {5000, 10122, 10129}, {5030, 10123, 10130}, {5090, 10124, 10131}, {5040, 10125, 10132},
      {5050, 10126, 10133}, {5060, 10127, 10134}, {5230, 11033, 11029}, {5010, 11032, 11028},
      {5260, 11034, 11030}, {5250, 11035, 11031}, {5070, 10128, 10135}};
  // Keeps the memcpy below inside info.buttons when buttons are added; the table now has 11.
  static_assert(sizeof kButtons / sizeof kButtons[0] <= VXUI_TOOLBAR_MAX_BUTTONS);
  VXUI_TOOLBAR_INFO info = {};
  info.flags = value;
  info.bitmap_id = IDB_BUTTONS;
  info.bitmap16_id = IDB_BUTTONS16;
  info.small_bitmap_id = IDB_BUTTONS_SMALL;
  info.button_count = sizeof kButtons / sizeof kButtons[0];
  std::memcpy(info.buttons, kButtons, sizeof kButtons);
  info.instance = g_module;
  return VXUI_CreateToolbarWindow(&info, WS_CHILD | WS_VISIBLE, 0, 0, parent, 0);
}

PRD_API BOOL WINAPI PRD_DestroyBigBtnToolbar(HWND toolbar) {
  return IsWindow(toolbar) ? DestroyWindow(toolbar) : FALSE;
}

PRD_API int WINAPI PRD_GetWebPage(const char* language, WORD product, WORD page, char* url) {
  if (product == 255) return 0;
  // A null url still answers 1, so a caller can ask whether the product has pages without
  // supplying a buffer.
  if (!url) return 1;
  // Every other product has product 0's pages.
  const WebPage& entry = page < 8 ? kWebPages[page] : kWebPages[0];
  if (entry.formatted)
    std::snprintf(url, PRD_URL_LEN, entry.url, language ? language : "english");
  else
    copy_text(url, entry.url, PRD_URL_LEN);
  return 1;
}

PRD_API int WINAPI PRD_GetSNMPOid(char* oid) {
  copy_text(oid, kSnmpOid, PRD_TEXT_LEN);
  return 1;
}

PRD_API int WINAPI PRD_GetProductRegKey(char* key) {
  copy_text(key, kProductKey, PRD_TEXT_LEN);
  return 1;
}

PRD_API int WINAPI PRD_GetAboutDLGInfo(PRD_ABOUT_INFO* info) {
  if (!info) return 1;
  VXUI_GetString(IDS_ABOUT_TEXT, g_module, info->about_text);
  copy_text(info->build_number, kBuildNumber, PRD_TEXT_LEN);
  VXUI_GetString(IDS_VERSION, g_module, info->version);
  VXUI_GetString(IDS_SHORT_NAME, g_module, info->short_name);
  copy_text(info->build_date, kBuildDate, PRD_TEXT_LEN);
  return 1;
}

// A build for the tests leaves this entry out, to show the program's answer
// to an outdated library.
#ifndef PRD_TEST_WITHOUT_BUILD_NUMBER
PRD_API const char* WINAPI PRD_GetBuildNumber() {
  // Static, so the returned pointer stays valid while the library is loaded; the caller must not
  // free it. The size includes the terminator, 5 bytes for "3559".
  static char copy[sizeof kBuildNumber];
  std::memcpy(copy, kBuildNumber, sizeof kBuildNumber);
  return copy;
}
#endif

// A build for the tests that runs as another product: it renames the
// scheduler mutex only (a null entry keeps that name).
#ifdef PRD_TEST_RUN_AS_UNIQUE
PRD_API int WINAPI PRD_RunAsUniqueProduct(int* count, const char* const** names) {
  // With a count of 2 only indexes 0 and 1 are offered: null keeps the window class and the second
  // replaces the mutex name. The later entries lie beyond the count. The array is static because
  // the caller reads it after the return.
  static const char* const kNames[] = {nullptr, "VXTEST_SchedulerMutex", "VXTEST_Service", "VXTEST_Display",
                                       "VXTEST_Ignored"};
  *count = 2;
  *names = kNames;
  return 1;
}
#endif
