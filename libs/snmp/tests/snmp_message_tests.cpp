// The service's BER codec: good messages as net-snmp's tools send them,
// and hostile datagrams (malformed, truncated, mutated) that must be
// refused without reading a byte past their end.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "snmp_message.h"

namespace {

using namespace vxsnmp;

// Tests the codec from both sides: fixed byte strings pin the wire form, and encoded messages must
// decode to what went in. Packets are written as hex text, which Hex turns into bytes by skipping
// spaces and reading two digits at a time, or are assembled by GetWith and Bind when a case needs
// one odd varbind. GuardedBuffer then places them against an inaccessible page before decoding, so
// a read past the end crashes the test instead of passing unseen. Truncated and randomly changed
// packets go the same way.
std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

// Holds a datagram so that its last byte is the last readable byte before
// a page the process may not touch: a read past the end faults at once.
class GuardedBuffer {
 public:
  // Commits 18 pages and closes the last one. With 4096-byte pages the 17 open ones hold 69632
  // bytes, more than the largest UDP datagram.
  GuardedBuffer() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, page_ * 18, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    VirtualProtect(base_ + page_ * 17, page_, PAGE_NOACCESS, &old);
  }
  ~GuardedBuffer() { VirtualFree(base_, 0, MEM_RELEASE); }
  // Aligns the end of the data, not its start, with the closed page. Empty data yields the address
  // of the closed page itself, so reading even one byte faults. Each call writes over the previous
  // datagram, so a returned pointer is good only until the next call, and data may not exceed 17
  // pages.
  const uint8_t* Place(const std::vector<uint8_t>& data) {
    uint8_t* at = base_ + page_ * 17 - data.size();
    if (!data.empty()) std::memcpy(at, data.data(), data.size());
    return at;
  }

 private:
  size_t page_ = 4096;
  uint8_t* base_ = nullptr;
};

// Requests are decoded through this helper so that they lie against the closed page; why may be
// left null when the reason doesn't matter.
bool Decode(GuardedBuffer& buffer, const std::vector<uint8_t>& data, Message* m, const char** why = nullptr) {
  return DecodeMessage(buffer.Place(data), data.size(), m, why);
}

// snmpget -v1 -c public 127.0.0.1 1.3.6.1.4.1.32473.4.2.0 (request id 0x1234abcd)
const char kGetV1[] =
    "30 2c 02 01 00 04 06 70 75 62 6c 69 63 a0 1f 02 04 12 34 ab cd 02 01 00 02 01 00"
    " 30 11 30 0f 06 0b 2b 06 01 04 01 81 fd 59 04 02 00 05 00";

TEST(SnmpMessage, DecodesAGetAsTheToolsSendIt) {
  GuardedBuffer buffer;
  Message m;
  const char* why = "";
  ASSERT_TRUE(Decode(buffer, Hex(kGetV1), &m, &why)) << why;
  EXPECT_EQ(m.version, kVersion1);
  EXPECT_EQ(m.community, "public");
  EXPECT_EQ(m.pdu, kPduGet);
  EXPECT_EQ(m.request_id, 0x1234abcd);
  ASSERT_EQ(m.binds.size(), 1u);
  // The first content byte 2b is 43 = 1 * 40 + 3 and stands for the first two parts. 81 fd 59 is
  // one part in base 128: 1 * 16384 + 125 * 128 + 89 = 32473.
  EXPECT_EQ(m.binds[0].name, (std::vector<uint32_t>{1, 3, 6, 1, 4, 1, 32473, 4, 2, 0}));
  EXPECT_EQ(m.binds[0].value.tag, kTagNull);
}

