/*
 * Assembles archives byte by byte in strings. Zip packs each member, appends its local header and
 * data to one string and its directory entry to another, then joins the two, adds the end records
 * and puts the prefix in front. Offsets stored in the archive count from the first local header
 * and leave the prefix out; only dataOffsets includes it. Gzip shares the deflate step and differs
 * in the wrapper it asks zlib for.
 */
#include "zip_writer.h"

#include <zlib.h>

#include <stdexcept>

namespace ziptest {
namespace {

// Low byte first, as zip requires on any machine: 0x5A21 becomes 21 5A. Higher bits are dropped.
void Put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, unsigned long v) {
  Put16(s, v & 0xFFFF);
  Put16(s, (v >> 16) & 0xFFFF);
}
void Put64(std::string& s, unsigned long long v) {
  Put32(s, static_cast<unsigned long>(v & 0xFFFFFFFF));
  Put32(s, static_cast<unsigned long>(v >> 32));
}

// windowBits also selects the wrapper: negative gives the raw deflate data a zip member needs, and
// 16 added gives a gzip header and trailer.
std::string Deflate(const std::string& data, int windowBits) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // Room for the whole result, so a single deflate call with Z_FINISH must reach the end of the
  // stream.
  std::string out(deflateBound(&z, data.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct Packed {
  std::string bytes;
  unsigned long crc;
};

Packed Pack(const Member& m) {
  unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(m.data.data()), static_cast<uInt>(m.data.size()));
  return {m.deflate ? Deflate(m.data, -MAX_WBITS) : m.data, crc};
}

}  // namespace

std::string Zip(const std::vector<Member>& members, const Layout& layout, std::vector<size_t>* dataOffsets) {
  std::string body, dir;
  for (const auto& m : members) {
    Packed p = Pack(m);
    const unsigned long long offset = body.size();
    // Bit 3 of the flags announces a descriptor; the 8 below is the number of the deflate method.
    const unsigned flags = m.descriptor ? 8 : 0;
    const unsigned method = m.deflate ? 8 : 0;
    // Local header: zip64 members carry sizes in their extra block.
    body += "PK\x03\x04";
    Put16(body, layout.zip64 ? 45 : 20);
    Put16(body, flags);
    Put16(body, method);
    Put16(body, 0x6000);  // 12:00
    // The year counts from 1980: 45 << 9 | 1 << 5 | 1 is 0x5A21.
    Put16(body, 0x5A21);  // 2025-01-01
    bool blank = m.descriptor;
    Put32(body, blank ? 0 : p.crc);
    Put32(body, blank ? 0 : layout.zip64 ? 0xFFFFFFFF : p.bytes.size());
    Put32(body, blank ? 0 : layout.zip64 ? 0xFFFFFFFF : m.data.size());
    Put16(body, static_cast<unsigned>(m.name.size()));
    // Two 16-bit words and two 64-bit sizes make 20 bytes; the directory's block adds a 64-bit
    // offset and takes 28.
    Put16(body, layout.zip64 ? 20 : 0);
    body += m.name;
    if (layout.zip64) {
      Put16(body, 1);
      Put16(body, 16);
      // The unpacked size comes first here, the reverse of the fixed header fields and the
      // descriptor.
      Put64(body, m.data.size());
      Put64(body, p.bytes.size());
    }
    if (dataOffsets) dataOffsets->push_back(layout.prefix.size() + body.size());
    body += p.bytes;
    if (m.descriptor) {
      body += "PK\x07\x08";
      Put32(body, p.crc);
      if (layout.zip64) {
        Put64(body, p.bytes.size());
        Put64(body, m.data.size());
      } else {
        Put32(body, p.bytes.size());
        Put32(body, m.data.size());
      }
    }

    dir += "PK\x01\x02";
    Put16(dir, 20);
    Put16(dir, layout.zip64 ? 45 : 20);
    Put16(dir, flags);
    Put16(dir, method);
    Put16(dir, 0x6000);
    Put16(dir, 0x5A21);
    Put32(dir, p.crc);
    Put32(dir, layout.zip64 ? 0xFFFFFFFF : p.bytes.size());
    Put32(dir, layout.zip64 ? 0xFFFFFFFF : m.data.size());
    Put16(dir, static_cast<unsigned>(m.name.size()));
    Put16(dir, layout.zip64 ? 28 : 0);
    Put16(dir, 0);  // comment
    Put16(dir, 0);  // disk
    Put16(dir, 0);
    Put32(dir, 0);
    Put32(dir, layout.zip64 ? 0xFFFFFFFF : offset);
    dir += m.name;
    if (layout.zip64) {
      Put16(dir, 1);
      Put16(dir, 24);
      Put64(dir, m.data.size());
      Put64(dir, p.bytes.size());
      Put64(dir, offset);
    }
  }

  std::string zip = body + dir;
  const unsigned long long dirOffset = body.size();
  if (layout.zip64) {
    const unsigned long long recordAt = zip.size();
    zip += "PK\x06\x06";
    // The record's length without its signature and this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    Put64(zip, 44);
    Put16(zip, 45);
    Put16(zip, 45);
    Put32(zip, 0);
    Put32(zip, 0);
    Put64(zip, members.size());
    Put64(zip, members.size());
    Put64(zip, dir.size());
    Put64(zip, dirOffset);
    zip += "PK\x06\x07";
    Put32(zip, 0);
    // The locator points back to the zip64 record, again without the prefix.
    Put64(zip, recordAt);
    Put32(zip, 1);
  }
  zip += "PK\x05\x06";
  Put16(zip, 0);
  Put16(zip, 0);
  // Saturated fields send the reader to the zip64 record for the real values.
  Put16(zip, layout.zip64 ? 0xFFFF : members.size());
  Put16(zip, layout.zip64 ? 0xFFFF : members.size());
  Put32(zip, layout.zip64 ? 0xFFFFFFFF : dir.size());
  Put32(zip, layout.zip64 ? 0xFFFFFFFF : dirOffset);
  Put16(zip, 0);
  return layout.prefix + zip;
}

std::string Gzip(const std::string& data) { return Deflate(data, MAX_WBITS + 16); }

}  // namespace ziptest
