/*
 * The text-view control of ctlkit4 (window class "TextViewerControl",
 * registered for every process by CtlKitInitialize): shows a text file, or
 * one of several buffers that each read a file handle that another party
 * keeps writing, line by line with a current line. The control keeps only
 * where each line starts; lines are read from the file when they are
 * painted, copied or searched, so a text of any size opens at once.
 *
 * Lines may carry codes: the byte 1 followed by a font slot (1 to 16; 0 the
 * plain base font) switches the rest of the line to that slot, and the byte
 * 2 followed by one byte is a tab-stop mark that shows nothing. Without
 * slots of their own, slot s has the style of (s - 1) mod 4 (plain, bold,
 * italic, underline) in the colour of (s - 1) div 4 (black, red, blue,
 * green) made from the control's font.
 *
 * Line numbers in the messages count from 1; 0xFFFF in a word parameter
 * names the current line. The copies into plain buffers (TVM_COPYLINE,
 * TVM_LINECODES) expect TEXTVIEW_LINE_MAX bytes and cut a longer line;
 * TVM_GETLINE copies whole lines into a buffer of a given size.
 */
#ifndef CTLKIT4_TEXT_VIEW_H
#define CTLKIT4_TEXT_VIEW_H

#include <windows.h>

#define TEXTVIEW_CLASS "TextViewerControl"
#define TEXTVIEW_LINE_MAX 2048
#define TEXTVIEW_SLOTS 16
#define TEXTVIEW_TAB_STOPS 16
#define TEXTVIEW_CURRENT 0xFFFF

#pragma pack(push, 1)
/* A font slot: the record the printer fonts are made from too.
   offset 0  face[32]   NUL-terminated
          32 points
          33 style      1 italic, 2 bold, 4 underline, 8 strike-out
          34 pitch_and_family
          35 colour     COLORREF, 0 black (the line's starting colour) */
typedef struct PrinterFontRecord {
  char face[32];
  BYTE points;
  BYTE style;
  BYTE pitch_and_family;
  COLORREF colour;
} PrinterFontRecord;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(PrinterFontRecord) == 39, "PrinterFontRecord is 39 bytes");
#endif

#define TEXTVIEW_STYLE_ITALIC 1
#define TEXTVIEW_STYLE_BOLD 2
#define TEXTVIEW_STYLE_UNDERLINE 4
#define TEXTVIEW_STYLE_STRIKEOUT 8

/* A whole line for TVM_GETLINE. */
typedef struct TEXTVIEW_LINE {
  DWORD line;       /* from 1; 0 the current line */
  BOOL with_codes;  /* keep the codes (else they are taken out) */
  char* text;       /* receives the line, cut to size - 1 and ended */
  DWORD size;       /* bytes at text; 0 only asks the length */
} TEXTVIEW_LINE;

/* lParam: the file's path. Shows it; nonzero when it could be opened. */
#define TVM_SHOWFILE 1026
/* wParam: the number of tab stops (0 to 16) used from the last
   TVM_SETTABSTOPS; 0 goes back to a stop every 8 characters. */
#define TVM_SETTABCOUNT 1028
/* wParam: count (at most 16 are kept), lParam: const int pixel positions
   from the line's left edge. */
#define TVM_SETTABSTOPS 1030
/* wParam: a line or 0xFFFF, lParam: buffer. The line without its codes;
   returns its length. */
#define TVM_COPYLINE 1034
/* Reads what was added to the shown buffer's file since the last read. */
#define TVM_REFRESH 1037
/* lParam: an open file handle (kept by the caller). Returns a new buffer's
   number, 0 on failure. */
#define TVM_OPENBUFFER 1038
/* wParam: a buffer number. Shows that buffer; nonzero when it exists. */
#define TVM_SHOWBUFFER 1039
/* wParam: slot 1 to 16, lParam: const PrinterFontRecord*. The display font
   and colour of that slot; nonzero when the font could be made. */
#define TVM_SETFONTSLOT 1040
/* wParam: 1 go on from the current position, 0 from the start; lParam: the
   text (case does not matter; codes in the lines are passed over). Shows
   the line found and makes it current. Returns TEXTVIEW_FOUND,
   TEXTVIEW_NOT_FOUND (nowhere in the text) or TEXTVIEW_END_REACHED (not
   between the current position and the end). */
#define TVM_FIND 1041
#define TEXTVIEW_FOUND 0
#define TEXTVIEW_NOT_FOUND 1
#define TEXTVIEW_END_REACHED 2
/* wParam: a line or 0xFFFF, lParam: buffer. The line with its codes;
   returns its length. */
#define TVM_LINECODES 1042
/* Returns the number of lines of the shown text. */
#define TVM_LINECOUNT 1043
/* wParam: a line, made current and scrolled into view. */
#define TVM_SETCURRENT 1044
/* Returns the first visible line. */
#define TVM_FIRSTVISIBLE 1045
/* Returns the current line (0 when there is no text). */
#define TVM_GETCURRENT 1046
/* wParam: a buffer number, lParam: the file handle it reads from now. */
#define TVM_SETBUFFERFILE 1047
/* wParam: lines per printed page (0 none): page breaks are marked. */
#define TVM_SETLINESPERPAGE 1048
/* Returns the kind of the shown text: 2 colour coded, 1 plain. */
#define TVM_GETKIND 1049
/* lParam: TEXTVIEW_LINE*. Returns the whole line's length (0 when the line
   does not exist). */
#define TVM_GETLINE 1050
/* Sent to the parent when the first visible or the current line changed. */
#define TVN_LINECHANGED 1524

#endif /* CTLKIT4_TEXT_VIEW_H */
