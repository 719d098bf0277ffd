/*
 * DUNZIP32: reads zip archives (also with a program in front, as
 * self-extracting archives have) through one entry point, dunzip(), driven
 * by a command record. Stored and deflated members, data descriptors and
 * zip64 sizes and offsets are understood; encrypted members are not.
 *
 * Member names come from the archive and are never used as paths: a member
 * is written only to the output file the caller names, and only inside the
 * caller's folder when one is given.
 */
#ifndef DUNZIP_H
#define DUNZIP_H

#include <windows.h>

#include <stdint.h>

#ifdef DUNZIP_BUILDING
#define DUNZIP_API __declspec(dllexport)
#else
#define DUNZIP_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Functions */
#define DUNZIP_COUNT_MEMBERS 1
#define DUNZIP_MEMBER_INFO 7
#define DUNZIP_EXTRACT_FILE 8
#define DUNZIP_EXTRACT_MEMORY 9

/* Results */
#define DUNZIP_OK 0
#define DUNZIP_BAD_COMMAND 1       /* record size, function or arguments */
#define DUNZIP_OPEN_FAILED 2       /* the archive does not open */
#define DUNZIP_NOT_AN_ARCHIVE 3    /* no central directory, or a damaged one */
#define DUNZIP_NO_SUCH_MEMBER 4
#define DUNZIP_UNSUPPORTED 5       /* encrypted, or neither stored nor deflated */
#define DUNZIP_DATA_ERROR 6        /* damaged data, wrong size or CRC */
#define DUNZIP_WRITE_FAILED 7      /* the output file could not be made or written */
#define DUNZIP_BAD_OUTPUT_PATH 8   /* the output file lies outside the folder */
#define DUNZIP_NO_MEMORY 9
#define DUNZIP_SKIPPED 11          /* output exists and overwrite is off */
#define DUNZIP_CANCELLED 48        /* the progress callback asked to stop */

/* Answers nonzero to stop the extraction. */
typedef int(WINAPI* DUNZIP_PROGRESS_PROC)(HWND window, int percent);
/* Given the output path the library is about to write (source), writes the
   path to use into destination (MAX_PATH bytes); answers 0 to go on. */
typedef int(WINAPI* DUNZIP_NAME_PROC)(char* destination, const char* source);

#define DUNZIP_NAME_MAX 272

typedef struct DUNZIP_INFO {
  uint64_t compressedSize;
  uint64_t size;            /* unpacked */
  DWORD crc;
  WORD method;              /* 0 stored, 8 deflated */
  WORD flags;               /* general-purpose bits of the member */
  WORD dosTime;
  WORD dosDate;
  char name[DUNZIP_NAME_MAX];  /* cut to fit, always terminated */
} DUNZIP_INFO;

typedef struct DUNZIP_CMD {
  DWORD structSize;              /* sizeof(DUNZIP_CMD) */
  DWORD function;
  const char* archive;
  DUNZIP_INFO* info;             /* DUNZIP_MEMBER_INFO: filled */
  const char* memberName;        /* extraction when memberIndex is -1 */
  LONG memberIndex;              /* -1: find the member by memberName */
  const char* folder;            /* extraction to a file: the file must lie directly in it (null: anywhere) */
  BOOL overwrite;
  DUNZIP_PROGRESS_PROC progress; /* optional */
  HWND progressWindow;
  DWORD memberCount;             /* DUNZIP_COUNT_MEMBERS: result */
  DUNZIP_NAME_PROC nameCallback; /* optional */
  const char* outputFile;        /* DUNZIP_EXTRACT_FILE: full path */
  void* buffer;                  /* DUNZIP_EXTRACT_MEMORY: bufferSize bytes from offset of the member */
  DWORD bufferSize;
  uint64_t offset;
} DUNZIP_CMD;

/* Carries out the command; DUNZIP_OK or one of the results above. A failed
   or cancelled extraction to a file leaves no output file behind. */
DUNZIP_API int WINAPI dunzip(DUNZIP_CMD* command);

typedef int(WINAPI* DUNZIP_PROC)(DUNZIP_CMD* command);

#ifdef __cplusplus
}
#endif

#endif /* DUNZIP_H */
