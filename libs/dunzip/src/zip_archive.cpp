// Zip archive reading. Everything read from the file is checked against the
// file's size before use: a damaged archive gives a result, never a read
// past a buffer.
//
// Records used (all little-endian):
//   end of central directory  50 4B 05 06, 22 bytes + comment
//     +10 entries (16), +12 directory size (32), +16 directory offset (32), +20 comment length (16)
//   zip64 end locator         50 4B 06 07, 20 bytes, directly before the above
//     +8 offset of the zip64 end record (64)
//   zip64 end record          50 4B 06 06, 56 bytes
//     +32 entries (64), +40 directory size (64), +48 directory offset (64)
//   central directory entry   50 4B 01 02, 46 bytes + name + extra + comment
//     +8 flags, +10 method, +12 time, +14 date, +16 CRC, +20 packed size,
//     +24 size, +28 name length, +30 extra length, +32 comment length, +42 local header offset
//     extra block 0001: the zip64 size, packed size and offset, each present
//     only when its 32-bit field is all ones
//   local header              50 4B 03 04, 30 bytes + name + extra
//     +26 name length, +28 extra length
// A data descriptor after a member repeats what the central directory holds,
// so it is never read.
#include "zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <new>

#include "dunzip.h"

namespace {

constexpr uint32_t kEndSig = 0x06054b50;
constexpr uint32_t kZip64LocatorSig = 0x07064b50;
constexpr uint32_t kZip64EndSig = 0x06064b50;
constexpr uint32_t kCentralSig = 0x02014b50;
constexpr uint32_t kLocalSig = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr size_t kMaxComment = 65535;
// A directory larger than this is not a log archive we can list in memory.
constexpr uint64_t kMaxDirectory = 256u << 20;
constexpr size_t kChunk = 64 * 1024;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }
uint64_t U64(const uint8_t* p) { return U32(p) | static_cast<uint64_t>(U32(p + 4)) << 32; }

// Reads the zip64 extra block of a central entry into the fields that were
// saturated. False when the block is missing or too short for them.
bool ApplyZip64Extra(const uint8_t* extra, size_t length, ZipMember& m, bool wantSize, bool wantPacked,
                     bool wantOffset) {
  if (!wantSize && !wantPacked && !wantOffset) return true;
  size_t at = 0;
  while (at + 4 <= length) {
    uint16_t id = U16(extra + at);
    uint16_t n = U16(extra + at + 2);
    if (at + 4 + n > length) return false;
    if (id == 0x0001) {
      const uint8_t* p = extra + at + 4;
      size_t need = 8 * (wantSize + wantPacked + wantOffset);
      if (n < need) return false;
      if (wantSize) m.size = U64(p), p += 8;
      if (wantPacked) m.compressedSize = U64(p), p += 8;
      if (wantOffset) m.localOffset = U64(p);
      return true;
    }
    at += 4 + n;
  }
  return false;
}

}  // namespace

ZipArchive::~ZipArchive() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

bool ZipArchive::ReadAt(uint64_t offset, void* buffer, size_t count) {
  if (offset > fileSize_ || count > fileSize_ - offset) return false;
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file_, to, nullptr, FILE_BEGIN)) return false;
  auto* out = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    DWORD want = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file_, out, want, &got, nullptr) || got == 0) return false;
    out += got;
    count -= got;
  }
  return true;
}

int ZipArchive::Open(const char* path) {
  file_ = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) return DUNZIP_OPEN_FAILED;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file_, &size)) return DUNZIP_OPEN_FAILED;
  fileSize_ = static_cast<uint64_t>(size.QuadPart);
  try {
    return ReadDirectory();
  } catch (const std::bad_alloc&) {
    return DUNZIP_NO_MEMORY;
  }
}

