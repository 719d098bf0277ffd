/*
 * Quillan.dll: the files of report output that the web-log module reads and
 * edits: report-language variables, report templates and their sections,
 * file-type lists and the ad-view definitions.
 */
#ifndef QUILLAN_REPORT_FILES_H
#define QUILLAN_REPORT_FILES_H

#include <stdint.h>
#include <stdio.h>

#include "quillan_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Report-language variables ---------------------------------------- */

/* fetchvar_GetVarData copies at most this many bytes, terminator included. */
#define kFetchVarOutSize 300

/* Loads a report-language (.RPL) file; path is a 260-byte buffer that may be
   rewritten with the fall-back file actually read. 1 loaded, 0 failed. */
QUILLAN_API int WINAPI fetchvar_ReadVarData(char* path);
/* Value of a language variable into out (kFetchVarOutSize bytes); 1 found,
   0 not found (out empty). */
QUILLAN_API int WINAPI fetchvar_GetVarData(const char* name, char* out);

/* ---- Report templates --------------------------------------------------- */

#pragma pack(push, 1)

/* A chart description (326 bytes).
   offset size field
        0    1 valueKind      0 hits, 1 percent, 2 users, 3 bytes
        1    1 graphKind      0 stacked bars .. 7 side stacked bars
        2  100 title
      102  100 valueAxisTitle
      202  100 categoryAxisTitle
      302    4 threeD         1 "3D"
      306    4 timeline       1 "Timeline", 0 "Items"
      310    2 firstRow
      312    2 lastRow
      314    4 total          1 a total line is drawn
      318    4 sizePercent
      322    4 colour */
typedef struct ChartSpec {
  uint8_t valueKind;
  uint8_t graphKind;
  char title[100];
  char valueAxisTitle[100];
  char categoryAxisTitle[100];
  uint32_t threeD;
  uint32_t timeline;
  uint16_t firstRow;
  uint16_t lastRow;
  uint32_t total;
  uint32_t sizePercent;
  uint32_t colour;
} ChartSpec;

/* One section of a template as the module's report dialogs list it (274 bytes).
   offset size field
        0    4 selected     set by the caller: 1 puts the section in the report
        4  128 titleKey     language variable of the title
      132  128 markerName   e.g. "TopDocumentsBeginSection"
      260    2 kind         SectionKind
      262    2 graphKind
      264    2 repeatFirst
      266    2 topCount
      268    2 repeatInner
      270    4 threeD */
typedef struct TemplateSectionEntry {
  uint32_t selected;
  char titleKey[128];
  char markerName[128];
  uint16_t kind;
  uint16_t graphKind;
  uint16_t repeatFirst;
  uint16_t topCount;
  uint16_t repeatInner;
  uint32_t threeD;
} TemplateSectionEntry;

/* One section of a template as the template editor sees it (552 bytes).
   Offsets and lengths are 32-bit so a section over 64 KB is not cut.
   offset size field
        0    4 included
        4  100 sourceFile   template file holding the section's text
      104    4 edited       nonzero: the item text is rewritten from the fields
      108    4 start        offset of the start marker's line
      112    4 length       through the end marker's line end
      116    2 kind         SectionKind
      118  100 title        text between the braces of the start marker
      218    4 itemOffset   item text, from start
      222    4 itemLength
      226  326 chart        tables: the first two bytes hold the row count */
typedef struct TemplateItem {
  uint32_t included;
  char sourceFile[100];
  uint32_t edited;
  uint32_t start;
  uint32_t length;
  uint16_t kind;
  char title[100];
  uint32_t itemOffset;
  uint32_t itemLength;
  ChartSpec chart;
} TemplateItem;

#pragma pack(pop)

/* SectionKind */
enum { kSectionNone = 0, kSectionGraph = 1, kSectionTable = 2, kSectionGraphNoEdit = 3, kSectionTableNoEdit = 4 };

/* Size of the header buffers of the template readers; a longer header is cut. */
#define kTemplateHeaderSize 1024

/* Reads a template's sections into a moveable global block of
   TemplateSectionEntry; header (kTemplateHeaderSize bytes) gets the <VXHDR> text.
   1 done, 0 failed (count 0, no block). */
QUILLAN_API int WINAPI RIR_ReadTemplateSectionList(const char* path, uint16_t* count, HGLOBAL* entries, char* header);
/* Reads a template into TemplateItem records, merging a user's template when
   userPath is not null. 1 done, 0 failed. */
QUILLAN_API int WINAPI RIR_ReadTemplateItemList(const char* basePath, const char* userPath, uint16_t* count,
                                                HGLOBAL* items, char* header);
/* Writes a template from its items; header may be null. 1 written, 0 failed
   (nothing left behind). */
QUILLAN_API int WINAPI RIR_WriteTemplateItemList(const char* path, uint16_t count, HGLOBAL items, const char* header);
/* "template.var" */
QUILLAN_API const char* WINAPI RIR_GetTemplateFilename(void);

/* ---- File types ---------------------------------------------------------- */

typedef struct FileType {
  char name[300];
  uint32_t kind; /* 0 to 3 */
} FileType;

QUILLAN_API FileType* WINAPI CreateFileType(void);
QUILLAN_API void WINAPI FreeFileType(FileType* record);
/* A record from one list word ("{name,kind}" or a bare name); the word's
   first comma is overwritten. Null on failure. */
QUILLAN_API FileType* WINAPI FileTypeHeaderStringToStruct(char* word);
/* "{name,kind}" in a heap text the caller frees with free(); null for a kind
   of 4 or more. */
QUILLAN_API char* WINAPI FileTypeHeaderStructToString(const FileType* record);
QUILLAN_API void WINAPI FreeFileTypesArray(FileType** array, uint16_t count);
/* A new 100-slot array from the module INI's [Defaults] key. */
QUILLAN_API FileType** WINAPI GetFileTypesFromIniFile(uint16_t* count, const char* key, const char* defaultValue);
/* Writes the list to the module INI's [Defaults] key. 1 written, 0 failed. */
QUILLAN_API int WINAPI WriteFileTypesToIniFile(uint16_t count, FileType** array, const char* key);

/* ---- Ad views ------------------------------------------------------------ */

/* ADVIEWS.TXT of the program folder; null when it cannot be opened. */
QUILLAN_API FILE* WINAPI RIR_OpenAdViewsDataFile(void);
/* Next definition: 1 read, 0 end of file, -1 malformed line (the stream is
   then closed). Each out holds kAdViewsFieldSize bytes. */
QUILLAN_API int WINAPI RIR_GetAdViewsEntry(FILE* stream, char* description, char* view, char* click);
QUILLAN_API void WINAPI RIR_CloseAdViewsDataFile(FILE* stream);

#define kAdViewsFieldSize 1020

#ifdef __cplusplus
}
#endif

#endif
