// The status log's file layout, and the encoding and checking of one entry.
// Nothing here touches a file; the writer and the reader bring the bytes.
//
// File: a 16-byte header, then entries back to back in the order written.
//   0  12  "VXSTATUSLOG" and a zero
//  12   4  format version, 1
//
// Entry (every number little-endian):
//   0       4  kEntryMagic
//   4       4  length of the whole entry, header and trailer included
//   8       4  CRC-32 of the bytes from 12 up to the trailer
//  12       8  time: seconds since 1970, UTC
//  20       2  number of fields, 1 to VXLS_MAX_FIELDS
//  22       .  the fields in the order written: u32 id, u16 text length
//              (at most kMaxText), the text without its zero
//  len-8    4  the length again
//  len-4    4  kTrailerMagic
// The length in front lets a reader step over an entry; the trailer lets a
// writer find the last entry from the end of the file and check that the
// previous writer finished it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vx_logstat.h"

namespace vxls {

constexpr char kFileMagic[12] = "VXSTATUSLOG";
constexpr uint32_t kFormatVersion = 1;
constexpr size_t kFileHeaderSize = 16;

constexpr uint32_t kEntryMagic = 0x31534C56;    // "VLS1"
constexpr uint32_t kTrailerMagic = 0x454C5356;  // "VSLE"
constexpr size_t kEntryHeaderSize = 22;
constexpr size_t kTrailerSize = 8;
constexpr size_t kFieldHeaderSize = 6;
// What a writer's 260-byte text area holds besides its zero.
constexpr size_t kMaxText = 259;
constexpr size_t kMinEntrySize = kEntryHeaderSize + kFieldHeaderSize + kTrailerSize;
constexpr size_t kMaxEntrySize =
    kEntryHeaderSize + static_cast<size_t>(VXLS_MAX_FIELDS) * (kFieldHeaderSize + kMaxText) + kTrailerSize;

uint32_t Crc32(const void* data, size_t size);

// The 16 bytes every status log starts with.
std::string FileHeader();
// Whether the first bytes of a file (fewer than 16 when the file is that
// short) could be the start of our header.
bool IsHeaderPrefix(const char* data, size_t size);

// Appends the encoded entry to out. Texts are read up to their zero or the
// end of their 260 bytes, whichever comes first, and kept to kMaxText.
void EncodeEntry(const VXLS_WRITE_FIELD* fields, int count, int64_t time, std::string& out);

struct DecodedField {
  uint32_t id;
  const char* text;  // inside the buffer given to DecodeEntry; not terminated
  size_t length;
};

struct DecodedEntry {
  int64_t time = 0;
  size_t size = 0;  // bytes the entry takes in the file
  std::vector<DecodedField> fields;
};

enum class DecodeResult {
  kOk,
  kShort,    // the bytes end before the entry does (torn, or still being written)
  kDamaged,  // not an entry of ours, or its check fails
};

// Checks and decodes the entry at data. Every count and length is checked
// against `available` and the entry's own length before use.
DecodeResult DecodeEntry(const char* data, size_t available, DecodedEntry& entry);

// The length an entry's first 8 bytes announce, or 0 when they do not start
// an entry (wrong magic, or a length out of range).
size_t AnnouncedSize(const char* data, size_t available);

}  // namespace vxls
