/*
 * vx_ui: the suite's user-interface and utility library.
 * Text copies, path and URL helpers, IPv4 address ranges and subnets, string
 * resources, the scheduler log, registry and file-dialog helpers, dialog and
 * property-sheet helpers, bitmaps and 3-D frames, the splash and tool-bar
 * windows, and (for C++ callers) the CString, CFile, CWaitCursor and CWindow
 * classes. Every deliverable imports it; all text is single-byte ANSI.
 */
#ifndef VX_UI_H
#define VX_UI_H

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#ifdef VXUI_BUILDING
#define VXUI_API __declspec(dllexport)
#else
#define VXUI_API __declspec(dllimport)
#endif
/* The engines link the text, path, address and password helpers in
   (vx_ui_helpers), so an analysis does not load the window libraries. */
#ifdef VXUI_HELPERS_LINKED
#define VXUI_HELPER_API
#else
#define VXUI_HELPER_API VXUI_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Size of every path buffer the path helpers write to or extend. */
#define VXUI_PATH_LEN 260
/* Size of a caller's buffer handed to VXUI_GetString. */
#define VXUI_STRING_LEN 256
/* Size of the buffers of the password routines (81 characters scramble into
   at most 164). */
#define VXUI_PASSWORD_LEN 165

/* ---- Text, paths and URLs ------------------------------------------------ */

/* A parsed address range (first and last address) or subnet (network and
   mask), addresses in host byte order. */
typedef struct VXUI_ADDRESS_PAIR {
  UINT32 first;
  UINT32 second;
} VXUI_ADDRESS_PAIR;

/* Copies at most capacity - 1 characters and always terminates dst
   (nothing is written when capacity is 0). A null source copies "". */
VXUI_HELPER_API void WINAPI VXUI_BufCopy(char* dst, const char* src, int capacity);

/* 0 when two file names or URLs are equal without regard to letter case
   ('\' and '/' count as the same); otherwise <0 or >0 like strcmp. */
VXUI_HELPER_API int WINAPI VXUI_stricmpf(const char* a, const char* b);

/* Append "\" or "/" in place unless the text already ends with one. The
   buffer is VXUI_PATH_LEN bytes; a full buffer is left unchanged. */
VXUI_HELPER_API void WINAPI VXUI_EnsureEndBackslash(char* text);
VXUI_HELPER_API void WINAPI VXUI_EnsureEndSlash(char* text);
/* Removes one trailing "/" in place. */
VXUI_HELPER_API void WINAPI VXUI_StripEndSlash(char* text);

/* Splits a URL path or file path into directory (with its trailing
   separator), file name and extension (without its dot). Each out buffer,
   when not null, is VXUI_PATH_LEN bytes. `reserved` must be null. */
VXUI_HELPER_API void WINAPI VXUI_ParsePath(const char* path, void* reserved, char* directory, char* file_name,
                                    char* extension);

/* Splits a URL into scheme (without "://"), host (without user, password
   and port) and the rest (port, path, query: ":8080/a/b?q"). Out buffers,
   when not null, are VXUI_PATH_LEN bytes. Returns nonzero when the URL had a
   host. A text without "://" is all rest. */
VXUI_HELPER_API BOOL WINAPI VXUI_ParseURL(const char* url, char* scheme, char* host, char* rest);

/* Joins scheme "://" host, path and rest into out (VXUI_PATH_LEN bytes),
   cut to fit. A path that does not start with '/' or ':' gets a '/' after a
   host; an empty scheme gives path and rest only. Any part may be null.
   Returns nonzero when the whole address fitted. */
VXUI_HELPER_API BOOL WINAPI VXUI_BuildURL(char* out, const char* scheme, const char* host, const char* path,
                                   const char* rest);

/* Joins folder and name with exactly one '\' into out (VXUI_PATH_LEN bytes,
   cut to fit); out may be the folder's own buffer. Returns out. */
