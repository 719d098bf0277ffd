// VXAgent.dll: the SNMP extension agent that the SNMP service loads for the
// product's object identifier. It forwards GET, GET-NEXT and SET to the
// program's SNMP bridge through the shared block, and hands the program's
// traps to the service.
//
// The program makes the named objects (with its own access rules); the
// agent only opens them, again and again until the program runs. Every wait
// on the program is bounded: a stuck program costs a request a few seconds
// and a genErr, never the service.
#include <windows.h>
#include <snmp.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "oid_text.h"
#include "snmp_api.h"
#include "vx_snmp_block.h"

namespace {

using vxsnmp::SnmpObject;
using vxsnmp::SnmpSharedBlock;

// The program answers in microseconds; only a program busy elsewhere (a
// server restart) takes longer.
constexpr DWORD kMutexWaitMs = 2000;
constexpr DWORD kAnswerWaitMs = 2000;
// How often the agent looks for a program that is not running yet: well
// within the second that the program waits for a trap's answer.
constexpr DWORD kOpenRetryMs = 200;
// Traps waiting for the service; beyond it the program hears no answer.
constexpr size_t kMaxQueuedTraps = 64;
// The variable under the product identifier that carries a trap's text.
constexpr uint32_t kTrapTextOid[] = {1, 0};

HMODULE g_module = nullptr;

class Lock {
 public:
  explicit Lock(CRITICAL_SECTION* cs) : cs_(cs) { EnterCriticalSection(cs_); }
  ~Lock() { LeaveCriticalSection(cs_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  CRITICAL_SECTION* cs_;
};

enum class Exchange { kAnswered, kNoProgram, kNoAnswer };

class Agent {
 public:
  Agent() { InitializeCriticalSection(&lock_); }
  ~Agent() {
    Close();
    DeleteCriticalSection(&lock_);
  }
  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;

  bool Init(DWORD uptime_reference, HANDLE* trap_event, AsnObjectIdentifier* region);
  void Close();
  AsnInteger32 Query(BYTE pdu, SnmpVarBind* bind);
  BOOL NextTrap(AsnObjectIdentifier* enterprise, AsnInteger32* generic, AsnInteger32* specific, AsnTimeticks* stamp,
                SnmpVarBindList* binds);

 private:
  static DWORD WINAPI WatchTraps(void* self);
  void Watch();
  bool Open();
  Exchange Ask(SnmpSharedBlock* io);
  bool SetValue(AsnAny* value, const SnmpSharedBlock& answer);
  AsnObjectIdentifier* NewOid(const std::vector<uint32_t>& parts, AsnObjectIdentifier* out);

  CRITICAL_SECTION lock_;
  std::vector<uint32_t> oid_;
  std::string oid_text_;
  unsigned instance_ = 0;
  std::vector<UINT> region_ids_;
  DWORD uptime_reference_ = 0;
  HANDLE service_trap_event_ = nullptr, stop_ = nullptr, watcher_ = nullptr;
  HANDLE mutex_ = nullptr, get_request_ = nullptr, get_response_ = nullptr;
  HANDLE trap_request_ = nullptr, trap_response_ = nullptr, mapping_ = nullptr;
  SnmpSharedBlock* block_ = nullptr;
  std::deque<std::string> traps_;
};

Agent* g_agent = nullptr;

std::string ReadProductOid() {
  char path[MAX_PATH] = "";
  DWORD n = GetModuleFileNameA(g_module, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  char* slash = std::strrchr(path, '\\');
  if (!slash) return {};
  std::string ini(path, static_cast<size_t>(slash - path));
  ini += "\\VEXLANE.INI";
  char oid[vxsnmp::kMaxOidText + 2] = "";
  GetPrivateProfileStringA("Defaults", "SNMP_Root", "", oid, sizeof oid, ini.c_str());
  return oid;
}

void CopyText(char* field, size_t size, const std::string& text) {
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

bool Agent::Init(DWORD uptime_reference, HANDLE* trap_event, AsnObjectIdentifier* region) {
  if (!vxsnmp::SystemSnmpApi()) return false;
  oid_text_ = ReadProductOid();
  if (oid_text_.empty() || !vxsnmp::ParseOidText(oid_text_, &oid_) || oid_.size() < 2) return false;
  instance_ = vxsnmp::SnmpInstance(oid_text_.c_str());
  region_ids_.assign(oid_.begin(), oid_.end());
  uptime_reference_ = uptime_reference;
  service_trap_event_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!service_trap_event_ || !stop_) return false;
  watcher_ = CreateThread(nullptr, 0, WatchTraps, this, 0, nullptr);
  if (!watcher_) return false;
  // The program gives a trap a second: on a busy machine the watcher must
  // not wait behind other work for its turn.
  SetThreadPriority(watcher_, THREAD_PRIORITY_ABOVE_NORMAL);
  *trap_event = service_trap_event_;
  region->idLength = static_cast<UINT>(region_ids_.size());
  region->ids = region_ids_.data();
  return true;
}

void Agent::Close() {
  if (watcher_) {
    SetEvent(stop_);
    WaitForSingleObject(watcher_, INFINITE);
    CloseHandle(watcher_);
    watcher_ = nullptr;
  }
  Lock guard(&lock_);
  if (block_) UnmapViewOfFile(block_);
  block_ = nullptr;
  for (HANDLE* h : {&mutex_, &get_request_, &get_response_, &trap_request_, &trap_response_, &mapping_, &stop_,
                    &service_trap_event_}) {
    if (*h) CloseHandle(*h);
    *h = nullptr;
  }
}

// Opens the program's objects once they exist; all or none.
bool Agent::Open() {
  Lock guard(&lock_);
  if (block_) return true;
  char name[64];
  auto event = [&](SnmpObject which) {
    return OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE,
                      vxsnmp::SnmpObjectName(which, instance_, name, sizeof name));
  };
  HANDLE mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE,
                            vxsnmp::SnmpObjectName(SnmpObject::kMutex, instance_, name, sizeof name));
  HANDLE handles[] = {mutex,
                      event(SnmpObject::kGetRequest),
                      event(SnmpObject::kGetResponse),
                      event(SnmpObject::kTrapRequest),
                      event(SnmpObject::kTrapResponse),
                      OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE,
                                       vxsnmp::SnmpObjectName(SnmpObject::kMemory, instance_, name, sizeof name))};
  void* view =
      handles[5] ? MapViewOfFile(handles[5], FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(SnmpSharedBlock)) : nullptr;
  bool all = view != nullptr;
  for (HANDLE h : handles) all = all && h;
  if (!all) {
    if (view) UnmapViewOfFile(view);
    for (HANDLE h : handles) {
      if (h) CloseHandle(h);
    }
    return false;
  }
  mutex_ = handles[0];
  get_request_ = handles[1];
  get_response_ = handles[2];
  trap_request_ = handles[3];
  trap_response_ = handles[4];
  mapping_ = handles[5];
  block_ = static_cast<SnmpSharedBlock*>(view);
  return true;
}

Exchange Agent::Ask(SnmpSharedBlock* io) {
  if (!Open()) return Exchange::kNoProgram;
  const DWORD taken = WaitForSingleObject(mutex_, kMutexWaitMs);
  if (taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED) return Exchange::kNoAnswer;
  // A late answer to an earlier request must not pass for this one's.
  ResetEvent(get_response_);
  std::memcpy(block_, io, sizeof *io);
  SetEvent(get_request_);
  const bool answered = WaitForSingleObject(get_response_, kAnswerWaitMs) == WAIT_OBJECT_0;
  if (answered) std::memcpy(io, block_, sizeof *io);
  ReleaseMutex(mutex_);
  io->object[sizeof io->object - 1] = '\0';
  io->value[sizeof io->value - 1] = '\0';
  return answered ? Exchange::kAnswered : Exchange::kNoAnswer;
}

AsnObjectIdentifier* Agent::NewOid(const std::vector<uint32_t>& parts, AsnObjectIdentifier* out) {
  const auto& api = vxsnmp::SystemSnmpApi();
  auto* ids = static_cast<UINT*>(api.mem_alloc(static_cast<UINT>(parts.size() * sizeof(UINT))));
  if (!ids) return nullptr;
  for (size_t i = 0; i < parts.size(); ++i) ids[i] = parts[i];
  out->ids = ids;
  out->idLength = static_cast<UINT>(parts.size());
  return out;
}

void FreeValue(AsnAny* value) {
  const auto& api = vxsnmp::SystemSnmpApi();
  if ((value->asnType == ASN_OCTETSTRING || value->asnType == ASN_OPAQUE || value->asnType == ASN_IPADDRESS) &&
      value->asnValue.string.dynamic && value->asnValue.string.stream) {
    api.mem_free(value->asnValue.string.stream);
  } else if (value->asnType == ASN_OBJECTIDENTIFIER && value->asnValue.object.ids) {
    api.mem_free(value->asnValue.object.ids);
  }
  std::memset(value, 0, sizeof *value);
  value->asnType = ASN_NULL;
}

bool Agent::SetValue(AsnAny* value, const SnmpSharedBlock& answer) {
  FreeValue(value);
  if (answer.type == vxsnmp::kTypeInteger) {
    value->asnType = ASN_INTEGER;
    value->asnValue.number = static_cast<AsnInteger32>(std::strtol(answer.value, nullptr, 10));
    return true;
  }
  const size_t n = strnlen(answer.value, sizeof answer.value);
  auto* stream = static_cast<BYTE*>(vxsnmp::SystemSnmpApi().mem_alloc(static_cast<UINT>(n ? n : 1)));
  if (!stream) return false;
  std::memcpy(stream, answer.value, n);
  value->asnType = ASN_OCTETSTRING;
  value->asnValue.string.stream = stream;
  value->asnValue.string.length = static_cast<UINT>(n);
  value->asnValue.string.dynamic = TRUE;
  return true;
}

// The value a SET carries, as the bridge's text; false for a type that the
// bridge has no text for.
bool SetText(const AsnAny& value, char* text, size_t size) {
  if (value.asnType == ASN_INTEGER) {
    CopyText(text, size, std::to_string(value.asnValue.number));
    return true;
  }
  if (value.asnType == ASN_OCTETSTRING) {
    std::string s(reinterpret_cast<const char*>(value.asnValue.string.stream), value.asnValue.string.length);
    CopyText(text, size, s.substr(0, s.find('\0')));
    return true;
  }
  return false;
}

AsnInteger32 Agent::Query(BYTE pdu, SnmpVarBind* bind) {
  const uint32_t* name = bind->name.ids;
  const size_t length = bind->name.idLength;
  if (length && !name) return SNMP_ERRORSTATUS_GENERR;
  const bool inside = vxsnmp::OidStartsWith(name, length, oid_.data(), oid_.size());
  SnmpSharedBlock io = {};
  io.instance = instance_;
  if (pdu == SNMP_PDU_GETNEXT) {
    io.request = vxsnmp::kRequestGetNext;
    if (!inside) {
      // Before the product's subtree: its first variable; after it: none.
      if (vxsnmp::CompareOids(name, length, oid_.data(), oid_.size()) > 0) return SNMP_ERRORSTATUS_NOSUCHNAME;
    }
  } else if (pdu == SNMP_PDU_GET || pdu == SNMP_PDU_SET) {
    if (!inside) return SNMP_ERRORSTATUS_NOSUCHNAME;
    io.request = pdu == SNMP_PDU_SET ? vxsnmp::kRequestSet : vxsnmp::kRequestGet;
  } else {
    return SNMP_ERRORSTATUS_GENERR;
  }
  const std::string relative = inside ? vxsnmp::OidText(name + oid_.size(), length - oid_.size()) : std::string();
  if (relative.size() >= sizeof io.object) return SNMP_ERRORSTATUS_NOSUCHNAME;
  CopyText(io.object, sizeof io.object, relative);
  if (io.request == vxsnmp::kRequestSet && !SetText(bind->value, io.value, sizeof io.value))
    return SNMP_ERRORSTATUS_BADVALUE;

  switch (Ask(&io)) {
    case Exchange::kNoProgram:
      return SNMP_ERRORSTATUS_NOSUCHNAME;
    case Exchange::kNoAnswer:
      return SNMP_ERRORSTATUS_GENERR;
    case Exchange::kAnswered:
      break;
  }
  // A program that answered an earlier, abandoned request late may have
  // left that answer: a GET or SET answer names the variable it was for.
  if (io.request != vxsnmp::kRequestGetNext && relative != io.object) return SNMP_ERRORSTATUS_GENERR;
  if (io.status != vxsnmp::kStatusOk) return static_cast<AsnInteger32>(io.status);
  if (io.request == vxsnmp::kRequestSet) return SNMP_ERRORSTATUS_NOERROR;
  std::vector<uint32_t> full = oid_;
  if (io.request == vxsnmp::kRequestGetNext) {
    std::vector<uint32_t> tail;
    if (!vxsnmp::ParseOidText(io.object, &tail) || oid_.size() + tail.size() > vxsnmp::kMaxOidParts)
      return SNMP_ERRORSTATUS_GENERR;
    full.insert(full.end(), tail.begin(), tail.end());
    // The program orders its names as text ("10.0" before "2.0"); a walk
    // must only go forward, so an answer behind the asked name ends it.
    if (vxsnmp::CompareOids(full.data(), full.size(), name, length) <= 0) return SNMP_ERRORSTATUS_NOSUCHNAME;
    AsnObjectIdentifier next = {};
    if (!NewOid(full, &next)) return SNMP_ERRORSTATUS_GENERR;
    if (bind->name.ids) vxsnmp::SystemSnmpApi().mem_free(bind->name.ids);
    bind->name = next;
  }
  return SetValue(&bind->value, io) ? SNMP_ERRORSTATUS_NOERROR : SNMP_ERRORSTATUS_GENERR;
}

DWORD WINAPI Agent::WatchTraps(void* self) {
  static_cast<Agent*>(self)->Watch();
  return 0;
}

void Agent::Watch() {
  for (;;) {
    if (!Open()) {
      if (WaitForSingleObject(stop_, kOpenRetryMs) == WAIT_OBJECT_0) return;
      continue;
    }
    const HANDLE waits[] = {stop_, trap_request_};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return;
    // The program holds the mutex until it has our answer: the block is
    // its trap.
    SnmpSharedBlock trap;
    std::memcpy(&trap, block_, sizeof trap);
    trap.value[sizeof trap.value - 1] = '\0';
    if (trap.instance != instance_ || trap.request != vxsnmp::kRequestTrap) continue;
    bool queued = false;
    {
      Lock guard(&lock_);
      if (traps_.size() < kMaxQueuedTraps) {
        traps_.emplace_back(trap.value);
        queued = true;
      }
    }
    if (queued) {
      SetEvent(trap_response_);
      SetEvent(service_trap_event_);
    }
  }
}

BOOL Agent::NextTrap(AsnObjectIdentifier* enterprise, AsnInteger32* generic, AsnInteger32* specific,
                     AsnTimeticks* stamp, SnmpVarBindList* binds) {
  std::string text;
  {
    Lock guard(&lock_);
    if (traps_.empty()) return FALSE;
    text = traps_.front();
    traps_.pop_front();
  }
  const auto& api = vxsnmp::SystemSnmpApi();
  // The service does not free the enterprise: it points at our own copy.
  enterprise->idLength = static_cast<UINT>(region_ids_.size());
  enterprise->ids = region_ids_.data();
  *generic = SNMP_GENERICTRAP_ENTERSPECIFIC;
  char* end = nullptr;
  const long number = std::strtol(text.c_str(), &end, 10);
  *specific = end != text.c_str() ? static_cast<AsnInteger32>(number) : 100;
  *stamp = (GetTickCount() - uptime_reference_) / 10;
  binds->list = nullptr;
  binds->len = 0;
  auto* bind = static_cast<SnmpVarBind*>(api.mem_alloc(sizeof(SnmpVarBind)));
  if (!bind) return TRUE;
  std::vector<uint32_t> name = oid_;
  name.insert(name.end(), std::begin(kTrapTextOid), std::end(kTrapTextOid));
  SnmpSharedBlock value = {};
  value.type = vxsnmp::kTypeOctetString;
  CopyText(value.value, sizeof value.value, text);
  if (!NewOid(name, &bind->name) || !SetValue(&bind->value, value)) {
    if (bind->name.ids) api.mem_free(bind->name.ids);
    api.mem_free(bind);
    return TRUE;
  }
  binds->list = bind;
  binds->len = 1;
  return TRUE;
}

}  // namespace

