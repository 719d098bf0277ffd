/*
 * GSWDLL32: the suite's chart library. Callers bind its functions by
 * ordinal (the GSW_ORD_ numbers); the names exist for reading only.
 *
 * A process starts the library with ordinal 1, which makes sure the chart
 * server GSW32.exe (window class "GS_Server", title "Graphics Server") is
 * running or starting: a server it launches is waited for at the first
 * chart or the last stop, not at the start. Charts can be drawn only while
 * the library is started. A chart
 * is opened (4), given its texts, data and type, saved as a Windows bitmap
 * or a placeable Windows metafile (99) and closed (5). Calls between 4 and 5
 * act on the chart opened last.
 */
#ifndef GSW_H
#define GSW_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GSW_ORD_START 1          /* int (const char* options, const char* mode): 0 = server running or launched */
#define GSW_ORD_STOP 2           /* int (void): ends the server when no started process remains */
#define GSW_ORD_OPEN 4           /* int (0, 0, 0, 0, double width, double height, double scale, int, int, const char*) */
#define GSW_ORD_CLOSE 5          /* int (int chart) */
#define GSW_ORD_FRAME 11         /* int (int on): frame around the picture */
#define GSW_ORD_COLOURS 15       /* int (int count): palette colours used before they repeat (1-15) */
#define GSW_ORD_SCREEN_WIDTH 17  /* double (void): screen width in pixels */
#define GSW_ORD_SCREEN_HEIGHT 18 /* double (void): screen height in pixels */
#define GSW_ORD_SAVE 99          /* int (0 x8, int format, 0, const char* path): 0 = written */
#define GSW_ORD_ATTACH 124       /* int (void): registers this process with the server */
#define GSW_ORD_DETACH 125       /* int (void) */
#define GSW_ORD_REFRESH 126      /* int (void): accepted, no effect (drawing happens at save) */
#define GSW_ORD_DATA 127         /* int (int points, int series, const double* values, point by point) */
#define GSW_ORD_LABELS 133       /* int (int count, const char* const* labels): category labels */
#define GSW_ORD_LEGENDS 134      /* int (int count, const char* const* texts): at most 15 kept */
#define GSW_ORD_TITLE 135        /* int (const char*) */
#define GSW_ORD_BOTTOM_TITLE 136 /* int (const char*): title under the horizontal axis */
#define GSW_ORD_LEFT_TITLE 137   /* int (const char*): title beside the vertical axis */
#define GSW_ORD_STYLE 138        /* int (int style, int flags, 0) */
#define GSW_ORD_TEXT_STYLE 199   /* int (int element, int family, int flags, int scale percent) */
#define GSW_ORD_LEGEND_STYLE 200 /* int (0, int position, int scale percent, int max entries, int layout) */

/* Save formats (ordinal 99). */
#define GSW_FORMAT_METAFILE 2
#define GSW_FORMAT_BITMAP 4

/* Chart styles (ordinal 138). */
#define GSW_STYLE_PIE 1
#define GSW_STYLE_PIE_3D 2
#define GSW_STYLE_BAR 3
#define GSW_STYLE_BAR_3D 4
#define GSW_STYLE_LINE 6
#define GSW_STYLE_AREA 8
#define GSW_STYLE_TAPE_3D 13 /* lines as ribbons, one depth row per series */
#define GSW_STYLE_AREA_3D 14 /* areas, one depth row per series */

/* Style flags (ordinal 138). */
#define GSW_FLAG_CATEGORY_GRID 0x0004 /* lines at each category */
#define GSW_FLAG_VALUE_GRID 0x0008    /* lines at each value tick */
#define GSW_FLAG_HORIZONTAL 0x0200    /* bars grow to the right */
#define GSW_FLAG_DEPTH_ROWS 0x0400    /* 3-D bars: each series in its own row */
#define GSW_FLAG_VALUE_LABELS 0x0800  /* values printed on bars and slices where they fit */
#define GSW_FLAG_PERCENTS 0x1000      /* pies: slice labels in percent */
#define GSW_FLAG_STACKED 0x2000       /* bars and areas: series stacked; lines: point markers */
#define GSW_FLAG_PIE_CLOCKWISE 0x8000 /* pies: slices clockwise from twelve o'clock */

/* Text elements (ordinal 199). Flag 32 makes the element bold. */
#define GSW_TEXT_TITLE 0
#define GSW_TEXT_AXIS_TITLES 1
#define GSW_TEXT_LABELS 2
#define GSW_TEXT_LEGEND 3
#define GSW_TEXT_BOLD 32

#define GSW_MAX_LEGENDS 15

typedef int(WINAPI* GswStartFn)(const char* options, const char* mode);
typedef int(WINAPI* GswVoidFn)(void);
typedef double(WINAPI* GswScreenFn)(void);
typedef int(WINAPI* GswOpenFn)(int, int, int, int, double width, double height, double scale, int, int,
                               const char*);
typedef int(WINAPI* GswIntFn)(int);
typedef int(WINAPI* GswSaveFn)(int, int, int, int, int, int, int, int, int format, int, const char* path);
typedef int(WINAPI* GswDataFn)(int points, int series, const double* values);
typedef int(WINAPI* GswTextsFn)(int count, const char* const* texts);
typedef int(WINAPI* GswTextFn)(const char* text);
typedef int(WINAPI* GswStyleFn)(int style, int flags, int reserved);
typedef int(WINAPI* GswTextStyleFn)(int element, int family, int flags, int scale);
typedef int(WINAPI* GswLegendStyleFn)(int reserved, int position, int scale, int max_entries, int layout);

#ifdef __cplusplus
}
#endif

#endif