VXUI_HELPER_API char* WINAPI VXUI_ConstructFullFilename(const char* folder, const char* name, char* out);

/* The folder of the module's file (the program's when module is null), with
   its closing '\', into buffer (VXUI_PATH_LEN bytes). Returns buffer. The
   program, its DLLs and the modules share one folder. */
VXUI_HELPER_API char* WINAPI VXUI_GetLocalDirectory(HINSTANCE module, char* buffer);

/* Text forms: a range is "first-last" ("192.0.2.1-192.0.2.9"); a subnet is
   "address/mask" with a dotted mask or a prefix length
   ("192.0.2.0/255.255.255.0", "192.0.2.0/24"). */
VXUI_HELPER_API BOOL WINAPI VXUI_IsAddressRangeString(const char* text);
VXUI_HELPER_API BOOL WINAPI VXUI_IsSubnetString(const char* text);
VXUI_HELPER_API BOOL WINAPI VXUI_ParseAddressRangeString(const char* text, VXUI_ADDRESS_PAIR* range);
VXUI_HELPER_API BOOL WINAPI VXUI_ParseSubnetString(const char* text, VXUI_ADDRESS_PAIR* subnet);
/* out holds at least 32 bytes. */
VXUI_HELPER_API void WINAPI VXUI_AddressRangeToString(const VXUI_ADDRESS_PAIR* range, char* out);
VXUI_HELPER_API void WINAPI VXUI_SubnetToString(const VXUI_ADDRESS_PAIR* subnet, char* out);
VXUI_HELPER_API BOOL WINAPI VXUI_IsAddressInSubnet(UINT32 address, const VXUI_ADDRESS_PAIR* subnet);
VXUI_HELPER_API BOOL WINAPI VXUI_IsAddressStringInSubnet(const char* address, const VXUI_ADDRESS_PAIR* subnet);
VXUI_HELPER_API BOOL WINAPI VXUI_IsAddressStringInAddressRange(const char* address, const VXUI_ADDRESS_PAIR* range);

/* Parses a dotted IPv4 address ("192.0.2.7") into host byte order. */
VXUI_HELPER_API BOOL WINAPI VXUI_ParseDottedAddress(const char* text, UINT32* address);

/* Nonzero when path names an existing file (not a folder). */
VXUI_API BOOL WINAPI VXUI_FindFile(const char* path);
/* The number of files (not folders) in folder matching pattern ("*.pas"). */
VXUI_API int WINAPI VXUI_CountFiles(const char* folder, const char* pattern);

/* A zero-filled block the caller owns; VXUI_MyFree releases it (null is
   harmless). Null when size is 0 or memory is short. */
VXUI_API void* WINAPI VXUI_MyAlloc(size_t size);
VXUI_API void WINAPI VXUI_MyFree(void* block);

/* ---- Registration, strings and language ---------------------------------- */

/* Brackets a module's use of the library; the language id of the latest
   registration still open is the run-time language. Calls nest. */
VXUI_API BOOL WINAPI VXUI_Register(LANGID language);
VXUI_API BOOL WINAPI VXUI_Unregister(void);

/* The run-time language's name as the product's web pages and language files
   spell it ("english", "french", ...): of the language registered, else of
   [Language] Program in VEXLANE.INI beside the program, else "english". The
   text is the library's and stays valid. */
VXUI_API const char* WINAPI VXUI_ReadRuntimeLanguage(void);

/* String resource `id` of `module`. With a buffer (VXUI_STRING_LEN bytes) the
   text is copied there and the buffer returned; without one the library's own
   copy is returned, valid until the process ends. A missing string gives "". */
VXUI_API const char* WINAPI VXUI_GetString(UINT id, HINSTANCE module, char* buffer);

/* ---- Passwords ------------------------------------------------------------ */

