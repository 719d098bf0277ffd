// The manager of manager.h.
#include "manager.h"

#include <ws2tcpip.h>
#include <mgmtapi.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace vxmgr {

using vxsnmp::Message;
using vxsnmp::TrapV1;
using vxsnmp::Value;
using vxsnmp::VarBind;

namespace {

// CopyBytes and CopyArcs clear the output before they allocate, so a failure leaves an empty
// structure that the callers can free or ignore. Empty input succeeds with no allocation.
bool CopyBytes(const std::string& bytes, AsnOctetString* out) {
  out->stream = nullptr;
  out->length = 0;
  out->dynamic = FALSE;
  if (bytes.empty()) return true;
  out->stream = static_cast<BYTE*>(SnmpUtilMemAlloc(static_cast<UINT>(bytes.size())));
  if (out->stream == nullptr) return false;
  std::memcpy(out->stream, bytes.data(), bytes.size());
  out->length = static_cast<UINT>(bytes.size());
  // Set only once the stream points at allocated memory, because GetTrap uses this flag to decide
  // whether to free it.
  out->dynamic = TRUE;
  return true;
}

bool CopyArcs(const std::vector<uint32_t>& arcs, AsnObjectIdentifier* out) {
  out->idLength = 0;
  out->ids = nullptr;
  if (arcs.empty()) return true;
  out->ids = static_cast<UINT*>(SnmpUtilMemAlloc(static_cast<UINT>(arcs.size() * sizeof(UINT))));
  if (out->ids == nullptr) return false;
  // Arcs are copied one at a time from uint32_t to the API's UINT, and idLength is set only after
  // the array is full.
  for (size_t i = 0; i < arcs.size(); ++i) out->ids[i] = arcs[i];
  out->idLength = static_cast<UINT>(arcs.size());
  return true;
}

// A null array gives an empty vector whatever idLength says, so no pointer arithmetic is done on
// null.
std::vector<uint32_t> Arcs(const AsnObjectIdentifier& oid) {
  if (oid.ids == nullptr) return {};
  return std::vector<uint32_t>(oid.ids, oid.ids + oid.idLength);
}

// Counts the WSAStartup calls made for sessions, guarded by WinsockLock. The trap listener's own
// startup is not counted, so closing the last session does not take Winsock away from its thread.
int g_winsock_users = 0;
CRITICAL_SECTION* WinsockLock() {
  static CRITICAL_SECTION lock;
  // The comma expression runs InitializeCriticalSection once, as part of initialising the static,
  // so the lock is ready before the first caller gets its address.
  static const bool made = (InitializeCriticalSection(&lock), true);
  (void)made;
  return &lock;
}

bool StartWinsock() {
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

}  // namespace

// Fills the union member that matches the tag. The tag is stored as asnType unchanged, so this
// relies on the decoder's tag numbers being the API's own.
bool ValueToAny(const Value& value, AsnAny* any) {
  std::memset(any, 0, sizeof *any);
  any->asnType = value.tag;
  switch (value.tag) {
    case vxsnmp::kTagInteger:
      any->asnValue.number = static_cast<AsnInteger32>(value.number);
      return true;
    case vxsnmp::kTagCounter32:
    case vxsnmp::kTagGauge32:
    case vxsnmp::kTagTimeTicks:
      any->asnValue.unsigned32 = static_cast<AsnUnsigned32>(value.number);
      return true;
    case vxsnmp::kTagCounter64:
      // The record holds the counter as a signed 64-bit number. A count of 2^64-1 is held as -1,
      // and this cast turns it back into 2^64-1; AnyToValue does the reverse.
      any->asnValue.counter64.QuadPart = static_cast<ULONGLONG>(value.number);
      return true;
    case vxsnmp::kTagOctetString:
    case vxsnmp::kTagOpaque:
    case vxsnmp::kTagIpAddress:
      if (CopyBytes(value.bytes, &any->asnValue.string)) return true;
      break;
    case vxsnmp::kTagOid:
      if (CopyArcs(value.oid, &any->asnValue.object)) return true;
      break;
    case vxsnmp::kTagNull:
    case vxsnmp::kTagNoSuchObject:
    case vxsnmp::kTagNoSuchInstance:
    // These tags carry no payload, so the zeroed union is already complete.
    case vxsnmp::kTagEndOfMibView:
      return true;
    default:
      break;
  }
  // Reached by unknown tags and failed copies. Leaving a plain null means that freeing the binding
  // later finds no pointer to follow.
  any->asnType = ASN_NULL;
  std::memset(&any->asnValue, 0, sizeof any->asnValue);
  return false;
}

// The reverse of ValueToAny, used for the values of a SET. The value is reset first, but on false
// it may be partly filled and must not be used.
bool AnyToValue(const AsnAny& any, Value* value) {
  *value = Value();
  value->tag = any.asnType;
  switch (any.asnType) {
    case ASN_INTEGER:
      value->number = any.asnValue.number;
      return true;
    case ASN_COUNTER32:
    case ASN_GAUGE32:
    case ASN_TIMETICKS:
      value->number = any.asnValue.unsigned32;
      return true;
    case ASN_COUNTER64:
      value->number = static_cast<int64_t>(any.asnValue.counter64.QuadPart);
      return true;
    case ASN_OCTETSTRING:
    case ASN_OPAQUE:
    case ASN_IPADDRESS:
      if (any.asnValue.string.length && any.asnValue.string.stream)
        value->bytes.assign(reinterpret_cast<const char*>(any.asnValue.string.stream), any.asnValue.string.length);
      // An IP address must be exactly four bytes. The other two string types may have any length,
      // including zero.
      return any.asnType != ASN_IPADDRESS || value->bytes.size() == 4;
    case ASN_OBJECTIDENTIFIER:
      value->oid = Arcs(any.asnValue.object);
      return value->oid.size() <= vxsnmp::kMaxOidLength;
    case ASN_NULL:
      return true;
    default:
      return false;
  }
}

// Builds the array in a local list and hands it over only when each binding has converted, so on
// false the caller's list is empty and owns nothing.
bool BindsToList(const std::vector<VarBind>& binds, SnmpVarBindList* list) {
  list->list = nullptr;
  list->len = 0;
  if (binds.empty()) return true;
  auto* items = static_cast<SnmpVarBind*>(SnmpUtilMemAlloc(static_cast<UINT>(binds.size() * sizeof(SnmpVarBind))));
  if (items == nullptr) return false;
  SnmpVarBindList built{items, 0};
  for (const VarBind& b : binds) {
    // The slot at built.len is not yet counted. If copying its name fails, the free below covers
    // just the earlier, finished bindings, and the failed name holds no memory.
    SnmpVarBind& item = items[built.len];
    item.value.asnType = ASN_NULL;
    if (!CopyArcs(b.name, &item.name)) {
      SnmpUtilVarBindListFree(&built);
      return false;
    }
    // The list owns the binding from here, whatever its value became.
    ++built.len;
    if (!ValueToAny(b.value, &item.value)) {
      SnmpUtilVarBindListFree(&built);
      return false;
    }
  }
  *list = built;
  return true;
}

bool ParseResponse(const uint8_t* data, size_t size, int32_t request_id, Message* out) {
  if (size > kMaxDatagram) return false;
  // The id check rejects a well-formed answer to an earlier request that arrives late. In that
  // case `out` has been filled although the result is false.
  return vxsnmp::DecodeResponse(data, size, out, nullptr) && out->request_id == request_id;
}

bool ParseTrap(const uint8_t* data, size_t size, TrapV1* out) {
  if (size > kMaxDatagram) return false;
  return vxsnmp::DecodeTrapV1(data, size, out, nullptr);
}

// What one open session keeps between requests. No lock guards it: two Requests at once on one
// session would share next_id and take each other's datagrams off the socket, so callers must run
// them one at a time.
struct Session {
  SOCKET socket = INVALID_SOCKET;
  sockaddr_in agent{};
  std::string community;
  // The wait for each try, not for the whole request.
  int timeout_ms = 0;
  int retries = 0;
  int32_t next_id = 0;
};

Session* OpenSession(const char* agent, const char* community, int timeout_ms, int retries) {
  if (agent == nullptr || community == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string host = agent;
  unsigned long port = 161;
  const size_t colon = host.rfind(':');
  if (colon != std::string::npos) {
    char* end = nullptr;
    port = std::strtoul(host.c_str() + colon + 1, &end, 10);
    // "agent:" leaves `end` at the first character and "agent:16x" stops at the x, so both are
    // refused, as are ports outside 1 to 65535.
    if (end == host.c_str() + colon + 1 || *end != '\0' || port == 0 || port > 65535) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // Done after the port is parsed, since strtoul and `end` point into this same string.
    host.resize(colon);
  }
  EnterCriticalSection(WinsockLock());
  const bool started = StartWinsock();
  if (started) ++g_winsock_users;
  LeaveCriticalSection(WinsockLock());
  if (!started) return nullptr;
  // Created only after Winsock has started, because CloseSession gives back one startup. From here
  // each failure path can use CloseSession to undo everything.
  auto* s = new Session;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    // Saved before CloseSession, whose own system calls can change the last error.
    const DWORD error = WSAGetLastError();
    CloseSession(s);
    SetLastError(error ? error : WSAHOST_NOT_FOUND);
    return nullptr;
  }
  std::memcpy(&s->agent, found->ai_addr, sizeof s->agent);
  freeaddrinfo(found);
  // The lookup was given no service name, so the port has to be filled in afterwards.
  s->agent.sin_port = htons(static_cast<u_short>(port));
  s->community = community;
  s->timeout_ms = timeout_ms > 0 ? timeout_ms : 1;
  // Retries are clamped to 0 to 100: -1 becomes 0 and 500 becomes 100. Request sends once more
  // than this number.
  s->retries = retries < 0 ? 0 : (retries > 100 ? 100 : retries);
  // The mask and the set low bit keep the first id positive and non-zero: a tick count of
  // 0x50001234 gives 0x10001235.
  s->next_id = static_cast<int32_t>(GetTickCount() & 0x3FFFFFFF) | 1;
  s->socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s->socket == INVALID_SOCKET) {
    const DWORD error = WSAGetLastError();
    CloseSession(s);
    SetLastError(error);
    return nullptr;
  }
  return s;
}

