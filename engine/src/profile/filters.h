// Internal text forms of filter criteria that the profile file reads and
// writes beside the exported ones in quillan_filter.h.
#pragma once

#include "quillan_filter.h"

// Address ranges and subnets: pattern lists whose items vx_ui parses;
// unparsable items are dropped. New nodes go to the end of *list.
void AddressRangeStringToStruct(const char* text, FilterAddressRange** list);
void AddressRangeStructToString(const FilterAddressRange* list, char* buffer, int size);
void SubnetStringToStruct(const char* text, FilterSubnet** list);
void SubnetStructToString(const FilterSubnet* list, char* buffer, int size);
void FreeAddressRanges(FilterAddressRange* list);
void FreeSubnets(FilterSubnet* list);

// Day mask: "*" for every day, else the digits of the set days (0 Sunday)
// separated by blanks; empty for none.
void DayMaskToString(UINT32 mask, char* buffer, int size);
UINT32 DayStringToMask(const char* text);

// Splits a URL path into directory (one trailing '/' dropped unless it is
// the whole directory), base name and extension; each output is
// ENTRYPAGE_PART_LEN bytes and left empty when its part does not fit.
void SplitEntryPagePath(const char* url, char* directory, char* baseName, char* extension);