/* Turns a password into the text that is stored (a marker and hex digits,
   safe for INI files) and back. `size` is the out buffer's size
   (VXUI_PASSWORD_LEN). Decrypting a text that is not in the stored form
   copies it as it is, so passwords written in the clear still read. Both
   return nonzero on success; a result that does not fit gives "" and 0. */
VXUI_HELPER_API BOOL WINAPI VXUI_EncryptPassword(const char* plain, char* out, int size);
VXUI_HELPER_API BOOL WINAPI VXUI_DecryptPassword(const char* stored, char* out, int size);

/* ---- Scheduler log -------------------------------------------------------- */

/* The scheduler log is "SCHEDULE.LOG" in the folder of the given module (the
   program folder; null means the program's). out: VXUI_PATH_LEN bytes. */
VXUI_API char* WINAPI VXUI_GetScheduleLogFilename(HINSTANCE module, char* out);
/* Makes sure the log exists; an existing log keeps its lines. Nonzero when
   the log exists afterwards. */
VXUI_API BOOL WINAPI VXUI_CreateSchedulerLogFile(HINSTANCE module);
/* Appends one line. Called as (instance, line, 0) or as (instance, source
   name, line): when `text` is null, `source_or_text` is the line. A line
   without a closing "\r\n" gets one. Nonzero when the line was written. */
VXUI_API BOOL WINAPI VXUI_WriteSchedulerLogFile(HINSTANCE module, const char* source_or_text, const char* text);

/* ---- System --------------------------------------------------------------- */

/* Reads the string value `value_name` (null or "" for the default value) of
   key `key` under `root` into buffer (size bytes). Nonzero when the value
   exists, is a string and fitted; the buffer is "" otherwise. */
VXUI_API BOOL WINAPI VXUI_FindRegistryStringData(HKEY root, const char* key, const char* value_name, char* buffer,
                                                 DWORD size);

/* The file dialog: an open dialog for an existing file when `open` is
   nonzero, else a save dialog. `path` is in and out (VXUI_PATH_LEN bytes);
   `folder` and `name` give the start (a full path in `path` wins), `filter`
   the pairs of description and pattern separated by '|' ("HTML|*.htm") or by
   '\0' with a closing "\0\0", `title` the caption. Nonzero when a file was
   chosen (then written into path). */
VXUI_API BOOL WINAPI VXUI_GetFilename(HWND owner, HINSTANCE instance, char* path, const char* folder,
                                      const char* name, const char* filter, const char* title, BOOL open);

/* Dispatches every message waiting for this thread and returns. Nonzero
   when a WM_QUIT was met (it is posted again for the caller's loop). */
VXUI_API BOOL WINAPI VXUI_MyPeekMessage(void);

/* Shows a local file or a URL in the user's browser. Nonzero on success. */
VXUI_API BOOL WINAPI VXUI_ShowHTMDocument(HWND owner, const char* document);

/* ---- Dialogs and property sheets ----------------------------------------- */

/* Dialog template `id` of `module`, for DialogBoxIndirectParam and
   CreateDialogIndirectParam; null when missing. It stays valid while the
   module is loaded. */
VXUI_API LPCDLGTEMPLATEA WINAPI VXUI_LANGDLGBOX_MAKEINTRESOURCE(UINT id, HINSTANCE module);

/* Runs PropertySheetA on the header and answers as it does. When the header
   asks for PSH_MODELESS, or its parent is a CWindow (the options frame), the
   sheet is made a modeless child of the parent (no caption, no frame) and its
   window handle is answered. */
VXUI_API INT_PTR WINAPI VXUI_PropertySheet(LPCPROPSHEETHEADERA header);

/* Hands the message to a modeless sheet's dialog navigation; nonzero when the
   sheet took it. A sheet that no longer exists takes nothing. */
VXUI_API BOOL WINAPI IsPropertySheetMessage(HWND sheet, MSG* message);

/* Centres a window over its owner, or on the work area when it has none or
   the owner is hidden or minimised; kept inside the work area. */