int ZipArchive::ReadDirectory() {
  if (fileSize_ < kEndSize) return DUNZIP_NOT_AN_ARCHIVE;

  // The end record lies within the last 22 + 65535 bytes; the last one whose
  // comment fits the file wins.
  uint64_t tailStart = fileSize_ > kEndSize + kMaxComment ? fileSize_ - kEndSize - kMaxComment : 0;
  std::vector<uint8_t> tail(static_cast<size_t>(fileSize_ - tailStart));
  if (!ReadAt(tailStart, tail.data(), tail.size())) return DUNZIP_NOT_AN_ARCHIVE;
  size_t endAt = SIZE_MAX;
  for (size_t i = tail.size() - kEndSize + 1; i-- > 0;) {
    if (U32(&tail[i]) == kEndSig && i + kEndSize + U16(&tail[i + 20]) <= tail.size()) {
      endAt = i;
      break;
    }
  }
  if (endAt == SIZE_MAX) return DUNZIP_NOT_AN_ARCHIVE;
  const uint8_t* end = &tail[endAt];
  const uint64_t endPos = tailStart + endAt;

  uint64_t entries = U16(end + 10);
  uint64_t dirSize = U32(end + 12);
  uint64_t dirOffset = U32(end + 16);
  if (U16(end + 4) != 0 && U16(end + 4) != 0xFFFF) return DUNZIP_NOT_AN_ARCHIVE;  // spanned archives

  // Bytes in front of the archive (a self-extractor's program) shift every
  // recorded offset; the shift is where a record lies against where it says.
  uint64_t shift = 0;
  uint8_t locator[kZip64LocatorSize];
  uint64_t locatorPos = endPos >= kZip64LocatorSize ? endPos - kZip64LocatorSize : 0;
  bool hasLocator = endPos >= kZip64LocatorSize + kZip64EndSize &&
                    ReadAt(locatorPos, locator, sizeof locator) && U32(locator) == kZip64LocatorSig;
  if (hasLocator) {
    uint64_t recorded = U64(locator + 8);
    uint8_t rec[kZip64EndSize];
    uint64_t actual = recorded;
    if (!ReadAt(actual, rec, sizeof rec) || U32(rec) != kZip64EndSig) {
      actual = locatorPos - kZip64EndSize;
      if (!ReadAt(actual, rec, sizeof rec) || U32(rec) != kZip64EndSig || actual < recorded)
        return DUNZIP_NOT_AN_ARCHIVE;
    }
    shift = actual - recorded;
    entries = U64(rec + 32);
    dirSize = U64(rec + 40);
    dirOffset = U64(rec + 48);
    if (dirSize > recorded || dirOffset > recorded - dirSize) return DUNZIP_NOT_AN_ARCHIVE;
  } else {
    if (dirSize == 0xFFFFFFFF || dirOffset == 0xFFFFFFFF) return DUNZIP_NOT_AN_ARCHIVE;
    if (dirSize > endPos || endPos - dirSize < dirOffset) return DUNZIP_NOT_AN_ARCHIVE;
    shift = endPos - dirSize - dirOffset;
  }

  if (dirSize > kMaxDirectory || entries > dirSize / kCentralSize) return DUNZIP_NOT_AN_ARCHIVE;
  uint64_t dirStart = dirOffset + shift;
  if (dirStart > fileSize_ || dirSize > fileSize_ - dirStart) return DUNZIP_NOT_AN_ARCHIVE;
  std::vector<uint8_t> dir(static_cast<size_t>(dirSize));
  if (!dir.empty() && !ReadAt(dirStart, dir.data(), dir.size())) return DUNZIP_NOT_AN_ARCHIVE;

  members_.clear();
  members_.reserve(static_cast<size_t>(entries));
  size_t at = 0;
  for (uint64_t i = 0; i < entries; ++i) {
    if (dir.size() - at < kCentralSize || U32(&dir[at]) != kCentralSig) return DUNZIP_NOT_AN_ARCHIVE;
    const uint8_t* e = &dir[at];
    size_t nameLen = U16(e + 28), extraLen = U16(e + 30), commentLen = U16(e + 32);
    if (dir.size() - at - kCentralSize < nameLen + extraLen + commentLen) return DUNZIP_NOT_AN_ARCHIVE;
    ZipMember m;
    m.flags = U16(e + 8);
    m.method = U16(e + 10);
    m.dosTime = U16(e + 12);
    m.dosDate = U16(e + 14);
    m.crc = U32(e + 16);
    m.compressedSize = U32(e + 20);
    m.size = U32(e + 24);
    m.localOffset = U32(e + 42);
    m.name.assign(reinterpret_cast<const char*>(e + kCentralSize), nameLen);
    if (!ApplyZip64Extra(e + kCentralSize + nameLen, extraLen, m, m.size == 0xFFFFFFFF,
                         m.compressedSize == 0xFFFFFFFF, m.localOffset == 0xFFFFFFFF))
      return DUNZIP_NOT_AN_ARCHIVE;
    if (m.localOffset > fileSize_ - shift) return DUNZIP_NOT_AN_ARCHIVE;
    m.localOffset += shift;
    members_.push_back(std::move(m));
    at += kCentralSize + nameLen + extraLen + commentLen;
  }
  return DUNZIP_OK;
}

