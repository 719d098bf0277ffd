/*
 * VIC32: the suite's image library. Reads Windows bitmaps, GIF and JPEG
 * files into an image descriptor backed by a DIB section, and writes the
 * descriptor's image as GIF (LZW, palette from the image) or baseline JPEG.
 * Every function answers 0 on success or one of the VIC_ codes below.
 */
#ifndef VIC32_H
#define VIC32_H

#include <windows.h>

#ifdef VIC32_BUILDING
#define VIC32_API __declspec(dllexport)
#else
#define VIC32_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define VIC_OK 0
#define VIC_BAD_ARGUMENT (-1)  /* null pointer, bad size or bit depth */
#define VIC_NO_MEMORY (-2)
#define VIC_OPEN_FAILED (-3)   /* the file cannot be opened or read */
/* -4 is kept free: the program's by-name binding answers it when the
   library or one of its functions is missing. */
#define VIC_BAD_FORMAT (-5)    /* not a file of the expected kind, or damaged */
#define VIC_UNSUPPORTED (-6)   /* a valid file of a variant we do not read */
#define VIC_WRITE_FAILED (-7)
#define VIC_SIZE_MISMATCH (-8) /* the image does not fit the descriptor */
#define VIC_NO_IMAGE (-9)      /* the descriptor holds no image */

/* An image: a DIB section the caller can select into a memory DC. Rows lie
   bottom row first as in every DIB. The caller owns the record; allocimage
   fills it, freeimage empties it (all fields zero). */
typedef struct ImageDescriptor {
  unsigned char* ibuff;     /* 1: pixel rows of the DIB section */
  INT32 stx, sty;           /* 2, 3: left and top of the image area (0) */
  INT32 endx, endy;         /* 4, 5: right and bottom, inclusive */
  INT32 buffwidth;          /* 6: bytes per row, a multiple of 4 */
  RGBQUAD* palette;         /* 7: colour table inside bmh; null above 8 bits */
  INT32 colors;             /* 8: entries of the colour table in use */
  INT32 imgtype;            /* 9: reserved, 0 */
  BITMAPINFOHEADER* bmh;    /* 10: header (and colour table) of the image */
  HBITMAP hBitmap;          /* 11: the DIB section; null while empty */
} ImageDescriptor;

/* What gifinfo reports of a GIF file (logical screen). */
typedef struct GifInfo {
  INT32 width;       /* 1 */
  INT32 height;      /* 2 */
  INT32 background;  /* 3: background colour index */
  INT32 colors;      /* 4: entries of the global colour table (0 = none) */
  INT32 interlaced;  /* 5: first image stored interlaced */
  INT32 left, top;   /* 6, 7: first image's place on the screen */
  INT32 version;     /* 8: 87 or 89 */
  INT32 bitcount;    /* 9: bits per pixel loadgif delivers (8) */
  INT32 reserved;
} GifInfo;

/* What jpeginfo reports of a JPEG file. */
typedef struct JpegInfo {
  INT32 length;      /* 1: file size in bytes */
  INT32 width;       /* 2 */
  INT32 height;      /* 3 */
  INT32 comps;       /* 4: colour components in the file */
  INT32 reserved[5]; /* 5-9 */
  INT32 bitcount;    /* 10: bits per pixel loadjpg delivers (8 grey, 24) */
} JpegInfo;

/* Allocates an image of width x height at 1, 4, 8, 24 or 32 bits per
   pixel into desc (any image it held is not freed). Indexed images start
   with a grey colour table. */
VIC32_API int WINAPI allocimage(ImageDescriptor* desc, int width, int height, int bitcount);
/* Releases the image and zeroes the descriptor; an empty one is left alone. */
VIC32_API void WINAPI freeimage(ImageDescriptor* desc);
/* Copies src's pixels and colour table into dst, converting between bit
   depths; both images must have the same size. */
VIC32_API int WINAPI copyimage(ImageDescriptor* src, ImageDescriptor* dst);
/* A Windows palette for the image (its colour table, or a reduced one for
   true-colour images). The caller deletes it. */
VIC32_API int WINAPI victowinpal(ImageDescriptor* desc, HPALETTE* palette);

/* Windows bitmap files (uncompressed 1, 4, 8, 24 and 32 bits). */
VIC32_API int WINAPI bmpinfo(const char* file_name, BITMAPINFOHEADER* header);
VIC32_API int WINAPI loadbmp(const char* file_name, ImageDescriptor* desc);

/* GIF: savegif writes the image with its colour table; true-colour images
   are reduced to the 256 colours that serve them best. */
VIC32_API int WINAPI gifinfo(const char* file_name, GifInfo* info);
VIC32_API int WINAPI loadgif(const char* file_name, ImageDescriptor* desc);
VIC32_API int WINAPI savegif(const char* file_name, ImageDescriptor* desc);

/* JPEG: baseline files at quality 1 to 100. */
VIC32_API int WINAPI jpeginfo(const char* file_name, JpegInfo* info);
VIC32_API int WINAPI loadjpg(const char* file_name, ImageDescriptor* desc);
VIC32_API int WINAPI savejpg(const char* file_name, ImageDescriptor* desc, int quality);

#ifdef __cplusplus
}
#endif

#endif