// Also takes the half-built sessions of OpenSession, whose socket is still INVALID_SOCKET. The
// socket is closed before WSACleanup, while Winsock is still running for it.
void CloseSession(Session* session) {
  if (session == nullptr) return;
  if (session->socket != INVALID_SOCKET) closesocket(session->socket);
  delete session;
  EnterCriticalSection(WinsockLock());
  if (g_winsock_users > 0) {
    --g_winsock_users;
    WSACleanup();
  }
  LeaveCriticalSection(WinsockLock());
}

// Sends the list as one datagram and waits for the matching answer, sending again after each
// time-out. The caller's list must come from the SNMP utility allocator, because success frees it
// and puts a new one in its place; on failure it is untouched.
bool Request(Session* s, BYTE pdu, SnmpVarBindList* list, AsnInteger* error_status, AsnInteger* error_index) {
  if (s == nullptr || list == nullptr || error_status == nullptr || error_index == nullptr) {
    SetLastError(SNMP_MGMTAPI_INVALID_SESSION);
    return false;
  }
  if (pdu != SNMP_PDU_GET && pdu != SNMP_PDU_GETNEXT && pdu != SNMP_PDU_SET) {
    SetLastError(SNMP_PDUAPI_UNRECOGNIZED_PDU);
    return false;
  }
  if (list->len > vxsnmp::kMaxBinds || (list->len && list->list == nullptr)) {
    SetLastError(SNMP_MGMTAPI_INVALID_BUFFER);
    return false;
  }
  Message m;
  m.version = vxsnmp::kVersion1;
  m.community = s->community;
  m.pdu = pdu;
  m.request_id = s->next_id;
  // Ids wrap from 0x7FFFFFFF to 1, so they never become zero or negative.
  s->next_id = s->next_id == 0x7FFFFFFF ? 1 : s->next_id + 1;
  for (UINT i = 0; i < list->len; ++i) {
    VarBind b;
    b.name = Arcs(list->list[i].name);
    // Only a SET sends the caller's values. For GET and GETNEXT they are ignored, so whatever they
    // hold cannot fail the request.
    if (pdu == SNMP_PDU_SET && !AnyToValue(list->list[i].value, &b.value)) {
      SetLastError(SNMP_MGMTAPI_INVALID_BUFFER);
      return false;
    }
    m.binds.push_back(std::move(b));
  }
  const std::vector<uint8_t> datagram = vxsnmp::EncodeMessage(m);
  if (datagram.size() > kMaxDatagram) {
    SetLastError(SNMP_MGMTAPI_INVALID_BUFFER);
    return false;
  }
  std::vector<uint8_t> buffer(kMaxDatagram);
  // Each try sends the same bytes with the same id, so a slow answer to the first try is still
  // accepted during the second. With 2 retries there are up to 3 sends.
  for (int attempt = 0; attempt <= s->retries; ++attempt) {
    sendto(s->socket, reinterpret_cast<const char*>(datagram.data()), static_cast<int>(datagram.size()), 0,
           reinterpret_cast<const sockaddr*>(&s->agent), sizeof s->agent);
    const DWORD start = GetTickCount();
    while (true) {
      // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
      // ms.
      const DWORD spent = GetTickCount() - start;
      if (spent >= static_cast<DWORD>(s->timeout_ms)) break;
      // Recomputed on each pass, so datagrams that are dropped below do not extend the wait.
      const DWORD left = static_cast<DWORD>(s->timeout_ms) - spent;
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(s->socket, &readable);
      // Splits milliseconds into seconds and microseconds: 2500 gives 2 and 500000.
      timeval wait{static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
      const int ready = select(0, &readable, nullptr, nullptr, &wait);
      if (ready < 0) {
        Sleep(10);  // an error that select keeps repeating must not spin
        continue;
      }
      if (ready == 0) break;
      sockaddr_in from{};
      int from_size = sizeof from;
      // A datagram longer than the buffer fails with WSAEMSGSIZE and is
      // dropped; an ICMP refusal fails with WSAECONNRESET: the wait goes on.
      const int got = recvfrom(s->socket, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0,
                               reinterpret_cast<sockaddr*>(&from), &from_size);
      if (got <= 0) continue;
      // The socket is not connected, so any host can send to it. Only datagrams from the agent's
      // own address and port go on to the decoder.
      if (from.sin_addr.s_addr != s->agent.sin_addr.s_addr || from.sin_port != s->agent.sin_port) continue;
      Message answer;
      if (!ParseResponse(buffer.data(), static_cast<size_t>(got), m.request_id, &answer)) continue;
      SnmpVarBindList fresh{nullptr, 0};
      if (!BindsToList(answer.binds, &fresh)) {
        SetLastError(SNMP_MEM_ALLOC_ERROR);
        return false;
      }
      // The old list is freed only once its replacement exists, so running out of memory leaves
      // the caller's bindings intact.
      SnmpUtilVarBindListFree(list);
      *list = fresh;
      *error_status = answer.error_status;
      *error_index = answer.error_index;
      return true;
    }
  }
  SetLastError(SNMP_MGMTAPI_TIMEOUT);
  return false;
}

namespace {

// The lock guards the start, the queue and changes to the event's state. The thread reads `socket`
// without it, which works because the socket is set before the thread is created and stays open
// while it runs.
struct Listener {
  CRITICAL_SECTION lock;
  bool started = false;
  SOCKET socket = INVALID_SOCKET;
  HANDLE event = nullptr;
  std::deque<TrapV1> queue;
};

Listener& TheListener() {
  static Listener* listener = [] {
    auto* l = new Listener;  // lives as long as the process: its thread does
    InitializeCriticalSection(&l->lock);
    return l;
  }();
  return *listener;
}

// Receives traps for the rest of the process and moves the ones that decode into the queue, where
// GetTrap picks them up.
DWORD WINAPI ListenerThread(void*) {
  Listener& l = TheListener();
  std::vector<uint8_t> buffer(kMaxDatagram);
  while (true) {
    sockaddr_in from{};
    int from_size = sizeof from;
    const int got = recvfrom(l.socket, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0,
                             reinterpret_cast<sockaddr*>(&from), &from_size);
    if (got <= 0) {
      const int error = WSAGetLastError();
      // With these errors the socket or Winsock itself is gone, so no later receive could succeed.
      if (error == WSAENOTSOCK || error == WSAEINTR || error == WSANOTINITIALISED) return 0;
      // An oversized datagram or a reset concerns one datagram, so receiving resumes at once.
      // Other errors may repeat, and the pause keeps the loop from using a whole processor.
      if (error != WSAEMSGSIZE && error != WSAECONNRESET) Sleep(10);
      continue;
    }
    TrapV1 trap;
    if (!ParseTrap(buffer.data(), static_cast<size_t>(got), &trap)) continue;
    EnterCriticalSection(&l.lock);
    // When the queue is full the new trap is dropped and the older ones stay.
    if (l.queue.size() < kMaxQueuedTraps) l.queue.push_back(std::move(trap));
    // Set under the lock, so that GetTrap cannot find the queue empty, let this push and set
    // happen, and then reset the event with a trap waiting.
    SetEvent(l.event);
    LeaveCriticalSection(&l.lock);
  }
}

uint16_t TrapPort() {
  char text[16] = "";
  const DWORD n = GetEnvironmentVariableA(kTrapPortVariable, text, sizeof text);
  // A value that does not fit makes the call return the size it needs, which is at least the
  // buffer's size, so overlong text also falls back to 162.
  if (n == 0 || n >= sizeof text) return 162;
  char* end = nullptr;
  const unsigned long port = std::strtoul(text, &end, 10);
  // "1162" gives 1162, while "0", "70000" and "11x" give 162.
  return (end != text && *end == '\0' && port > 0 && port <= 65535) ? static_cast<uint16_t>(port) : 162;
}

// Called by TrapListen with the listener's lock held. A failure after the socket is made closes it
// again, so a later call can bind afresh.
bool StartListener(Listener& l) {
  static const bool winsock = StartWinsock();  // held for the life of the process
  if (!winsock) return false;
  l.socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (l.socket == INVALID_SOCKET) return false;
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_ANY);
  at.sin_port = htons(TrapPort());
  BOOL exclusive = TRUE;
  // Has to be set before bind to take effect; it stops another socket from binding the same port
  // alongside this one.
  setsockopt(l.socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  if (bind(l.socket, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
    closesocket(l.socket);
    l.socket = INVALID_SOCKET;
    return false;
  }
  // The event outlives a failed start and is reused by the next one.
  if (l.event == nullptr) l.event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Created suspended so that the module is pinned before any of the thread's code runs.
  HANDLE thread = l.event ? CreateThread(nullptr, 0, ListenerThread, nullptr, CREATE_SUSPENDED, nullptr) : nullptr;
  if (thread == nullptr) {
    closesocket(l.socket);
    l.socket = INVALID_SOCKET;
    return false;
  }
  // The thread runs until the process ends: the library stays loaded under it.
  HMODULE self = nullptr;
  // Finds this module from the address of one of its functions. The pin keeps it loaded until the
  // process ends, however often FreeLibrary is called.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCSTR>(&ListenerThread), &self);
  ResumeThread(thread);
  // Closing the handle does not stop the thread; nothing here waits for it.
  CloseHandle(thread);
  return true;
}

}  // namespace

bool TrapListen(HANDLE* event) {
  if (event == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  Listener& l = TheListener();
  EnterCriticalSection(&l.lock);
  // A start that failed (the port taken) is tried again by the next call.
  if (!l.started) l.started = StartListener(l);
  // Each caller gets a duplicate, so closing it leaves the listener's handle and those of other
  // callers working.
  bool ok = l.started && DuplicateHandle(GetCurrentProcess(), l.event, GetCurrentProcess(), event, 0, FALSE,
                                         DUPLICATE_SAME_ACCESS);
  LeaveCriticalSection(&l.lock);
  if (!ok) SetLastError(SNMP_MGMTAPI_TRAP_ERRORS);
  return ok;
}

bool GetTrap(AsnObjectIdentifier* enterprise, AsnNetworkAddress* address, AsnInteger* generic, AsnInteger* specific,
             AsnTimeticks* time_stamp, SnmpVarBindList* binds) {
  if (!enterprise || !address || !generic || !specific || !time_stamp || !binds) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  Listener& l = TheListener();
  EnterCriticalSection(&l.lock);
  if (l.queue.empty()) {
    // Only a call that finds the queue empty resets the event. Taking the last trap leaves it set,
    // so after a wake-up a caller should call until this returns false.
    if (l.event) ResetEvent(l.event);
    LeaveCriticalSection(&l.lock);
    SetLastError(SNMP_MGMTAPI_NOTRAPS);
    return false;
  }
  // Moved out under the lock and converted after it is released, so the allocations below do not
  // hold up the receiving thread.
  TrapV1 trap = std::move(l.queue.front());
  l.queue.pop_front();
  LeaveCriticalSection(&l.lock);
  // The results are built in locals, so the caller's outputs are written only when all three
  // conversions have worked.
  AsnObjectIdentifier oid{0, nullptr};
  AsnOctetString from{nullptr, 0, FALSE};
  SnmpVarBindList list{nullptr, 0};
  if (!CopyArcs(trap.enterprise, &oid) ||
      !CopyBytes(std::string(reinterpret_cast<const char*>(trap.agent_address), 4), &from) ||
      !BindsToList(trap.binds, &list)) {
    // A step that failed or never ran left its local empty. The binding list is built last and
    // cleans up after itself, so it needs no freeing here.
    SnmpUtilOidFree(&oid);
    if (from.dynamic) SnmpUtilMemFree(from.stream);
    SetLastError(SNMP_MEM_ALLOC_ERROR);
    return false;
  }
  *enterprise = oid;
  *address = from;
  *generic = trap.generic;
  *specific = trap.specific;
  *time_stamp = trap.time_stamp;
  *binds = list;
  return true;
}

}  // namespace vxmgr
