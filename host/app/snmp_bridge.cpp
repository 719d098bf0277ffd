// The SNMP bridge (snmp_bridge.h): the named objects, the answering thread,
// the four variables and the trap exchange.
#include "snmp_bridge.h"

#include <sddl.h>
#include <windows.h>

#include <cstring>
#include <mutex>

#include "general_options.h"
#include "host_state.h"
#include "remote_server.h"
#include "vx_base_settings.h"
#include "vx_windows_version.h"

namespace vxh::snmp {

using vxsnmp::SnmpObject;
using vxsnmp::SnmpSharedBlock;

namespace {

// How long a trap waits for the agent to let go of the mutex: longer than
// the agent holds it for one request, short enough not to stall the panel.
constexpr DWORD kTrapMutexWaitMs = 3000;
// The agent answers a trap within this time or the trap is lost.
constexpr DWORD kTrapAnswerWaitMs = 1000;

void copy_field(char* field, size_t size, const std::string& text) {
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

bool begins_no_case(const char* text, const char* word) {
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, text, static_cast<int>(strnlen(text, std::strlen(word))),
                        word, static_cast<int>(std::strlen(word))) == CSTR_EQUAL;
}

// "1" or "2" and nothing else: a SET's value text.
int web_switch(const char* value) {
  if (std::strcmp(value, "1") == 0) return 1;
  if (std::strcmp(value, "2") == 0) return 2;
  return 0;
}

std::string variable_value(int index, const BridgeHooks& hooks, uint32_t* type) {
  switch (index) {
    case 0:
      *type = vxsnmp::kTypeOctetString;
      return "2";
    case 1:
      *type = vxsnmp::kTypeOctetString;
      return hooks.panel_title ? hooks.panel_title() : std::string();
    case 2: {
      *type = vxsnmp::kTypeInteger;
      std::string enable = hooks.read_default ? hooks.read_default("WebEnable") : std::string();
      return !enable.empty() && (enable[0] == 't' || enable[0] == 'T') ? "2" : "1";
    }
    default: {
      *type = vxsnmp::kTypeInteger;
      std::string address = hooks.read_default ? hooks.read_default("WebAddress") : std::string();
      size_t colon = address.find(':');
      if (colon == std::string::npos) return "99";
      return std::to_string(std::atoi(address.c_str() + colon + 1));
    }
  }
}

// Only the program's own account, SYSTEM and the administrators may open
// the bridge's objects.
class BridgeSecurity {
 public:
  BridgeSecurity() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    union {
      TOKEN_USER user;
      BYTE bytes[256];
    } info;
    DWORD size = 0;
    char* sid = nullptr;
    if (GetTokenInformation(token, TokenUser, &info, sizeof info, &size) &&
        ConvertSidToStringSidA(info.user.User.Sid, &sid)) {
      std::string sddl = std::string("D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;") + sid + ")";
      LocalFree(sid);
      if (ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor_, nullptr)) {
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = descriptor_;
        attributes_.bInheritHandle = FALSE;
      }
    }
    CloseHandle(token);
  }
  ~BridgeSecurity() {
    if (descriptor_) LocalFree(descriptor_);
  }
  BridgeSecurity(const BridgeSecurity&) = delete;
  BridgeSecurity& operator=(const BridgeSecurity&) = delete;
  // Null when the descriptor could not be made: the objects are then not
  // made at all.
  SECURITY_ATTRIBUTES* get() { return descriptor_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_ = {};
};

void close_handle(HANDLE& h) {
  if (h) CloseHandle(h);
  h = nullptr;
}

}  // namespace

std::string TrapValue(const char* message) {
  if (!message) message = "";
  if (begins_no_case(message, "Vexlanes")) {
    if (std::strstr(message, "Up")) return "102";
    if (std::strstr(message, "Down")) return "103";
    if (std::strstr(message, "Enabled")) return "104";
    if (std::strstr(message, "Disabled")) return "105";
  } else if (begins_no_case(message, "Alert")) {
    return std::string("106 ") + message;
  }
  return "100 Unknown Vexlanes Trap";
}

void AnswerSnmpRequest(SnmpSharedBlock* block, const BridgeHooks& hooks, bool* restart) {
  static const char* const kNames[] = {"2.0", "3.0", "4.0", "5.0"};
  block->object[sizeof block->object - 1] = '\0';
  block->value[sizeof block->value - 1] = '\0';
  for (int i = 0; i < 4; ++i) {
    const int order = std::strcmp(block->object, kNames[i]);
    const bool get = block->request == vxsnmp::kRequestGet && order == 0;
    const bool next = block->request == vxsnmp::kRequestGetNext && order < 0;
    if (get || next) {
      copy_field(block->object, sizeof block->object, kNames[i]);
      copy_field(block->value, sizeof block->value, variable_value(i, hooks, &block->type));
      block->status = vxsnmp::kStatusOk;
      return;
    }
    if (block->request == vxsnmp::kRequestSet && order == 0) {
      if (i != 2) break;  // only the web server's switch is writable
      const int to = web_switch(block->value);
      // Any other value is refused, not taken and ignored.
      if (!to || !hooks.is_nt || !hooks.is_nt()) {
        block->status = vxsnmp::kStatusBadValue;
        return;
      }
      const bool written = hooks.write_default && hooks.write_default("WebEnable", to == 2 ? "TRUE" : "FALSE");
      block->status = written ? vxsnmp::kStatusOk : 5u;  // genErr: the setting did not change
      if (written && restart) *restart = true;
      return;
    }
  }
  block->status = vxsnmp::kStatusNoSuchName;
}