TEST(SnmpMessage, EncodedMessagesDecodeToTheSame) {
  Message m;
  m.version = kVersion2c;
  m.community = "private";
  m.pdu = kPduSet;
  m.request_id = -2;
  const std::vector<uint32_t> product = {1, 3, 6, 1, 4, 1, 32473, 4};
  // Values at the edges of the encoding. -129 is the first negative number to need two bytes (ff
  // 7f), and 300 characters need a long-form length (82 01 2c). The unsigned kinds need a leading
  // zero once the top bit is set: 128 becomes 00 80, since 80 alone would read as negative.
  struct {
    uint8_t tag;
    int64_t number;
    std::string bytes;
  } values[] = {{kTagInteger, 2, ""},
                {kTagInteger, -129, ""},
                {kTagInteger, 0x7FFFFFFF, ""},
                {kTagInteger, -0x7FFFFFFF - 1, ""},
                {kTagOctetString, 0, std::string(300, 'x')},
                {kTagCounter32, 0xFFFFFFFFll, ""},
                {kTagTimeTicks, 128, ""},
                {kTagCounter64, 0x123456789ALL, ""},
                {kTagIpAddress, 0, std::string("\x7f\0\0\x01", 4)},
                {kTagNull, 0, ""}};
  for (const auto& v : values) {
    VarBind b;
    b.name = product;
    b.name.push_back(static_cast<uint32_t>(m.binds.size()));
    // The largest sub-identifier, which takes five bytes: 8f ff ff ff 7f.
    b.name.push_back(0xFFFFFFFFu);
    b.value.tag = v.tag;
    b.value.number = v.number;
    b.value.bytes = v.bytes;
    m.binds.push_back(b);
  }
  VarBind oid_value;
  // Under a first part of 2 the second may exceed 39. The two are joined as 2 * 40 + 999 = 1079,
  // which no longer fits one byte and is sent as 88 37.
  oid_value.name = {2, 999, 3};
  oid_value.value.tag = kTagOid;
  oid_value.value.oid = product;
  m.binds.push_back(oid_value);

  GuardedBuffer buffer;
  Message back;
  const char* why = "";
  ASSERT_TRUE(Decode(buffer, EncodeMessage(m), &back, &why)) << why;
  EXPECT_EQ(back.version, m.version);
  EXPECT_EQ(back.community, m.community);
  EXPECT_EQ(back.pdu, m.pdu);
  EXPECT_EQ(back.request_id, m.request_id);
  ASSERT_EQ(back.binds.size(), m.binds.size());
  // Every field is compared, including those the tag doesn't use, so a decoder that left stray
  // data in them would fail here.
  for (size_t i = 0; i < m.binds.size(); ++i) {
    EXPECT_EQ(back.binds[i].name, m.binds[i].name) << i;
    EXPECT_EQ(back.binds[i].value.tag, m.binds[i].value.tag) << i;
    EXPECT_EQ(back.binds[i].value.number, m.binds[i].value.number) << i;
    EXPECT_EQ(back.binds[i].value.bytes, m.binds[i].value.bytes) << i;
    EXPECT_EQ(back.binds[i].value.oid, m.binds[i].value.oid) << i;
  }
}

TEST(SnmpMessage, TrapV1HasTheTrapPduLayout) {
  TrapV1 t;
  t.community = "public";
  t.enterprise = {1, 3, 6, 1, 4, 1, 32473, 4};
  t.agent_address[0] = 127;
  t.agent_address[3] = 1;
  t.generic = 6;
  t.specific = 106;
  t.time_stamp = 4200;
  VarBind b;
  b.name = {1, 3, 6, 1, 4, 1, 32473, 4, 1, 0};
  b.value.tag = kTagOctetString;
  b.value.bytes = "106 Alert: disk";
  t.binds.push_back(b);
  // Written out by hand, so an error shared by encoder and decoder can't hide. A v1 trap has no
  // request id or error fields: after the enterprise come the address (40 04), generic 6, specific
  // 106 (6a) and the time 4200 (10 68). The PDU is 61 bytes (3d) and the message content 74 (4a).
  const std::vector<uint8_t> expected =
      Hex("30 4a 02 01 00 04 06 70 75 62 6c 69 63 a4 3d"
          " 06 09 2b 06 01 04 01 81 fd 59 04 40 04 7f 00 00 01 02 01 06 02 01 6a 43 02 10 68"
          " 30 20 30 1e 06 0b 2b 06 01 04 01 81 fd 59 04 01 00 04 0f 31 30 36 20 41 6c 65 72 74 3a 20 64 69 73 6b");
  EXPECT_EQ(EncodeTrapV1(t), expected);
}

// Wraps varbind-list content in a v1 GET with community "public".
std::vector<uint8_t> GetWith(const std::vector<uint8_t>& list_content) {
  // Lengths under 128 take one byte; longer ones take 82 and two bytes, high byte first. The 64
  // variables of eight bytes used below make 512, written 82 02 00. Content must stay under 65536
  // bytes.
  auto tlv = [](uint8_t tag, const std::vector<uint8_t>& c) {
    std::vector<uint8_t> out = {tag};
    if (c.size() < 128) {
      out.push_back(static_cast<uint8_t>(c.size()));
    } else {
      out.push_back(0x82);
      out.push_back(static_cast<uint8_t>(c.size() >> 8));
      out.push_back(static_cast<uint8_t>(c.size()));
    }
    out.insert(out.end(), c.begin(), c.end());
    return out;
  };
  // Request id 1, then error status and error index, both 0.
  std::vector<uint8_t> pdu = Hex("02 01 01 02 01 00 02 01 00");
  auto list = tlv(0x30, list_content);
  pdu.insert(pdu.end(), list.begin(), list.end());
  std::vector<uint8_t> msg = Hex("02 01 00 04 06 70 75 62 6c 69 63");
  auto p = tlv(0xA0, pdu);
  msg.insert(msg.end(), p.begin(), p.end());
  return tlv(0x30, msg);
}

