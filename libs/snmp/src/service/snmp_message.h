// SNMPv1 and v2c messages and their BER form. The decoder reads datagrams
// from the network: every length is checked against what is left of its
// enclosing element before use, nothing is read past the datagram, and
// counts and sizes are capped, so a hostile packet gets a refusal and
// nothing else. Knows nothing of Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vxsnmp {

// Wire tags.
enum : uint8_t {
  kTagInteger = 0x02,
  kTagOctetString = 0x04,
  kTagNull = 0x05,
  kTagOid = 0x06,
  kTagSequence = 0x30,
  kTagIpAddress = 0x40,
  kTagCounter32 = 0x41,
  kTagGauge32 = 0x42,
  kTagTimeTicks = 0x43,
  kTagOpaque = 0x44,
  kTagCounter64 = 0x46,
  kTagNoSuchObject = 0x80,
  kTagNoSuchInstance = 0x81,
  kTagEndOfMibView = 0x82,
  kPduGet = 0xA0,
  kPduGetNext = 0xA1,
  kPduResponse = 0xA2,
  kPduSet = 0xA3,
  kPduTrapV1 = 0xA4,
  kPduGetBulk = 0xA5,
};

enum : int32_t { kVersion1 = 0, kVersion2c = 1 };

// Caps on what a request may carry.
inline constexpr size_t kMaxBinds = 64;
inline constexpr size_t kMaxOidLength = 128;

struct Value {
  uint8_t tag = kTagNull;
  int64_t number = 0;         // INTEGER and the unsigned kinds
  std::string bytes;          // OCTET STRING, IpAddress, Opaque
  std::vector<uint32_t> oid;  // OBJECT IDENTIFIER
};

struct VarBind {
  std::vector<uint32_t> name;
  Value value;
};

struct Message {
  int32_t version = kVersion1;
  std::string community;
  uint8_t pdu = kPduGet;
  int32_t request_id = 0;
  // For GETBULK: non-repeaters and max-repetitions.
  int32_t error_status = 0;
  int32_t error_index = 0;
  std::vector<VarBind> binds;
};

struct TrapV1 {
  std::string community;
  std::vector<uint32_t> enterprise;
  uint8_t agent_address[4] = {};
  int32_t generic = 0;
  int32_t specific = 0;
  uint32_t time_stamp = 0;
  std::vector<VarBind> binds;
};

// Decodes one datagram. False with a short reason for anything malformed,
// over a cap, or not a v1/v2c request PDU.
bool DecodeMessage(const uint8_t* data, size_t size, Message* out, const char** why);

// The same rules for what a manager receives: a v1/v2c response, or a v1
// trap.
bool DecodeResponse(const uint8_t* data, size_t size, Message* out, const char** why);
bool DecodeTrapV1(const uint8_t* data, size_t size, TrapV1* out, const char** why);

std::vector<uint8_t> EncodeMessage(const Message& message);
std::vector<uint8_t> EncodeTrapV1(const TrapV1& trap);

}  // namespace vxsnmp
