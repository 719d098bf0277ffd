// BER reading and writing of SNMP messages (snmp_message.h).
#include "snmp_message.h"

#include <cstring>

namespace vxsnmp {

namespace {

// A window on the datagram: [p, end). Each element read yields a window on
// its own content, which lies inside this one.
class Reader {
 public:
  // An empty window, already at its end, for use as an output of Next.
  Reader() = default;
  Reader(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}
  bool AtEnd() const { return p_ == end_; }

  // Reads one tag, length and content, then steps past it. After false the position may already
  // have moved, so the caller must give up on the window.
  bool Next(uint8_t* tag, Reader* content) {
    if (end_ - p_ < 2) return false;
    const uint8_t t = *p_++;
    if ((t & 0x1F) == 0x1F) return false;  // multi-byte tags are not SNMP's
    size_t length = *p_++;
    // With the top bit set, the low seven bits tell how many length bytes follow: 82 01 2C is two
    // bytes, giving 0x012C = 300.
    if (length & 0x80) {
      const size_t bytes = length & 0x7F;
      // Indefinite (0x80) is not allowed; a datagram needs no more than four.
      if (bytes == 0 || bytes > 4 || static_cast<size_t>(end_ - p_) < bytes) return false;
      length = 0;
      for (size_t i = 0; i < bytes; ++i) length = (length << 8) | *p_++;
    }
    // Compared with the bytes left before any pointer is formed, which is what keeps each content
    // window inside its parent.
    if (length > static_cast<size_t>(end_ - p_)) return false;
    *tag = t;
    *content = Reader(p_, length);
    p_ += length;
    return true;
  }

  // The element is consumed even when its tag is the wrong one, so this cannot be used to probe
  // for an optional field.
  bool Expect(uint8_t want, Reader* content) {
    uint8_t tag = 0;
    return Next(&tag, content) && tag == want;
  }

  size_t Size() const { return static_cast<size_t>(end_ - p_); }
  const uint8_t* Data() const { return p_; }