// The OID text is content only and gets its tag and length here, while the value text brings its
// own. That lets a case give a value a false length: 04 05 61 claims five bytes and holds one.
std::vector<uint8_t> Bind(const std::string& oid_content_hex, const std::string& value_hex) {
  std::vector<uint8_t> oid = Hex(oid_content_hex);
  std::vector<uint8_t> inner = {0x06, static_cast<uint8_t>(oid.size())};
  inner.insert(inner.end(), oid.begin(), oid.end());
  auto v = Hex(value_hex);
  inner.insert(inner.end(), v.begin(), v.end());
  std::vector<uint8_t> out = {0x30, static_cast<uint8_t>(inner.size())};
  out.insert(out.end(), inner.begin(), inner.end());
  return out;
}

TEST(SnmpMessage, RefusesMalformedDatagrams) {
  const std::vector<uint8_t> many_binds = [] {
    std::vector<uint8_t> list;
    // One more than kMaxBinds.
    for (int i = 0; i < 65; ++i) {
      auto b = Bind("2b 06", "05 00");
      list.insert(list.end(), b.begin(), b.end());
    }
    return list;
  }();
  std::vector<uint8_t> long_oid = {0x2b};
  for (int i = 0; i < 128; ++i) long_oid.push_back(1);
  std::string long_oid_hex;
  for (uint8_t b : long_oid) {
    char h[4];
    std::snprintf(h, sizeof h, "%02x ", b);
    long_oid_hex += h;
  }
  // what is the label printed when a case fails. The values are picked at limits: the
  // sub-identifier 90 80 80 80 00 is 16 * 2^28 = 2^32, one more than 32 bits can hold.
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  } cases[] = {
      {"empty", {}},
      {"a lone tag", Hex("30")},
      {"length past the datagram", Hex("30 7f 02 01 00")},
      {"indefinite length", Hex("30 80 02 01 00 04 00 00 00")},
      {"five length bytes", Hex("30 85 00 00 00 00 05 02 01 00 04 00")},
      {"four length bytes, huge", Hex("30 84 ff ff ff ff 02 01 00")},
      {"long form cut short", Hex("30 82 00")},
      {"multi-byte tag", Hex("3f 01 00")},
      {"not a sequence", Hex("31 03 02 01 00")},
      {"bytes after the message",
       [] {
         auto m = Hex(kGetV1);
         m.push_back(0);
         return m;
       }()},
      {"version 3", Hex("30 0b 02 01 03 04 06 70 75 62 6c 69 63")},
      {"version of nine bytes", Hex("30 0e 02 09 00 00 00 00 00 00 00 00 00 04 00 a0 00")},
      {"empty version", Hex("30 05 02 00 04 01 70")},
      {"community not a string", Hex("30 08 02 01 00 02 01 00 a0 00")},
      {"no PDU", Hex("30 0b 02 01 00 04 06 70 75 62 6c 69 63")},
      {"trap PDU as a request",
       Hex("30 1a 02 01 00 04 06 70 75 62 6c 69 63 a4 0d 02 01 01 02 01 00 02 01 00 30 00 00 00")},
      {"GETBULK in v1", Hex("30 19 02 01 00 04 06 70 75 62 6c 69 63 a5 0c 02 01 01 02 01 00 02 01 00 30 00")},
      {"response PDU", Hex("30 19 02 01 00 04 06 70 75 62 6c 69 63 a2 0c 02 01 01 02 01 00 02 01 00 30 00")},
      {"request id of five bytes",
       Hex("30 1d 02 01 00 04 06 70 75 62 6c 69 63 a0 10 02 05 01 00 00 00 00 02 01 00 02 01 00 30 00")},
      {"missing error index", Hex("30 16 02 01 00 04 06 70 75 62 6c 69 63 a0 09 02 01 01 02 01 00 30 00 00")},
      {"PDU with bytes after the list",
       Hex("30 1b 02 01 00 04 06 70 75 62 6c 69 63 a0 0e 02 01 01 02 01 00 02 01 00 30 00 05 00")},
      {"list length past the PDU",
       Hex("30 19 02 01 00 04 06 70 75 62 6c 69 63 a0 0c 02 01 01 02 01 00 02 01 00 30 05")},
      {"varbind not a sequence", GetWith(Hex("31 04 06 01 2b 05 00"))},
      {"varbind name not an OID", GetWith(Hex("30 05 04 01 2b 05 00"))},
      {"varbind without a value", GetWith(Hex("30 03 06 01 2b"))},
      {"varbind with two values", GetWith(Hex("30 07 06 01 2b 05 00 05 00"))},
      {"empty OID", GetWith(Hex("30 04 06 00 05 00"))},
      {"OID ends inside a sub-identifier", GetWith(Bind("2b 86", "05 00"))},
      {"OID sub-identifier over 32 bits", GetWith(Bind("2b 90 80 80 80 00", "05 00"))},
      {"OID sub-identifier of six bytes", GetWith(Bind("2b 80 80 80 80 80 01", "05 00"))},
      {"OID of 130 parts", GetWith(Bind(long_oid_hex, "05 00"))},
      {"65 variables", GetWith(many_binds)},
      {"integer of five bytes", GetWith(Bind("2b 06", "02 05 01 00 00 00 00"))},
      {"empty integer", GetWith(Bind("2b 06", "02 00"))},
      {"IpAddress of three bytes", GetWith(Bind("2b 06", "40 03 7f 00 01"))},
      {"Counter32 over 32 bits", GetWith(Bind("2b 06", "41 05 01 00 00 00 00"))},
      {"negative Counter32", GetWith(Bind("2b 06", "41 01 80"))},
      {"Counter64 over 64 bits", GetWith(Bind("2b 06", "46 09 01 00 00 00 00 00 00 00 00"))},
      {"NULL with content", GetWith(Bind("2b 06", "05 01 00"))},
      {"unknown value type", GetWith(Bind("2b 06", "99 00"))},
      {"value length past the varbind", GetWith(Bind("2b 06", "04 05 61"))},
  };
  GuardedBuffer buffer;
  for (const Case& c : cases) {
    Message m;
    const char* why = nullptr;
    EXPECT_FALSE(Decode(buffer, c.data, &m, &why)) << c.what;
    // why starts as null, so this shows that the decoder gave some reason; which one is not
    // compared.
    EXPECT_NE(why, nullptr) << c.what;
  }
  // The builders themselves make good packets.
  Message m;
  EXPECT_TRUE(Decode(buffer, GetWith(Bind("2b 06", "05 00")), &m));
  // Exactly kMaxBinds variables must still be accepted, which shows that the cap itself is
  // allowed.
  std::vector<uint8_t> at_cap;
  for (int i = 0; i < 64; ++i) {
    auto b = Bind("2b 06", "05 00");
    at_cap.insert(at_cap.end(), b.begin(), b.end());
  }
  EXPECT_TRUE(Decode(buffer, GetWith(at_cap), &m));
  EXPECT_EQ(m.binds.size(), 64u);
}