VXUI_API void WINAPI VXUI_CenterDialog(HWND window);

/* A bold form of the window's font (of the dialog font when the window has
   none). The library keeps one bold font per face and size for the process:
   callers may use and share it and must not delete it. */
VXUI_API HFONT WINAPI VXUI_GetBoldFaceFont(HWND window);

/* The child's rectangle in its parent's client coordinates. */
VXUI_API BOOL WINAPI VXUI_GetChildClientPosition(HWND child, RECT* rect);

/* Paints bitmap `bitmap_id` of `instance` into dialog control `control_id`,
   stretched to it (bitmap_id 0: the bitmap with the control's id); called on
   the dialog's WM_PAINT. VXUI_DestroyDlgBmp frees what it kept. */
VXUI_API BOOL WINAPI VXUI_DisplayDlgBmp(HWND dialog, int control_id, HINSTANCE instance, UINT bitmap_id);
VXUI_API void WINAPI VXUI_DestroyDlgBmp(HWND dialog, int control_id);

/* Subclasses a static control to show a bitmap resource centred in it, with
   magenta FF00FF left transparent, until VXUI_UnsubclassWindow or its
   destruction. */
VXUI_API BOOL WINAPI VXUI_SubclassFancyBitmap(HWND control, UINT bitmap_id, HINSTANCE instance);
VXUI_API BOOL WINAPI VXUI_UnsubclassWindow(HWND control);

/* Size grip: show command for the grip control `id` of `parent` (SW_HIDE,
   SW_SHOW...); subclass a grip so it keeps its sizing cursor and repaints
   itself; paint it (the standard frame-control size grip). */
VXUI_API BOOL WINAPI VXUI_ShowGrowBox(HWND parent, int id, int show);
VXUI_API BOOL WINAPI VXUI_SubclassGrowBox(HWND grip);
VXUI_API void WINAPI VXUI_PaintGrowBox(HWND grip);

/* Bitmap `id` of `instance`, loaded once and kept by the library until the
   process ends; callers must not delete it. `window` is the caller's and
   unused. */
VXUI_API HBITMAP WINAPI VXUI_GetBitmapHandleFromCache(HWND window, UINT id, HINSTANCE instance);

/* Width and height of a bitmap; nonzero when it is one. */
VXUI_API BOOL WINAPI VXUI_GetBitmapSize(HBITMAP bitmap, int* width, int* height);

/* ---- Splash and tool-bar windows ------------------------------------------ */

/* A clickable window (the splash): the bitmap, with a one-line text control
   under it. The window sizes itself to the bitmap and centres on the screen;
   a click anywhere hides it. */
typedef struct VXUI_CLICKABLE_INFO {
  HINSTANCE instance;   /* module holding the bitmap and the string */
  UINT bitmap_id;       /* bitmap resource */
  UINT text_string_id;  /* string resource of the initial text, 0 none */
  UINT text_control_id; /* id of the text control (the caller writes to it) */
} VXUI_CLICKABLE_INFO;

VXUI_API HWND WINAPI VXUI_CreateClickableWindow(const VXUI_CLICKABLE_INFO* info, const char* title, DWORD style,
                                                int x, int y, int width, int height, HWND parent);

#define VXUI_TOOLBAR_MAX_BUTTONS 16

typedef struct VXUI_TOOLBAR_BUTTON {
  UINT command;   /* WM_COMMAND id sent to the parent */
  UINT label_id;  /* string resource of the label */
  UINT tip_id;    /* string resource of the tool tip */
} VXUI_TOOLBAR_BUTTON;

/* A row of big picture buttons cut from one bitmap strip: button i is the
   square (strip height / 3) at column i; rows are normal, pressed, disabled.
   Magenta FF00FF in the strip is transparent. */