 private:
  const uint8_t* p_ = nullptr;
  const uint8_t* end_ = nullptr;
};

// Reads a big-endian two's complement number of 1 to max_bytes bytes.
bool ReadSigned(const Reader& r, int64_t* out, size_t max_bytes) {
  const size_t n = r.Size();
  if (n == 0 || n > max_bytes) return false;
  const uint8_t* p = r.Data();
  // Starting from all ones extends the sign: FF 7F goes from -1 to -1 to -129. The shift is done
  // unsigned because shifting a negative value left is not defined in every C++ standard.
  int64_t v = (p[0] & 0x80) ? -1 : 0;
  for (size_t i = 0; i < n; ++i) v = static_cast<int64_t>((static_cast<uint64_t>(v) << 8) | p[i]);
  *out = v;
  return true;
}

// Unsigned kinds: up to `bits` bits, with one leading zero byte allowed.
bool ReadUnsigned(const Reader& r, int64_t* out, unsigned bits) {
  size_t n = r.Size();
  const uint8_t* p = r.Data();
  if (n == 0) return false;
  // The top bit is tested before the zero is dropped, so 4294967295 must arrive as 00 FF FF FF FF;
  // without the zero it is refused.
  if (p[0] & 0x80) return false;  // negative
  if (p[0] == 0 && n > 1) {
    ++p;
    --n;
  }
  // The size is checked after the leading zero is gone: a 32-bit kind may take five bytes on the
  // wire, a 64-bit one nine.
  if (n > bits / 8) return false;
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
  *out = static_cast<int64_t>(v);
  return true;
}

// Each sub-identifier is a run of 7-bit groups, high group first, with the top bit set on all but
// the last byte.
bool ReadOid(const Reader& r, std::vector<uint32_t>* out) {
  out->clear();
  const uint8_t* p = r.Data();
  const size_t n = r.Size();
  if (n == 0) return false;
  uint64_t v = 0;
  size_t bytes = 0;
  for (size_t i = 0; i < n; ++i) {
    v = (v << 7) | (p[i] & 0x7F);
    // Five groups hold 35 bits, so both the byte count and the value are checked. The count also
    // stops padding with endless 80 bytes.
    if (++bytes > 5 || v > 0xFFFFFFFFull) return false;
    if (p[i] & 0x80) continue;
    // The first sub-identifier packs two parts as first * 40 + second, and only a first part of 2
    // may have a second above 39. 2B is 43, so 1.3; 88 37 is 1079, so 2.999.
    if (out->empty()) {
      const uint32_t first = v < 40 ? 0 : (v < 80 ? 1 : 2);
      out->push_back(first);
      out->push_back(static_cast<uint32_t>(v - first * 40));
    } else {
      out->push_back(static_cast<uint32_t>(v));
    }
    // Tested after each push, so a long identifier is refused without being stored whole.
    if (out->size() > kMaxOidLength) return false;
    v = 0;
    bytes = 0;
  }
  return bytes == 0;  // the last sub-identifier must be complete
}

// Which field of the Value is filled depends on the tag: number, bytes or oid. An unknown tag
// fails, which makes DecodeBinds refuse the whole message.
bool ReadValue(uint8_t tag, const Reader& r, Value* out) {
  out->tag = tag;
  switch (tag) {
    case kTagInteger:
      return ReadSigned(r, &out->number, 4);
    case kTagOctetString:
    case kTagOpaque:
      out->bytes.assign(reinterpret_cast<const char*>(r.Data()), r.Size());
      return true;
    case kTagIpAddress:
      if (r.Size() != 4) return false;
      out->bytes.assign(reinterpret_cast<const char*>(r.Data()), 4);
      return true;
    // NULL and the three exceptions carry no content, so any byte here is an error.
    case kTagNull:
    case kTagNoSuchObject:
    case kTagNoSuchInstance:
    case kTagEndOfMibView:
      return r.Size() == 0;
    case kTagOid:
      return ReadOid(r, &out->oid);
    case kTagCounter32:
    case kTagGauge32:
    case kTagTimeTicks:
      return ReadUnsigned(r, &out->number, 32);
    case kTagCounter64:
      return ReadUnsigned(r, &out->number, 64);
    default:
      return false;
  }
}

// Returns false so that a check can fail in one statement. Only the pointer is stored, so the
// reason must be a string literal or live as long; why may be null.
bool Fail(const char** why, const char* reason) {
  if (why) *why = reason;
  return false;
}

// Writing: each element is built whole, then wrapped.
void PutLength(std::vector<uint8_t>* out, size_t n) {
  if (n < 0x80) {
    out->push_back(static_cast<uint8_t>(n));
    return;
  }
  // The bytes are collected low first and written out in reverse: 300 gives 2C, 01 and goes out as
  // 82 01 2C. Lengths below 128 took the single-byte form above.
  uint8_t bytes[4];
  int count = 0;
  for (size_t v = n; v; v >>= 8) bytes[count++] = static_cast<uint8_t>(v & 0xFF);
  out->push_back(static_cast<uint8_t>(0x80 | count));
  while (count) out->push_back(bytes[--count]);
}

// The length goes before the content, so the content must be complete when this is called; nested
// elements are therefore built from the inside out.
void PutTlv(std::vector<uint8_t>* out, uint8_t tag, const std::vector<uint8_t>& content) {
  out->push_back(tag);
  PutLength(out, content.size());
  out->insert(out->end(), content.begin(), content.end());
}

// Gives the shortest two's complement form: all eight bytes are laid out, then the needless
// leading ones are skipped.
std::vector<uint8_t> SignedContent(int64_t v) {
  std::vector<uint8_t> bytes;
  for (int shift = 56; shift >= 0; shift -= 8)
    bytes.push_back(static_cast<uint8_t>((static_cast<uint64_t>(v) >> shift) & 0xFF));
  size_t skip = 0;
  // A leading 00 or FF can go only if the next byte has the same sign bit. So 128 stays 00 80,
  // -128 shrinks to 80 and -129 to FF 7F. The last byte is always kept, so 0 is one 00 byte.
  while (skip + 1 < bytes.size() &&
         ((bytes[skip] == 0 && !(bytes[skip + 1] & 0x80)) || (bytes[skip] == 0xFF && (bytes[skip + 1] & 0x80))))
    ++skip;
  return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end());
}

// Big-endian, shortest form, with a leading zero where the top bit is set
// (BER integers are signed).
std::vector<uint8_t> UnsignedContent(uint64_t v) {
  // Finds the highest byte that is not zero, stopping at the lowest one so that 0 still gives a
  // byte.
  int top = 56;
  while (top > 0 && ((v >> top) & 0xFF) == 0) top -= 8;
  std::vector<uint8_t> out;
  // 200 is C8, whose top bit would read as a minus sign, so it goes out as 00 C8; ReadUnsigned
  // drops the zero again.
  if ((v >> top) & 0x80) out.push_back(0);
  for (int shift = top; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>((v >> shift) & 0xFF));
  return out;
}

// The inverse of ReadOid.
std::vector<uint8_t> OidContent(const std::vector<uint32_t>& oid) {
  std::vector<uint8_t> out;
  auto put = [&](uint32_t v) {
    // Five 7-bit groups cover all 32 bits. They are gathered low first and written high first: 311
    // is 2 * 128 + 55 and becomes 82 37.
    uint8_t groups[5];
    int count = 0;
    do {
      groups[count++] = static_cast<uint8_t>(v & 0x7F);
      v >>= 7;
    } while (v);
    while (count > 1) out.push_back(static_cast<uint8_t>(groups[--count] | 0x80));
    out.push_back(groups[0]);
  };
  // Parts that are not there count as 0, so an empty identifier still gives one 00 byte, which
  // ReadOid turns into 0.0; it would refuse empty content.
  const uint32_t a = oid.size() > 0 ? oid[0] : 0, b = oid.size() > 1 ? oid[1] : 0;
  put(a * 40 + b);
  for (size_t i = 2; i < oid.size(); ++i) put(oid[i]);
  return out;
}

// Takes the same field of the Value that ReadValue fills for the tag; the others are ignored.
void PutValue(std::vector<uint8_t>* out, const Value& v) {
  switch (v.tag) {
    case kTagInteger:
      PutTlv(out, v.tag, SignedContent(v.number));
      break;
    case kTagOctetString:
    case kTagOpaque:
    case kTagIpAddress:
      PutTlv(out, v.tag, std::vector<uint8_t>(v.bytes.begin(), v.bytes.end()));
      break;
    case kTagOid:
      PutTlv(out, v.tag, OidContent(v.oid));
      break;
    case kTagCounter32:
    case kTagGauge32:
    case kTagTimeTicks:
    case kTagCounter64:
      PutTlv(out, v.tag, UnsignedContent(static_cast<uint64_t>(v.number)));
      break;
    default:
      PutTlv(out, v.tag, {});
      break;  // NULL and the v2 exceptions
  }
}

// Returns only the inside of the variable list; the caller adds the outer sequence, even when
// there are no variables.
std::vector<uint8_t> BindsContent(const std::vector<VarBind>& binds) {
  std::vector<uint8_t> list;
  for (const VarBind& b : binds) {
    std::vector<uint8_t> one;
    PutTlv(&one, kTagOid, OidContent(b.name));
    PutValue(&one, b.value);
    PutTlv(&list, kTagSequence, one);
  }
  return list;
}

// Builds the layout that DecodeWrapper reads: a sequence of version, community and PDU, with the
// PDU type as the tag of the last element.
std::vector<uint8_t> Wrap(int32_t version, const std::string& community, uint8_t pdu,
                          const std::vector<uint8_t>& pdu_content) {
  std::vector<uint8_t> message;
  PutTlv(&message, kTagInteger, SignedContent(version));
  PutTlv(&message, kTagOctetString, std::vector<uint8_t>(community.begin(), community.end()));
  PutTlv(&message, pdu, pdu_content);
  std::vector<uint8_t> out;
  PutTlv(&out, kTagSequence, message);
  return out;
}

}  // namespace

