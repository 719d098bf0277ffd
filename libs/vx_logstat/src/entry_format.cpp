// Encoding and checking of status-log entries; the layout is in the header.
#include "entry_format.h"

#include <array>
#include <cstring>

namespace vxls {
namespace {

// Worked out at compile time: each entry is one byte value put through eight steps of the
// reflected CRC-32 polynomial. For 128, seven shifts bring the bit down to 1 and the eighth yields
// 0xEDB88320.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr auto kCrcTable = MakeCrcTable();

void Put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
// Writes the low byte first on any host, so kEntryMagic lands in the file as the letters VLS1.
void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// Overwrites four bytes that are already in the string; it never extends it.
void Set32(std::string& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
uint16_t Get16(const char* p) {
  // The casts to uint8_t matter: where char is signed, a byte of 0xFF would widen to -1 and set
  // all the upper bits.
  return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8);
}
uint32_t Get32(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(p[i]);
  return v;
}
uint64_t Get64(const char* p) { return static_cast<uint64_t>(Get32(p + 4)) << 32 | Get32(p); }

}  // namespace

// The common CRC-32, with all bits set at the start and inverted at the end; the text 123456789
// gives 0xCBF43926.
uint32_t Crc32(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string FileHeader() {
  std::string h(kFileMagic, sizeof kFileMagic);
  Put32(h, kFormatVersion);
  return h;
}

bool IsHeaderPrefix(const char* data, size_t size) {
  const std::string h = FileHeader();
  // An empty file matches, since zero bytes agree with anything. More than 16 bytes never match,
  // so callers pass only the head of the file.
  return size <= h.size() && std::memcmp(data, h.data(), size) == 0;
}

void EncodeEntry(const VXLS_WRITE_FIELD* fields, int count, int64_t time, std::string& out) {
  // out may already hold other data, so the offsets patched below count from here and not from
  // zero.
  const size_t start = out.size();
  Put32(out, kEntryMagic);
  Put32(out, 0);  // length, set below
  Put32(out, 0);  // check, set below
  Put32(out, static_cast<uint32_t>(static_cast<uint64_t>(time)));
  Put32(out, static_cast<uint32_t>(static_cast<uint64_t>(time) >> 32));
  Put16(out, static_cast<uint16_t>(count));
  for (int i = 0; i < count; ++i) {
    const size_t length = strnlen(fields[i].text, kMaxText);
    Put32(out, fields[i].id);
    Put16(out, static_cast<uint16_t>(length));
    out.append(fields[i].text, length);
  }
  // One field with the text abc makes 22 + 6 + 3 = 31 bytes so far and 39 with the trailer. The
  // check then covers 39 - 12 - 8 = 19 bytes.
  const size_t size = out.size() - start + kTrailerSize;
  Put32(out, static_cast<uint32_t>(size));
  Put32(out, kTrailerMagic);
  Set32(out, start + 4, static_cast<uint32_t>(size));
  Set32(out, start + 8, Crc32(out.data() + start + 12, size - 12 - kTrailerSize));
}

size_t AnnouncedSize(const char* data, size_t available) {
  if (available < 8 || Get32(data) != kEntryMagic) return 0;
  const size_t size = Get32(data + 4);
  // The range is 36 to 67870 bytes. The lower bound also keeps the subtractions in DecodeEntry
  // from wrapping below zero.
  return size >= kMinEntrySize && size <= kMaxEntrySize ? size : 0;
}

DecodeResult DecodeEntry(const char* data, size_t available, DecodedEntry& entry) {
  if (available < 8) {
    // Too few bytes to know the length: short while they agree with the magic.
    const char magic[4] = {'V', 'L', 'S', '1'};
    // VL alone is short, since more bytes may follow, while VX is damaged at once. No bytes at all
    // count as short.
    return std::memcmp(data, magic, available < 4 ? available : 4) == 0 ? DecodeResult::kShort
                                                                        : DecodeResult::kDamaged;
  }
  const size_t size = AnnouncedSize(data, available);
  if (size == 0) return DecodeResult::kDamaged;
  if (available < size) return DecodeResult::kShort;
  // The second length and the magic show that the writer reached the end, and they are compared
  // before the whole body is summed.
  if (Get32(data + size - 8) != size || Get32(data + size - 4) != kTrailerMagic) return DecodeResult::kDamaged;
  if (Crc32(data + 12, size - 12 - kTrailerSize) != Get32(data + 8)) return DecodeResult::kDamaged;

  const size_t count = Get16(data + 20);
  if (count < 1 || count > static_cast<size_t>(VXLS_MAX_FIELDS)) return DecodeResult::kDamaged;
  entry.time = static_cast<int64_t>(Get64(data + 12));
  entry.size = size;
  // The fields added below point into data, so the caller must keep that buffer while it uses the
  // entry. On a damaged result the entry may be partly filled.
  entry.fields.clear();
  const size_t end = size - kTrailerSize;
  size_t at = kEntryHeaderSize;
  for (size_t i = 0; i < count; ++i) {
    // at never passes end, so end - at cannot wrap: each step forward is compared with what is
    // left first.
    if (end - at < kFieldHeaderSize) return DecodeResult::kDamaged;
    const uint32_t id = Get32(data + at);
    const size_t length = Get16(data + at + 4);
    at += kFieldHeaderSize;
    if (length > kMaxText || end - at < length) return DecodeResult::kDamaged;
    entry.fields.push_back({id, data + at, length});
    at += length;
  }
  // The fields must fill the body exactly; bytes left over mean the count and the lengths
  // disagree.
  return at == end ? DecodeResult::kOk : DecodeResult::kDamaged;
}

}  // namespace vxls