typedef struct VXUI_TOOLBAR_INFO {
  WORD flags;                  /* VXUI_TOOLBAR_LABELS: a label under each */
  UINT bitmap_id;              /* strip for displays above 256 colours */
  UINT bitmap16_id;            /* strip for 16-colour displays */
  UINT small_bitmap_id;        /* one-row strip of small pictures, 0 none */
  int button_count;            /* at most VXUI_TOOLBAR_MAX_BUTTONS */
  VXUI_TOOLBAR_BUTTON buttons[VXUI_TOOLBAR_MAX_BUTTONS];
  HINSTANCE instance;          /* module holding bitmaps and strings */
} VXUI_TOOLBAR_INFO;
#define VXUI_TOOLBAR_LABELS 0x0001

VXUI_API HWND WINAPI VXUI_CreateToolbarWindow(const VXUI_TOOLBAR_INFO* info, DWORD style, int x, int y,
                                              HWND parent, int id);

/* A slider from 0 to 100 with a label under it, over rect of parent (client
   coordinates), as child `id`. Message VXUI_SLIDER_SETPOS (wParam: the
   value, cut to the range) sets it; VXUI_SLIDER_GETPOS answers it. */
#define VXUI_SLIDER_SETPOS 2024
#define VXUI_SLIDER_GETPOS 2025
VXUI_API HWND WINAPI VXUI_CreateSliderControl(HWND parent, int id, const RECT* rect, const char* label);

/* ---- Drawing -------------------------------------------------------------- */

/* A 3-D frame `width` pixels wide just inside rect: raised draws the top and
   left sides in `light` and the bottom and right in `dark`; sunken swaps
   them. */
VXUI_API void WINAPI VXUI_DrawKarstPolygons(HDC dc, const RECT* rect, int width, COLORREF light, COLORREF dark,
                                            BOOL raised);

/* Draws the part (src_x, src_y, src_w, src_h) of the bitmap stretched to
   (x, y, w, h) of dc, leaving the pixels of `transparent` (normally
   RGB(255, 0, 255)) unpainted. */
VXUI_API BOOL WINAPI VXUI_DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, int w, int h, int src_x,
                                                int src_y, int src_w, int src_h, COLORREF transparent);

/* Stretches the part (src_x, src_y, src_w, src_h) of the bitmap over
   (x, y, w, h) of dc with the raster operation (SRCCOPY...), colour on
   colour. */
VXUI_API BOOL WINAPI VXUI_Stretch256ColorBitmapWithOffsets(HDC dc, int x, int y, int w, int h, HBITMAP bitmap,
                                                           int src_x, int src_y, int src_w, int src_h, DWORD rop);

/* A bitmap compatible with dc of the given size, null on failure; the caller
   deletes it. */
VXUI_API HBITMAP WINAPI VXUI_GetCompatibleBitmap(HDC dc, int width, int height);

/* The number of colours the display shows: 2, 16, 256, or 16777216 for
   displays of more than 8 bits per pixel. */
VXUI_API DWORD WINAPI VXUI_GetNumSysColors(void);

/* ---- Numbered pictures and picture combo boxes ---------------------------- */

/* The library's own instance, which holds its numbered pictures, and the
   bitmap resource of picture `number` (1 to 20; 0 for any other), for
   VXUI_SubclassFancyBitmap. */
VXUI_API HINSTANCE WINAPI VXUI_GetBitmapInstance(void);
VXUI_API UINT WINAPI VXUI_GetBitmapResource(int number);

/* WM_MEASUREITEM and WM_DRAWITEM of an owner-drawn combo box
   (CBS_OWNERDRAWFIXED | CBS_HASSTRINGS) whose item data is the item's icon
   (null: none), drawn 16 pixels square left of the text. FALSE when the
   record is not a combo box's. */
VXUI_API BOOL WINAPI VXUI_MeasureCustomComboBox(HWND owner, MEASUREITEMSTRUCT* item);
VXUI_API BOOL WINAPI VXUI_DrawCustomComboBox(const DRAWITEMSTRUCT* item);