int ZipArchive::Unpack(const ZipMember& member, const ZipSink& sink) {
  uint8_t local[kLocalSize];
  if (!ReadAt(member.localOffset, local, sizeof local) || U32(local) != kLocalSig) return DUNZIP_DATA_ERROR;
  if (member.flags & 1) return DUNZIP_UNSUPPORTED;  // encrypted
  uint64_t start = member.localOffset + kLocalSize + U16(local + 26) + U16(local + 28);
  if (start > fileSize_ || member.compressedSize > fileSize_ - start) return DUNZIP_DATA_ERROR;
  try {
    if (member.method == 0) return Copy(start, member, sink);
    if (member.method == 8) return Inflate(start, member, sink);
  } catch (const std::bad_alloc&) {
    return DUNZIP_NO_MEMORY;
  }
  return DUNZIP_UNSUPPORTED;
}

int ZipArchive::Copy(uint64_t start, const ZipMember& member, const ZipSink& sink) {
  if (member.compressedSize != member.size) return DUNZIP_DATA_ERROR;
  std::vector<uint8_t> buffer(kChunk);
  uLong crc = crc32(0, nullptr, 0);
  for (uint64_t done = 0; done < member.size;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, member.size - done));
    if (!ReadAt(start + done, buffer.data(), n)) return DUNZIP_DATA_ERROR;
    done += n;
    crc = crc32(crc, buffer.data(), static_cast<uInt>(n));
    int rc = sink(buffer.data(), n);
    if (rc == kSinkEnough) return DUNZIP_OK;
    if (rc != kSinkGoOn) return rc;
  }
  return crc == member.crc ? DUNZIP_OK : DUNZIP_DATA_ERROR;
}

int ZipArchive::Inflate(uint64_t start, const ZipMember& member, const ZipSink& sink) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return DUNZIP_NO_MEMORY;
  struct Ender {
    z_stream* z;
    ~Ender() { inflateEnd(z); }
  } ender{&z};

  std::vector<uint8_t> in(kChunk), out(kChunk);
  uint64_t consumed = 0, produced = 0;
  uLong crc = crc32(0, nullptr, 0);
  int zr = Z_OK;
  while (zr != Z_STREAM_END) {
    if (z.avail_in == 0) {
      if (consumed == member.compressedSize) return DUNZIP_DATA_ERROR;  // stream ends early
      size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, member.compressedSize - consumed));
      if (!ReadAt(start + consumed, in.data(), n)) return DUNZIP_DATA_ERROR;
      consumed += n;
      z.next_in = in.data();
      z.avail_in = static_cast<uInt>(n);
    }
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    zr = inflate(&z, Z_NO_FLUSH);
    if (zr != Z_OK && zr != Z_STREAM_END) return DUNZIP_DATA_ERROR;
    size_t n = out.size() - z.avail_out;
    if (n > member.size - produced) return DUNZIP_DATA_ERROR;  // more than the directory says
    produced += n;
    crc = crc32(crc, out.data(), static_cast<uInt>(n));
    if (n > 0) {
      int rc = sink(out.data(), n);
      if (rc == kSinkEnough) return DUNZIP_OK;
      if (rc != kSinkGoOn) return rc;
    }
  }
  return produced == member.size && crc == member.crc ? DUNZIP_OK : DUNZIP_DATA_ERROR;
}