namespace {

// The message wrapper: version, community and the PDU's tag and content.
bool DecodeWrapper(const uint8_t* data, size_t size, int32_t* version, std::string* community, uint8_t* pdu_tag,
                   Reader* pdu, const char** why) {
  Reader whole(data, size), message;
  if (!whole.Expect(kTagSequence, &message)) return Fail(why, "not a message");
  // The datagram must hold exactly one message.
  if (!whole.AtEnd()) return Fail(why, "bytes after the message");
  Reader field;
  int64_t number = 0;
  if (!message.Expect(kTagInteger, &field) || !ReadSigned(field, &number, 4)) return Fail(why, "bad version");
  // The PDU layout depends on the version, so others are turned away before anything more is read.
  if (number != kVersion1 && number != kVersion2c) return Fail(why, "unknown version");
  *version = static_cast<int32_t>(number);
  if (!message.Expect(kTagOctetString, &field)) return Fail(why, "bad community");
  community->assign(reinterpret_cast<const char*>(field.Data()), field.Size());
  // The PDU is taken with whatever tag it has; the callers decide which ones they accept.
  if (!message.Next(pdu_tag, pdu) || !message.AtEnd()) return Fail(why, "bad PDU");
  return true;
}

// The list must be the PDU's last field. Variables are appended to binds, so the callers pass a
// message that was just reset.
bool DecodeBinds(Reader& pdu, std::vector<VarBind>* binds, const char** why) {
  Reader list;
  if (!pdu.Expect(kTagSequence, &list) || !pdu.AtEnd()) return Fail(why, "bad variable list");
  while (!list.AtEnd()) {
    // Tested before the next variable is read, so exactly kMaxBinds are accepted and one more
    // fails the message.
    if (binds->size() >= kMaxBinds) return Fail(why, "too many variables");
    Reader bind, name, value;
    uint8_t tag = 0;
    VarBind vb;
    if (!list.Expect(kTagSequence, &bind) || !bind.Expect(kTagOid, &name) || !ReadOid(name, &vb.name) ||
        !bind.Next(&tag, &value) || !bind.AtEnd() || !ReadValue(tag, value, &vb.value))
      return Fail(why, "bad variable");
    binds->push_back(std::move(vb));
  }
  return true;
}

// Shared by requests and responses, which differ only in the PDU tags allowed. After false, out
// may be partly filled and must not be used as a message.
bool DecodeRequestOrResponse(const uint8_t* data, size_t size, Message* out, const char** why, bool response) {
  *out = Message();
  Reader pdu;
  if (!DecodeWrapper(data, size, &out->version, &out->community, &out->pdu, &pdu, why)) return false;
  // GET-BULK came with SNMPv2, so in a version 1 message it is refused.
  const bool known = response ? out->pdu == kPduResponse
                              : out->pdu == kPduGet || out->pdu == kPduGetNext || out->pdu == kPduSet ||
                                    (out->pdu == kPduGetBulk && out->version == kVersion2c);
  if (!known) return Fail(why, "unsupported PDU");
  Reader field;
  int64_t number = 0;
  // GET-BULK has the same three-integer header, but there the last two are non-repeaters and
  // max-repetitions; they land in error_status and error_index.
  int32_t* words[] = {&out->request_id, &out->error_status, &out->error_index};
  for (int32_t* word : words) {
    if (!pdu.Expect(kTagInteger, &field) || !ReadSigned(field, &number, 4)) return Fail(why, "bad PDU header");
    *word = static_cast<int32_t>(number);
  }
  return DecodeBinds(pdu, &out->binds, why);
}

}  // namespace

