/*
 * coolbar: the main panel's tool bar. One rebar band at the top of the
 * panel's client area holding a flat tool bar of big buttons (a picture with
 * its text below), drawn with the common controls.
 *
 * A panel has at most one coolbar; every call names the panel window. The
 * button lists the panel passes are command ids in tool-bar order, with
 * COOLBAR_SEPARATOR between groups, ending with 0.
 *
 * The tool bar window (Coolbar_GetToolbarHWND) also answers two messages:
 *   COOLBAR_MSG_ENABLE  (3031): wParam 1 enables, 0 greys the button of the
 *                               command in lParam;
 *   COOLBAR_MSG_HAS     (3033): nonzero when the command in lParam has a
 *                               shown button.
 */
#ifndef COOLBAR_H
#define COOLBAR_H

#include <windows.h>

#ifdef COOLBAR_BUILDING
#define COOLBAR_API __declspec(dllexport)
#else
#define COOLBAR_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define COOLBAR_SEPARATOR 19100
#define COOLBAR_MSG_ENABLE 3031
#define COOLBAR_MSG_HAS 3033

/* Creates the coolbar with the buttons of the list, replacing any the panel
   had; the tool bar window, or 0 on failure. flags: reserved, 0. */
COOLBAR_API HWND WINAPI Coolbar_CreateSubsetCoolbar(HWND panel, const UINT* ids, UINT flags);
/* Creates the coolbar with every button it knows. */
COOLBAR_API HWND WINAPI Coolbar_CreateDefaultCoolbar(HWND panel, UINT flags);
/* Gives a button the text of string text_id and the tip of string tip_id of
   the library `strings` (0 ids keep the present texts); 1 when the button
   exists. */
COOLBAR_API BOOL WINAPI Coolbar_ChangeButtonText(HWND panel, UINT command, UINT text_id, UINT tip_id,
                                                 HINSTANCE strings);
/* Shows the buttons of the list, in its order and with its separators, and
   hides the others; nothing changes when the list is the one shown. 1 when
   the panel has a coolbar. */
COOLBAR_API BOOL WINAPI Coolbar_MatchButtons(HWND panel, const UINT* ids);
/* The tool bar window, 0 when the panel has none. */
COOLBAR_API HWND WINAPI Coolbar_GetToolbarHWND(HWND panel);
/* Nonzero when the command in wParam's low word stops here: the group
   separator id, or a command whose shown button is greyed (a key or menu
   that still carries it must not run it). */
COOLBAR_API LRESULT WINAPI Coolbar_Command(HWND panel, WPARAM wparam);
/* Fits the coolbar to the panel's client width; its height in pixels. */
COOLBAR_API int WINAPI Coolbar_Resize(HWND panel);
/* Before a menu opens: greys the menu items whose shown buttons are
   greyed. */
COOLBAR_API void WINAPI Coolbar_Initmenu(HWND panel, HMENU menu);
/* WM_QUERYNEWPALETTE and WM_PALETTECHANGED: redraws the buttons; the answer
   for the message. */
COOLBAR_API LRESULT WINAPI Coolbar_Palette(HWND panel, UINT message, WPARAM wparam);
/* At panel start: shows one tip from "Tips.txt" in the program folder when
   [Coolbar] ShowTips=1 in the program's settings file; the next start shows
   the next tip. 1 when a tip was shown. */
COOLBAR_API BOOL WINAPI Coolbar_TipOfTheDay(HWND panel);
/* Removes the coolbar from the panel. */
COOLBAR_API void WINAPI Coolbar_DestroyCoolbar(HWND panel);

#ifdef __cplusplus
}
#endif

#endif /* COOLBAR_H */