BOOL APIENTRY DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" BOOL WINAPI SnmpExtensionInit(DWORD uptime_reference, HANDLE* trap_event, AsnObjectIdentifier* region) {
  if (!trap_event || !region) return FALSE;
  if (g_agent) return FALSE;
  try {
    auto* agent = new (std::nothrow) Agent;
    if (!agent) return FALSE;
    if (!agent->Init(uptime_reference, trap_event, region)) {
      delete agent;
      return FALSE;
    }
    g_agent = agent;
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

extern "C" BOOL WINAPI SnmpExtensionQuery(BYTE pdu, SnmpVarBindList* binds, AsnInteger32* status, AsnInteger32* index) {
  if (!g_agent || !binds || !status || !index || (binds->len && !binds->list)) return FALSE;
  *status = SNMP_ERRORSTATUS_NOERROR;
  *index = 0;
  for (UINT i = 0; i < binds->len; ++i) {
    AsnInteger32 result = SNMP_ERRORSTATUS_GENERR;
    try {
      result = g_agent->Query(pdu, &binds->list[i]);
    } catch (...) {
    }
    if (result != SNMP_ERRORSTATUS_NOERROR) {
      *status = result;
      *index = static_cast<AsnInteger32>(i + 1);
      break;
    }
  }
  return TRUE;
}

extern "C" BOOL WINAPI SnmpExtensionTrap(AsnObjectIdentifier* enterprise, AsnInteger32* generic, AsnInteger32* specific,
                                         AsnTimeticks* stamp, SnmpVarBindList* binds) {
  if (!g_agent || !enterprise || !generic || !specific || !stamp || !binds) return FALSE;
  try {
    return g_agent->NextTrap(enterprise, generic, specific, stamp, binds);
  } catch (...) {
    return FALSE;
  }
}

extern "C" VOID WINAPI SnmpExtensionClose() {
  delete g_agent;
  g_agent = nullptr;
}
