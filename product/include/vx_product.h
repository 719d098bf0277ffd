/*
 * PRODUCT.RSL: the library that carries the product's identity (titles,
 * splash window, menus, bitmaps, web pages, run-time names, SNMP object
 * identifier, build number). The program loads it by name before anything
 * else and binds these entry points by name.
 */
#ifndef VX_PRODUCT_H
#define VX_PRODUCT_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PRD_TEXT_LEN 256  /* every text out-buffer of these entries */
#define PRD_URL_LEN 260

/* Resource kind codes of PRD_GetResourceID. */
#define PRD_RES_MAIN_MENU 10
#define PRD_RES_POPUP_MENUS 20
#define PRD_RES_ABOUT_ICON 30
#define PRD_RES_ABOUT_ICON2 40
#define PRD_RES_SPLASH_BITMAP 50
#define PRD_RES_ABOUT_BITMAP 60

/* Web pages of PRD_GetWebPage. */
#define PRD_PAGE_HOME 1
#define PRD_PAGE_FAQ 2
#define PRD_PAGE_FEEDBACK 3
#define PRD_PAGE_MAKER 4
#define PRD_PAGE_TECH_NOTES 6

/* The splash window's text control. */
#define PRD_SPLASH_TEXT_ID 1234

typedef struct PRD_ABOUT_INFO {
  char about_text[PRD_TEXT_LEN];
  char build_number[PRD_TEXT_LEN];
  char version[PRD_TEXT_LEN];
  char short_name[PRD_TEXT_LEN];
  char build_date[PRD_TEXT_LEN];
} PRD_ABOUT_INFO;

typedef int(WINAPI* PRD_RegisterProc)(WORD language);
typedef int(WINAPI* PRD_UnregisterProc)(void);
typedef UINT(WINAPI* PRD_GetResourceIDProc)(WORD kind);
typedef HWND(WINAPI* PRD_CreateSplashProc)(HWND parent);
typedef BOOL(WINAPI* PRD_DestroySplashProc)(HWND splash);
typedef HWND(WINAPI* PRD_GetSplashTextWndProc)(HWND splash);
/* title and version: PRD_TEXT_LEN bytes each, or null. */
typedef void(WINAPI* PRD_GetTitleAndVersionProc)(char* title, char* version);
typedef HWND(WINAPI* PRD_CreateBigBtnToolbarProc)(HWND parent, WORD value);
typedef BOOL(WINAPI* PRD_DestroyBigBtnToolbarProc)(HWND toolbar);
/* url: PRD_URL_LEN bytes. 0 for product 255. */
typedef int(WINAPI* PRD_GetWebPageProc)(const char* language, WORD product, WORD page, char* url);
typedef int(WINAPI* PRD_GetSNMPOidProc)(char* oid);      /* PRD_TEXT_LEN bytes */
typedef int(WINAPI* PRD_GetProductRegKeyProc)(char* key); /* PRD_TEXT_LEN bytes */
typedef int(WINAPI* PRD_GetAboutDLGInfoProc)(PRD_ABOUT_INFO* info);
typedef const char*(WINAPI* PRD_GetBuildNumberProc)(void);
/* Optional entries, not provided by this build. */
typedef int(WINAPI* PRD_ShowAboutBoxProc)(HWND owner);
typedef DWORD(WINAPI* PRD_GetOptionsTabsProc)(void);
typedef int(WINAPI* PRD_CreateProdDataProc)(void);
/* Replaces run-time names: count and an array of text pointers, a null
   pointer keeping that name. Index 0 main window class, 1 scheduler mutex,
   2 service name, 3 service display name. */
typedef int(WINAPI* PRD_RunAsUniqueProductProc)(int* count, const char* const** names);

#ifdef __cplusplus
}
#endif

#endif /* VX_PRODUCT_H */