/* ---- Reports: mail, FTP folders, contents pages --------------------------- */

/* Nonzero when the program's [eMail] settings in VEXLANE.INI are complete:
   for SMTP (the default eMailType) SMTPServer, From and ReplyTo; for MAPI
   MAPIProfile. */
VXUI_API BOOL WINAPI VXUI_IsMailOptionsValid(void);
/* Mails the files (full paths) as attachments of one message to `address`
   (one or more addresses separated by ';' or ',') through SMTPServer
   ("host" or "host:port"), from From with the [eMail] Subject (default
   "Vexlanes Reports"). 0 when sent; -1 when it failed (settings, a file, the
   server); -2 when there was nothing to send. With eMailType MAPI the
   message goes through Simple MAPI to the user's mail program instead (mode
   1 shows it to the user first); -2 then also when the user cancelled it,
   and -3 when no mail program takes Simple MAPI. */
VXUI_API int WINAPI VXUI_SendMail(HWND progress, const char* address, int count, const char* const* files,
                                  int mode);
/* One text message to one recipient with the [eMail] settings, for alerts:
   subject `subject` (null: the [eMail] Subject), the body as plain text.
   Progress lines go to `status` (none when null) as message
   VXUI_MAIL_PROGRESS with wParam 0 and lParam the text. The send stops at
   its next step once *abort (when given) is nonzero. `mode` is 2. 0 when
   the server took the message; 1 when a setting or the address is not
   usable, 2 when the server could not be reached, 3 when it refused the
   message or the recipient, 4 when aborted, 5 when the mail program (MAPI)
   failed. */
#define VXUI_MAIL_PROGRESS 2123
VXUI_API int WINAPI VXUI_SendMailBody(HWND status, const char* address, const char* subject, const char* reserved,
                                      const char* body, volatile LONG* abort, int mode);
/* One message through the user's mail program (Simple MAPI from the system
   folder), shown to the user before it goes: subject, one recipient (display
   name and address), the note, and at most one attachment (null: none),
   placed at the note's first character 0xFF. 0 when sent, else the step
   that failed: 1 loading MAPI32, 2 MAPIInitialize, 3 MAPILogon, 4
   MAPISendMail, 5 MAPILogoff. */
VXUI_API int WINAPI VXUI_SendMapiMessage(HWND owner, const char* subject, const char* address, const char* name,
                                         const char* note, const char* attachment);

/* Lets the user pick a folder on the FTP server of `path` ("ftp://host[:port]
   /folder" or "host/folder"), logging in with the user name and password
   (anonymous when the name is empty). Nonzero when a folder was chosen; it
   is then written into path (VXUI_PATH_LEN bytes) as "ftp://host/folder/".
   The login is left as given. */
VXUI_API BOOL WINAPI VXUI_FtpBrowse(char* user, char* password, char* path);

/* Uploads the files (full paths) to `destination`, "host[:port]/folder/name"
   without "ftp://": logs in with the user name and password (anonymous when
   the name is empty), turns to the folder, stores the first file under
   `name` (under its own name when there is none) and the others under their
   own names. The range and position of the progress bar (when it is a
   window) follow the files. Nonzero when every file was uploaded. */
VXUI_API BOOL WINAPI VXUI_FTPSendFiles(HWND progress, const char* destination, int count, const char* const* files,
                                       const char* user, const char* password);

/* Writes `out`, the contents page of a framed report: for each page of
   `pages` (paths each ended by a zero, the list by another zero; one path
   with its zero and a second zero is a list of one) a link to it and links
   to its marked places (<a name="A"><!--Chapter::Item--></a>), grouped by
   chapter, opened in frame `frame`. The colours and font come from section
   `style` of `style_ini` (TocBackground, TocText, TocLink, TocFont) when
   given. Nonzero on success; a page that cannot be read fails it. */
VXUI_API BOOL WINAPI VXUI_GenerateTocHtml(const char* pages, const char* frame, const char* style,
                                          const char* style_ini, const char* out);