TEST(SnmpMessage, EveryTruncationIsRefused) {
  GuardedBuffer buffer;
  const std::vector<uint8_t> good = Hex(kGetV1);
  // Begins with the empty datagram and stops one byte short of the full 46, which would be valid.
  // The outer length 2c promises 44 bytes after the first two, so each shorter prefix breaks that
  // promise.
  for (size_t n = 0; n < good.size(); ++n) {
    Message m;
    EXPECT_FALSE(Decode(buffer, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)), &m))
        << n;
  }
}

TEST(SnmpMessage, MutatedDatagramsNeverReadPastTheirEnd) {
  GuardedBuffer buffer;
  Message seed;
  seed.version = kVersion2c;
  seed.community = "public";
  seed.pdu = kPduGetBulk;
  for (uint32_t i = 0; i < 5; ++i) {
    VarBind b;
    b.name = {1, 3, 6, 1, 4, 1, 32473, 4, i, 0};
    b.value.tag = i % 2 ? kTagOctetString : kTagInteger;
    b.value.bytes = "value";
    b.value.number = 1000;
    seed.binds.push_back(b);
  }
  const std::vector<uint8_t> good = EncodeMessage(seed);
  // The fixed seed gives the same sequence on every run, so a failing round can be repeated.
  std::mt19937 random(44);
  int decoded = 0;
  for (int round = 0; round < 20000; ++round) {
    std::vector<uint8_t> data = good;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int f = 0; f < flips; ++f) {
      // The size can't be zero here, because the cut below keeps at least one byte.
      const size_t at = random() % data.size();
      switch (random() % 3) {
        case 0:
          data[at] = static_cast<uint8_t>(random());
          break;
        case 1:
          data[at] ^= static_cast<uint8_t>(1u << (random() % 8));
          break;
        default:
          // Only ever shortens, since at is below the current size; later changes in the same
          // round work on the shortened data.
          data.resize(at + 1);
          break;
      }
    }
    Message m;
    if (Decode(buffer, data, &m)) {
      ++decoded;
      // A changed packet may be accepted, but whatever is accepted must still keep within the
      // caps.
      EXPECT_LE(m.binds.size(), kMaxBinds);
      for (const VarBind& b : m.binds) EXPECT_LE(b.name.size(), kMaxOidLength);
    }
  }
  // Some mutations leave a valid message (a changed request id or value).
  EXPECT_GT(decoded, 0);
}

