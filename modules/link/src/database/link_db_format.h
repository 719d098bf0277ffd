// The three files of a link database, as the site manager reads them:
// DOZAZADO.DAT (header, page records), DOZAZADO.REF (header, reference
// lists) and DOZAZADO.DYD (header, length-prefixed texts). Little-endian,
// byte-packed.
#pragma once

#include <cstdint>

#include "vxla.h"

namespace vxlink {

/* The header at the start of all three files.

   offset size field
   0      252  product title, zero-padded ("Vexlanes Devu Veredari")
   252    4    terminated: 1 when the scan was stopped before it completed
   256    4    format version (2)
   260    4    reserved, 0
   264    4    working-structure stamp, always 104930; readers ignore it
   268    4    page record size (1448)
   272    4    reference entry size (8) */
#pragma pack(push, 1)
struct LinkDatabaseHeader {
  char title[252];
  int32_t terminated;
  int32_t version;
  int32_t reserved;
  int32_t stamp;
  int32_t recordSize;
  int32_t referenceSize;
};
#pragma pack(pop)
static_assert(sizeof(LinkDatabaseHeader) == 276, "database header layout");
static_assert(sizeof(LinkReference) == 8, "reference entry layout");

constexpr char kDatabaseTitle[] = "Vexlanes Devu Veredari";
constexpr int32_t kDatabaseVersion = 2;
constexpr int32_t kDatabaseStamp = 104930;
constexpr uint32_t kHeaderSize = sizeof(LinkDatabaseHeader);
constexpr uint32_t kRecordSize = sizeof(LinkPageRecord);
// A DYD text is read into the callers' 1024-byte buffers: a longer length
// word can only come from a damaged file.
constexpr uint32_t kDynamicTextMax = 1024;

// The dynamic-string words of a record in the order a page's texts are
// stored in DOZAZADO.DYD.
constexpr uint32_t LinkPageRecord::* kDynamicFields[7] = {
    &LinkPageRecord::baseFolder, &LinkPageRecord::linkText, &LinkPageRecord::title,
    &LinkPageRecord::metaText,   &LinkPageRecord::preRedirectUrl, &LinkPageRecord::userName,
    &LinkPageRecord::password};

LinkDatabaseHeader MakeDatabaseHeader(bool terminated);

}  // namespace vxlink