bool DecodeMessage(const uint8_t* data, size_t size, Message* out, const char** why) {
  return DecodeRequestOrResponse(data, size, out, why, false);
}

bool DecodeResponse(const uint8_t* data, size_t size, Message* out, const char** why) {
  return DecodeRequestOrResponse(data, size, out, why, true);
}

// The v1 trap has a header of its own, without a request id, and so cannot share
// DecodeRequestOrResponse.
bool DecodeTrapV1(const uint8_t* data, size_t size, TrapV1* out, const char** why) {
  *out = TrapV1();
  int32_t version = 0;
  uint8_t tag = 0;
  Reader pdu, field;
  if (!DecodeWrapper(data, size, &version, &out->community, &tag, &pdu, why)) return false;
  // The wrapper also accepts version 2c, so the version has to be tested here too.
  if (version != kVersion1 || tag != kPduTrapV1) return Fail(why, "not a v1 trap");
  if (!pdu.Expect(kTagOid, &field) || !ReadOid(field, &out->enterprise)) return Fail(why, "bad enterprise");
  if (!pdu.Expect(kTagIpAddress, &field) || field.Size() != 4) return Fail(why, "bad agent address");
  std::memcpy(out->agent_address, field.Data(), 4);
  int64_t number = 0;
  if (!pdu.Expect(kTagInteger, &field) || !ReadSigned(field, &number, 4)) return Fail(why, "bad generic type");
  out->generic = static_cast<int32_t>(number);
  if (!pdu.Expect(kTagInteger, &field) || !ReadSigned(field, &number, 4)) return Fail(why, "bad specific code");
  out->specific = static_cast<int32_t>(number);
  // Time ticks use the full unsigned 32-bit range, unlike the two signed codes before them.
  if (!pdu.Expect(kTagTimeTicks, &field) || !ReadUnsigned(field, &number, 32)) return Fail(why, "bad time stamp");
  out->time_stamp = static_cast<uint32_t>(number);
  return DecodeBinds(pdu, &out->binds, why);
}

// The fields must go in the order in which DecodeRequestOrResponse reads them. The PDU tag is
// taken from the message unchecked, so the caller sets the right one.
std::vector<uint8_t> EncodeMessage(const Message& m) {
  std::vector<uint8_t> pdu;
  PutTlv(&pdu, kTagInteger, SignedContent(m.request_id));
  PutTlv(&pdu, kTagInteger, SignedContent(m.error_status));
  PutTlv(&pdu, kTagInteger, SignedContent(m.error_index));
  PutTlv(&pdu, kTagSequence, BindsContent(m.binds));
  return Wrap(m.version, m.community, m.pdu, pdu);
}

// The field order mirrors DecodeTrapV1. The version is fixed, as this PDU exists only in SNMPv1.
std::vector<uint8_t> EncodeTrapV1(const TrapV1& t) {
  std::vector<uint8_t> pdu;
  PutTlv(&pdu, kTagOid, OidContent(t.enterprise));
  PutTlv(&pdu, kTagIpAddress, std::vector<uint8_t>(t.agent_address, t.agent_address + 4));
  PutTlv(&pdu, kTagInteger, SignedContent(t.generic));
  PutTlv(&pdu, kTagInteger, SignedContent(t.specific));
  PutTlv(&pdu, kTagTimeTicks, UnsignedContent(t.time_stamp));
  PutTlv(&pdu, kTagSequence, BindsContent(t.binds));
  return Wrap(kVersion1, t.community, kPduTrapV1, pdu);
}

}  // namespace vxsnmp