/* ---- Memory, paths, files and text of the modules' scanners ------------- */

/* Grows or shrinks a block of VXUI_MyAlloc (null: a new block); bytes past
   the old size are zero. Null when memory is short: the old block is then
   untouched and still the caller's. */
VXUI_API void* WINAPI VXUI_MyRealloc(void* block, size_t size);
/* Frees *block (null is harmless) and clears the pointer. */
VXUI_API void WINAPI VXUI_MyFree2(void** block);

/* Movable global blocks held through a handle word. AllocAndLock makes a
   zero-filled block of size bytes in *handle and answers its locked
   address (null, *handle 0, on failure). UnlockAndReAlloc resizes the block
   of *handle and answers its new locked address; on failure it answers null
   and the old block stays locked and valid. UnlockAndFree releases the
   block and clears *handle. */
VXUI_API void* WINAPI VXUI_AllocAndLock(HGLOBAL* handle, size_t size);
VXUI_API void* WINAPI VXUI_UnlockAndReAlloc(HGLOBAL* handle, size_t size);
VXUI_API void WINAPI VXUI_UnlockAndFree(HGLOBAL* handle);

/* Path parts into out (VXUI_PATH_LEN bytes; may be the path's own buffer):
   the file name after the last '\', '/' or ':'; the folder up to and with
   that separator ("" when there is none). Both return out. */
VXUI_API char* WINAPI VXUI_IsolateFilename(const char* path, char* out);
VXUI_API char* WINAPI VXUI_IsolateDirectory(const char* path, char* out);
/* Removes the extension (from the last '.' of the file name on) in place;
   returns path. */
VXUI_API char* WINAPI VXUI_StripExtension(char* path);
/* The program's base settings file, VEXLANE.INI in the program folder, into
   out (VXUI_PATH_LEN bytes); returns out. */
VXUI_API char* WINAPI VXUI_GetConfigFilePath(char* out);

/* The whole file in a movable block held in *handle, locked; the bytes are
   followed by one zero byte (not counted in *size) so text scanners stop
   there. Null (and *handle 0) when the file cannot be read whole. Free it
   with VXUI_UnlockAndFree. */
VXUI_API void* WINAPI VXUI_ReadEntireFile(const char* path, HGLOBAL* handle, DWORD* size);
/* Replaces the file with size bytes of data: written beside it, flushed and
   moved over it, so a failed write leaves the old file. Nonzero on
   success. */
VXUI_API BOOL WINAPI VXUI_WriteEntireFile(const char* path, const void* data, DWORD size);
/* Copies a file over `to` the same way. Nonzero on success. */
VXUI_API BOOL WINAPI VXUI_MyCopyFile(const char* from, const char* to);
/* Writes a decimal value with WritePrivateProfileStringA; its result. */
VXUI_API BOOL WINAPI VXUI_WritePrivateProfileInt(const char* section, const char* key, int value,
                                                 const char* file);

/* Text scanning over [text, end): nothing at or past end is read (end null:
   up to the terminating zero). Letters compare as ASCII without regard to
   case. FindString answers the first occurrence of `what`, or null.
   FindEnclosedString answers the first `open` that a `close` follows, or
   null; *after (when given) is the position just past that close. */
VXUI_API char* WINAPI VXUI_FindString(const char* text, const char* end, const char* what);
VXUI_API char* WINAPI VXUI_FindEnclosedString(const char* text, const char* end, const char* open,
                                              const char* close, char** after);
/* The first position at or after text that is not a blank (space, tab, CR,
   LF), or that is one; end (or the terminating zero) when there is none. */
VXUI_API char* WINAPI VXUI_EatWhitespace(const char* text, const char* end);
VXUI_API char* WINAPI VXUI_EatNonWhitespace(const char* text, const char* end);

