/*
 * Filters of a web-log profile: include and exclude records built from
 * criteria, their pattern lists, and the text forms that the profile file and
 * the module's filter pages exchange. In-memory records shared with the
 * web-log module.
 */
#ifndef QUILLAN_FILTER_H
#define QUILLAN_FILTER_H

#include "quillan_api.h"

#ifdef __cplusplus
extern "C" {
#endif

struct AnalysisProfile;

enum { FILTER_INCLUDE = 1, FILTER_EXCLUDE = 2 };

/* dwFlags: each bit enables one criterion. */
#define FILTER_RETURNCODES 0x00000001
#define FILTER_DIRECTORY 0x00000002
#define FILTER_FILES 0x00000004
#define FILTER_DAYS 0x00000008
#define FILTER_HOURS 0x00000010
#define FILTER_USERS 0x00000020         /* Users, address ranges and subnets */
#define FILTER_ADS 0x00000040           /* AdClick and AdView */
#define FILTER_MULTIHOME 0x00000080
#define FILTER_BROWSER 0x00000100
#define FILTER_USERNAME 0x00000200
#define FILTER_SEARCHKEYWORDS 0x00000400
#define FILTER_REFERRER 0x00000800
#define FILTER_ENTRYPAGE 0x00001000
#define FILTER_DOMINO_DB 0x00010000
#define FILTER_DOMINO_VIEW 0x00020000
#define FILTER_DOMINO_DOC 0x00040000
#define FILTER_DOMINO_CMD 0x00080000    /* command and argument together */
#define ENABLE_DEFAULT 0x40000000       /* no criterion of its own: every hit */

#define FILTER_NAME_LEN 128
#define FILTER_RETURNCODE_SLOTS 24      /* at most 23 codes and a 0 */
#define FILTER_ALL_DAYS 127
#define ENTRYPAGE_PART_LEN 260

typedef struct FilterString {
  char* text;                 /* heap copy; may be null */
  struct FilterString* next;
} FilterString;

typedef struct FilterAddressRange {
  UINT32 first;               /* host byte order, as vx_ui parses them */
  UINT32 last;
  struct FilterAddressRange* next;
} FilterAddressRange;

typedef struct FilterSubnet {
  UINT32 address;
  UINT32 mask;
  struct FilterSubnet* next;
} FilterSubnet;

typedef struct EntryPageFilter {
  char directory[ENTRYPAGE_PART_LEN];
  char baseName[ENTRYPAGE_PART_LEN];
  char extension[ENTRYPAGE_PART_LEN];
  struct EntryPageFilter* next;
} EntryPageFilter;

typedef struct Filter {
  char Name[FILTER_NAME_LEN];
  INT32 ReturnCodes[FILTER_RETURNCODE_SLOTS]; /* 0 ends the list; -1 first: every code */
  struct Filter* next;
  INT32 FilterType;           /* FILTER_INCLUDE or FILTER_EXCLUDE */
  UINT32 dwFlags;
  FilterString* Directory;
  INT32 IncludeSubDirs;
  INT32 DirectoryCaseSensitive;
  FilterString* Files;
  INT32 IncludeDefaultPages;
  INT32 FilesCaseSensitive;
  UINT32 DayMask;             /* bit d: weekday d, 0 Sunday */
  INT32 HourAllNone;          /* 1: no hour restriction */
  INT32 HourBegin;
  INT32 HourEnd;
  FilterString* Users;
  FilterAddressRange* AddressRanges;
  FilterSubnet* Subnets;
  FilterString* AdClick;
  FilterString* AdView;
  FilterString* MultiHomeDomain;
  FilterString* Browser;
  FilterString* Username;
  INT32 UsernameCaseSensitive;
  INT32 UsernameAll;
  FilterString* SearchKeywords;
  FilterString* Referrer;
  EntryPageFilter* EntryPage;
  INT32 EntryPageCaseSensitive;
  FilterString* DominoDb;
  FilterString* DominoView;
  FilterString* DominoDoc;
  FilterString* DominoCmd;
  FilterString* DominoArg;
} Filter;

typedef int(__cdecl* FilterStringCompare)(const char* text, const char* key);

QUILLAN_API Filter* WINAPI AllocateBlankFilter(void);
QUILLAN_API Filter* WINAPI CreateNewIncludeFilter(void);
QUILLAN_API Filter* WINAPI CreateNewExcludeFilter(void);
QUILLAN_API void WINAPI FreeOneFilter(Filter* filter);
QUILLAN_API void WINAPI FreeFilters(Filter* first);
QUILLAN_API void WINAPI FreeFiltersForProfile(struct AnalysisProfile* profile);
QUILLAN_API Filter* WINAPI MakeCopyOfFilter(const Filter* filter);
QUILLAN_API Filter* WINAPI MakeCopyOfFilterList(const Filter* first);
/* position < 0 appends, 0 puts first, n > 0 inserts after the n-th filter. */
QUILLAN_API void WINAPI AddFilterToProfile(Filter* filter, struct AnalysisProfile* profile, INT32 position);

/* Appends the items of the text to *list. With split, items are separated by
   blanks and commas and may be quoted; without, the text is one item. */
QUILLAN_API void WINAPI FilterStringToStruct(const char* text, FilterString** list, INT32 split);
QUILLAN_API void WINAPI FilterStructToString(const FilterString* list, char* buffer, INT32 size);
QUILLAN_API FilterString* WINAPI CopyStringStruct(const FilterString* list);
QUILLAN_API void WINAPI FreeFilterStrings(FilterString* list);
QUILLAN_API void WINAPI FreeOneFilterString(FilterString* node);
QUILLAN_API FilterString* WINAPI SearchFilterStrings(FilterString* list, const char* key, FilterStringCompare compare);

QUILLAN_API void WINAPI ReturnCodeStringToStruct(const char* text, Filter* filter);
QUILLAN_API void WINAPI ReturnCodeStructToString(const Filter* filter, char* buffer, INT32 size);

/* Moves the address-range and subnet items of *users onto the ends of the two lists. */
QUILLAN_API void WINAPI UserFilterStringToStruct(FilterString** users, FilterAddressRange** ranges,
                                                 FilterSubnet** subnets);
QUILLAN_API void WINAPI UserFiltersStructsToString(const Filter* filter, char* buffer, INT32 size);
QUILLAN_API void WINAPI UpdateUserFilters(Filter* filter);

QUILLAN_API EntryPageFilter* WINAPI EntryPageFilter_New(const char* text);
QUILLAN_API void WINAPI EntryPageFilter_ToString(const EntryPageFilter* list, char* buffer, INT32 size);
QUILLAN_API void WINAPI EntryPageFilter_Free(EntryPageFilter* list);

/* Answer of ADT_GetFilterOptionList when the buffer cannot be resized. */
#define FILTER_OPTIONS_NO_MEMORY 32777

/* The preset choices of a filter field, from the client's language
   resources: the field's title, then per choice its label and pattern, each
   ending in a zero byte, and one more zero byte after each pair. item is the
   field's kind: 12288 user address, 13312 return code, any other (5888,
   files) the file list. *buffer is a moveable global block, or null for a
   new one; it is resized to fit and stays the caller's. *count receives the
   number of pairs. 0 done; -1 with *status FILTER_OPTIONS_NO_MEMORY when the
   block cannot be resized. tables and section are those of the report the
   field belongs to: null tables for a field outside a report, else the
   report's analysis tables block (its size and version words) and one of
   its 45 sections; any other pair answers -1 and leaves buffer, count and
   status as they were. */
QUILLAN_API short WINAPI ADT_GetFilterOptionList(const void* tables, WORD section, UINT item, HGLOBAL* buffer,
                                                 WORD* count, WORD* status);

#ifdef __cplusplus
}
#endif

#endif /* QUILLAN_FILTER_H */
