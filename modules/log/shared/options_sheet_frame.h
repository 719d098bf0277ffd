// The frame of a log module's options sheet (module functions 22 and 23):
// the pages made from the module's table of templates, the page last shown
// first, the bold font of the pages' group captions, and the notifications
// every page answers alike. Each module gives its table, texts and hooks.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <cstddef>

#include "vx_resource_cache.h"

namespace vxlog {

struct OptionsPageRow {
  DLGPROC procedure;
  WORD template_id;
  WORD index;                       // what the page records as last shown
  vxh::ResourceCopy template_copy;  // from function 22 to function 23
};

struct OptionsFrame {
  OptionsPageRow* rows;
  size_t count;
  const char* button_text;  // under the picture in the host's frame
  const char* title;
  WORD picture_id;          // bitmap of the language library
  WORD caption_id;          // the sheet's caption
  WORD* last_page;          // the module's, kept for its life
  HFONT* bold_font;         // made by function 22, deleted by 23
  void (*prepare)();                    // before the pages are made; may be null
  bool (*offered)(WORD index);          // whether a row is in the sheet now; null offers every row
  void (*help)(HWND page, WORD index);  // a page's Help button
};

// Function 22: fills the host's texts, picture and its rectangle, and shows
// the sheet from the rows whose templates the language library has. The
// sheet's result, 0 when no page could be made.
INT_PTR OpenOptionsFrame(const OptionsFrame& frame, HWND parent, HBITMAP* bitmap, RECT* bitmap_rect,
                         char* button_text, char* title);
// Function 23: frees the template copies and the font, and with `ok` tells
// the engine that the INI files changed.
INT_PTR CloseOptionsFrame(const OptionsFrame& frame, INT32 ok);

// PSN_SETACTIVE records the page as last shown, PSN_APPLY turns Cancel into
// Close and saves through `apply` (PSNRET_NOERROR or a refusal; null saves
// nothing), PSN_HELP opens the page's help, PSN_RESET answers 0. True when
// the note was one of these, its answer then set.
bool HandleOptionsFrameNotify(const OptionsFrame& frame, HWND page, LPARAM note, WORD index,
                              LRESULT (*apply)(HWND page));

}  // namespace vxlog