/* Fills the placeholders of the page `input` and writes it whole to
   `output` (which may be the input): "LANG_STR<name>" becomes the entry of
   the report-language file (an entry it lacks becomes ""), "%%Style_Name%%"
   the value of section `style` of the style file for the names the report
   engine knows (colours as "#RRGGBB", fonts, pictures, alignment, frame
   width), HTML-escaped. Other text, unknown style names and an unended
   reference stay as they are. Without a language file or a style that part
   is skipped. 0 when a file cannot be read or the output not written. */
VXUI_API BOOL WINAPI VXUI_RplAndStyleReplacement(const char* input, const char* language_file, const char* style,
                                                 const char* style_ini, const char* output);

/* ---- Progress bars, progress windows and modeless dialogs --------------- */

/* Messages of a progress bar (and of a progress window, which hands them to
   its bar). Each may be posted. The label shows the percent of position in
   range through the format ("%d%%" by default; a format with any other
   conversion falls back to it). */
#define VXUI_PROGRESS_SETPOS 2024     /* wParam: position */
#define VXUI_PROGRESS_SETRANGE 2025   /* wParam: range (100 at start) */
#define VXUI_PROGRESS_SETFORMAT 2029  /* lParam: the label's format */
#define VXUI_PROGRESS_GETPERCENT 2030 /* answers the percent shown */
/* Child ids: the text and the bar of a progress window; a bar made over a
   dialog's placeholder takes the placeholder's id plus the offset. */
#define VXUI_PROGRESS_TEXT_ID 100
#define VXUI_PROGRESS_BAR_ID 101
#define VXUI_PROGRESS_BAR_ID_OFFSET 1000

/* A progress bar over the dialog control placeholder_id (which is hidden),
   drawing its label in `font` (null: the system's). `cancel` is the
   caller's cancel word, kept for the caller's window. Null on failure. */
VXUI_API HWND WINAPI VXUI_CreateProgressBar(HWND dialog, int placeholder_id, HFONT font, volatile LONG* cancel);
/* A modeless progress window over `owner` with a caption, a line of text
   (child VXUI_PROGRESS_TEXT_ID, for the caller's status), a bar with the
   label format and, when show_cancel is nonzero, a Cancel button that sets
   *cancel to 1. The caller destroys it with DestroyWindow. */
VXUI_API HWND WINAPI VXUI_OpenProgressBar(HWND owner, const char* caption, const char* text, const char* format,
                                          BOOL show_cancel, volatile LONG* cancel);
/* Dialog template_id of `module`, created modeless over `owner` and shown;
   null when the template is missing or the dialog fails. */
VXUI_API HWND WINAPI VXUI_CreateModeless(HINSTANCE module, UINT template_id, HWND owner, DLGPROC procedure,
                                         LPARAM parameter);

/* ---- Dates, owner and timers ---------------------------------------------- */

/* Size of the out buffers of the date and time texts. */
#define VXUI_DATETIME_LEN 64
/* The local date, time, or both ("date time") now, in the user's regional
   short forms. Each returns out. */
VXUI_API char* WINAPI VXUI_GetDate(char* out);
VXUI_API char* WINAPI VXUI_GetTime(char* out);
VXUI_API char* WINAPI VXUI_GetDateTime(char* out);
/* The registered owner's name and organisation of this Windows, each cut to
   size bytes ("" when unknown). Nonzero when a name was found. */
VXUI_API BOOL WINAPI VXUI_GetOwnerInfo(char* name, char* company, int size);
/* A window timer: `id` fires WM_TIMER every ms milliseconds until
   VXUI_KillTimerEx. Nonzero on success. */
VXUI_API BOOL WINAPI VXUI_SetTimerEx(HWND window, UINT_PTR id, UINT ms);
VXUI_API BOOL WINAPI VXUI_KillTimerEx(HWND window, UINT_PTR id);

#ifdef __cplusplus
}

#include "vx_ui_classes.h"
#endif

#endif /* VX_UI_H */