// What a manager receives: a response and a v1 trap decode to what was
// sent, and each decoder refuses the other's PDUs.
TEST(SnmpMessage, ResponsesAndTrapsDecodeForTheManager) {
  GuardedBuffer buffer;
  Message response;
  response.pdu = kPduResponse;
  response.community = "public";
  response.request_id = 77;
  response.error_status = 2;
  response.error_index = 1;
  VarBind b;
  b.name = {1, 3, 6, 1, 2, 1, 1, 3, 0};
  b.value.tag = kTagTimeTicks;
  // The largest 32-bit value, which would come back as -1 if it were treated as signed.
  b.value.number = 4294967295u;
  response.binds.push_back(b);
  TrapV1 trap;
  trap.community = "public";
  trap.enterprise = {1, 3, 6, 1, 4, 1, 8072};
  // 192, 168 and 200 have the top bit set, so the comparison below also covers address bytes over
  // 127.
  const uint8_t from[4] = {192, 168, 1, 200};
  std::memcpy(trap.agent_address, from, 4);
  trap.generic = 6;
  trap.specific = 5;
  trap.time_stamp = 123;
  trap.binds.push_back(b);
  const std::vector<uint8_t> r = EncodeMessage(response), t = EncodeTrapV1(trap), get = Hex(kGetV1);

  Message m;
  ASSERT_TRUE(DecodeResponse(buffer.Place(r), r.size(), &m, nullptr));
  EXPECT_EQ(m.request_id, 77);
  EXPECT_EQ(m.error_status, 2);
  EXPECT_EQ(m.error_index, 1);
  ASSERT_EQ(m.binds.size(), 1u);
  EXPECT_EQ(m.binds[0].value.number, 4294967295);
  TrapV1 got;
  ASSERT_TRUE(DecodeTrapV1(buffer.Place(t), t.size(), &got, nullptr));
  EXPECT_EQ(got.enterprise, trap.enterprise);
  EXPECT_EQ(std::memcmp(got.agent_address, from, 4), 0);
  EXPECT_EQ(got.generic, 6);
  EXPECT_EQ(got.specific, 5);
  EXPECT_EQ(got.time_stamp, 123u);
  ASSERT_EQ(got.binds.size(), 1u);
  EXPECT_EQ(got.binds[0].name, b.name);

  // buffer holds one packet at a time, so each call places its own. r and t are known to be valid
  // from the checks above, so these refusals come from the kind of PDU and not from damage.
  EXPECT_FALSE(DecodeMessage(buffer.Place(r), r.size(), &m, nullptr));
  EXPECT_FALSE(DecodeMessage(buffer.Place(t), t.size(), &m, nullptr));
  EXPECT_FALSE(DecodeResponse(buffer.Place(get), get.size(), &m, nullptr));
  EXPECT_FALSE(DecodeResponse(buffer.Place(t), t.size(), &m, nullptr));
  EXPECT_FALSE(DecodeTrapV1(buffer.Place(r), r.size(), &got, nullptr));
  // A trap whose agent address is not four bytes, or cut anywhere.
  std::vector<uint8_t> short_address = t;
  // Finds the first 40 04, the address's tag and length, and lowers the length to 3. The outer
  // lengths stay as they were, so the fourth address byte now stands where the tag of the generic
  // field should be.
  for (size_t i = 0; i + 2 < short_address.size(); ++i)
    if (short_address[i] == kTagIpAddress && short_address[i + 1] == 4) {
      short_address[i + 1] = 3;
      break;
    }
  EXPECT_FALSE(DecodeTrapV1(buffer.Place(short_address), short_address.size(), &got, nullptr));
  // Covers each proper prefix, from no bytes to all but the last.
  for (size_t n = 0; n < t.size(); ++n) {
    std::vector<uint8_t> cut(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(DecodeTrapV1(buffer.Place(cut), cut.size(), &got, nullptr)) << n;
  }
}

}  // namespace
