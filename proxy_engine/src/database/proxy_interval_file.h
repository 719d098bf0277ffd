/*
 * A proxy day's interval file ("%08x.dat" of the day's start in the
 * database's daily folder): the tables of a ProxAnalysisTables block as
 * stored records (proxy_tables.h), every pointer a file offset.
 *
 *   header, 512 bytes    u32 offset of the template record, rest zero
 *   links of table 29    per user item: its link records (560 bytes each)
 *                        in the order of its site array, then that array
 *                        (u32 record offsets); then per site item of table
 *                        10 with users, its user array
 *   links of table 27    the same with the sites' auth-user arrays
 *   section tables       per table: item block, sort index (vxCount u32);
 *                        then the 34 table records in one block
 *   surf sessions        item block, sort index, table record
 *   template             3404 bytes
 *
 * Item block: the labels (NUL-terminated), then per item with TopName
 * entries the value arrays of its non-empty entries and its entries (14
 * bytes each; entry 11 holds pairs and stores twice their count), then the
 * items (400 bytes each). Files of version 768 hold 388-byte items, read
 * and converted; new files are version 1024.
 *
 * A link record names its site by label (cut to 259 characters); the reader
 * finds the site again by that name.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "proxy_tables.h"

/* The file image of the tables. The tables are left as they were. False
   with *error set when the links do not hold together (a site that does
   not hold its user's link, a link no user holds); nothing is then to be
   written. */
bool ProxBuildIntervalImage(const ProxAnalysisTables* tables, std::string* image, std::string* error);

/* Writes the tables as the day file at path through a temporary file in the
   same folder renamed into place: on any failure the old file stays whole.
   kIntervalSaved (7), or kIntervalFileError (6) after the reason went to the
   error display. */
int ProxSaveIntervalFile(const std::string& path, const ProxAnalysisTables* tables);

/* Frees the work arrays the writer keeps from one save for the next. */
void ProxReleaseWriterBlocks();

/* A new tables block rebuilt from a file image into *out: kIntervalLoaded
   (23); kIntervalReadError (24) when the image is not a sound interval file
   or memory ran out (*out null). Every stored offset, count and length is
   checked against the image before use. */
int ProxReadIntervalImage(const uint8_t* image, size_t size, ProxAnalysisTables** out);

/* The same from the file: kIntervalNoFile (21) when it cannot be opened,
   kIntervalNothingStored (22) for an empty file. */
int ProxLoadIntervalFile(const std::string& path, ProxAnalysisTables** out);

#pragma pack(push, 1)

/*
 * ProxOldNameTableRecord, 388 bytes: an item of a version-768 file.
 *
 *  off  size  field
 *    0  344   as ProxNameTableRecord up to vxSiteCount
 *  344    4   vxSiteCount
 *  348    4   site links, 352 sorted site links
 *  356    4   vxUserCount, 360 user links, 364 sorted user links
 *  368    4   vxAuthUserCount, 372 auth-user links, 376 sorted
 *  380    4   current link
 *  384    4   vxBanned
 */
struct ProxOldNameTableRecord {
  uint8_t head[344];
  uint32_t vxSiteCount;
  uint32_t SiteLinks;
  uint32_t SortedSiteLinks;
  uint32_t vxUserCount;
  uint32_t UserLinks;
  uint32_t SortedUserLinks;
  uint32_t vxAuthUserCount;
  uint32_t AuthUserLinks;
  uint32_t SortedAuthUserLinks;
  uint32_t CurrentLink;
  uint32_t vxBanned;
};
static_assert(sizeof(ProxOldNameTableRecord) == 388, "old item record is 388 bytes");

#pragma pack(pop)

/* A 400-byte item from a 388-byte one: the fields keep their values, the
   allocated counts are 0, the version becomes 1024. */
ProxNameTableRecord ProxConvertOldItem(const ProxOldNameTableRecord& old);