BridgeHooks ProgramBridgeHooks() {
  BridgeHooks hooks;
  // Read without a message to the GUI thread, which may be busy.
  hooks.panel_title = [] {
    HWND panel = host().panel;
    if (!panel || !IsWindow(panel)) return std::string();
    WCHAR wide[1024] = {};
    int n = InternalGetWindowText(panel, wide, 1024);
    char text[1024 * 2] = {};
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, wide, n, text, sizeof text - 1, nullptr, nullptr);
    return std::string(text, strnlen(text, 1023));
  };
  hooks.read_default = [](const char* key) {
    char value[260] = {};
    GetPrivateProfileStringA("Defaults", key, "", value, sizeof value, GetIniFilePath().c_str());
    return std::string(value);
  };
  hooks.write_default = [](const char* key, const char* value) {
    return WritePrivateProfileStringA("Defaults", key, value, GetIniFilePath().c_str()) != FALSE;
  };
  hooks.restart_server = [] { remote::StartRemoteServer(); };
  hooks.is_nt = [] { return IsWindowsNtPlatform(); };
  return hooks;
}

SnmpBridge::~SnmpBridge() { Stop(); }

bool SnmpBridge::Start(const std::string& oid, BridgeHooks hooks) {
  if (thread_) return true;
  if (oid.empty()) return false;
  oid_ = oid.substr(0, vxsnmp::kMaxOidText);
  instance_ = vxsnmp::SnmpInstance(oid_.c_str());
  hooks_ = std::move(hooks);
  BridgeSecurity security;
  SECURITY_ATTRIBUTES* sa = security.get();
  if (!sa) return false;
  char name[64];
  auto event = [&](SnmpObject which) {
    return CreateEventA(sa, FALSE, FALSE, vxsnmp::SnmpObjectName(which, instance_, name, sizeof name));
  };
  mutex_ = CreateMutexA(sa, FALSE, vxsnmp::SnmpObjectName(SnmpObject::kMutex, instance_, name, sizeof name));
  get_request_ = event(SnmpObject::kGetRequest);
  get_response_ = event(SnmpObject::kGetResponse);
  trap_request_ = event(SnmpObject::kTrapRequest);
  trap_response_ = event(SnmpObject::kTrapResponse);
  mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, sa, PAGE_READWRITE, 0, sizeof(SnmpSharedBlock),
                                vxsnmp::SnmpObjectName(SnmpObject::kMemory, instance_, name, sizeof name));
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  if (mapping_) block_ = static_cast<SnmpSharedBlock*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!mutex_ || !get_request_ || !get_response_ || !trap_request_ || !trap_response_ || !block_ || !stop_) {
    Stop();
    return false;
  }
  if (!existed) std::memset(block_, 0, sizeof *block_);
  thread_ = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
  if (!thread_) {
    Stop();
    return false;
  }
  return true;
}

DWORD WINAPI SnmpBridge::ThreadProc(void* self) {
  OutputDebugStringA("Vexlanes: SNMP Thread Started\r\n");
  static_cast<SnmpBridge*>(self)->Serve();
  return 0;
}

void SnmpBridge::Serve() {
  const HANDLE waits[] = {get_request_, stop_};
  for (;;) {
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) return;
    bool restart = false;
    const uint32_t request = block_->request;
    if (block_->instance == instance_ && request >= vxsnmp::kRequestGet && request <= vxsnmp::kRequestSet) {
      AnswerSnmpRequest(block_, hooks_, &restart);
    }
    SetEvent(get_response_);
    // The agent holds the mutex until it has read the answer; the server's
    // stop sends a trap, which needs the mutex: restart only afterwards.
    if (restart && hooks_.restart_server) hooks_.restart_server();
  }
}

int SnmpBridge::ExchangeTrap(const char* message) {
  if (!block_ || !mutex_) return -1;
  SnmpSharedBlock trap = {};
  trap.instance = instance_;
  trap.request = vxsnmp::kRequestTrap;
  copy_field(trap.object, sizeof trap.object, oid_);
  copy_field(trap.value, sizeof trap.value, TrapValue(message));
  const DWORD taken = WaitForSingleObject(mutex_, kTrapMutexWaitMs);
  if (taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED) return -1;
  std::memcpy(block_, &trap, sizeof trap);
  // An answer that came after an earlier trap's wait ended must not pass
  // for this one's: this trap would be taken as delivered and then lost.
  ResetEvent(trap_response_);
  SetEvent(trap_request_);
  const bool answered = WaitForSingleObject(trap_response_, kTrapAnswerWaitMs) == WAIT_OBJECT_0;
  ResetEvent(trap_request_);
  ReleaseMutex(mutex_);
  return answered ? 0 : -1;
}

void SnmpBridge::Stop() {
  if (thread_) {
    SetEvent(stop_);
    WaitForSingleObject(thread_, INFINITE);
    close_handle(thread_);
  }
  if (block_) UnmapViewOfFile(block_);
  block_ = nullptr;
  for (HANDLE* h : {&mutex_, &get_request_, &get_response_, &trap_request_, &trap_response_, &mapping_, &stop_})
    close_handle(*h);
}

int SendSnmpTrap(const char* message) {
  if (!(ReadOptionsMask() & kPageSnmp)) return 0;
  const std::string oid(host().product.snmp_oid, strnlen(host().product.snmp_oid, sizeof host().product.snmp_oid));
  if (oid.empty()) return 0;
  static std::mutex start_lock;
  static SnmpBridge* bridge = new SnmpBridge;  // lives to the process end, as its thread does
  {
    std::lock_guard<std::mutex> guard(start_lock);
    if (!bridge->Running() && !bridge->Start(oid, ProgramBridgeHooks())) return -1;
  }
  return bridge->ExchangeTrap(message);
}

}  // namespace vxh::snmp
