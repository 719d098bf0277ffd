/*
 * The text-view control of ctlkit4 (window class "TextViewerControl",
 * registered for every process by CtlKitInitialize): shows a text file, or
 * one of several buffers that each read a file handle that another party
 * keeps writing, line by line with a current line. Lines may carry style
 * codes: the byte 1 followed by a slot number (1 to 16: the style of
 * (slot - 1) mod 4 - plain, bold, italic, underline - in the colour of
 * (slot - 1) div 4 - black, red, blue, green; 0 the plain black base), and
 * the byte 2 followed by one byte, which is passed over.
 *
 * Line numbers in the messages count from 1. Buffers handed to the line
 * copies hold at least TEXTVIEW_LINE_MAX bytes; a longer line is cut.
 */
#ifndef CTLKIT4_TEXT_VIEW_H
#define CTLKIT4_TEXT_VIEW_H

#include <windows.h>

#define TEXTVIEW_CLASS "TextViewerControl"
#define TEXTVIEW_LINE_MAX 2048

/* lParam: the file's path. Shows it whole; nonzero when it could be read. */
#define TVM_SHOWFILE 1026
/* wParam 0xFFFF, lParam: buffer. The current line without its codes;
   returns its length. */
#define TVM_COPYLINE 1034
/* Reads what was added to the shown buffer's file since the last read. */
#define TVM_REFRESH 1037
/* lParam: an open file handle (kept by the caller). Returns a new buffer's
   number, 0 on failure. */
#define TVM_OPENBUFFER 1038
/* wParam: a buffer number. Shows that buffer; nonzero when it exists. */
#define TVM_SHOWBUFFER 1039
/* wParam 0: the first byte of lParam's buffer gets the kind of the shown
   text (2 colour coded, 1 plain). wParam 0xFFFF: the current line with its
   codes into lParam's buffer; returns its length. */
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
/* Sent to the parent when the first visible or the current line changed. */
#define TVN_LINECHANGED 1524

#endif /* CTLKIT4_TEXT_VIEW_H */
