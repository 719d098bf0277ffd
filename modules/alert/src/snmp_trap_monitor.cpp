// The SNMP Trap monitor (snmp_trap_monitor.h).
#include "snmp_trap_monitor.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "alert_dispatch.h"
#include "event_recovery.h"
#include "monitor_engine.h"

namespace vxalrt {
namespace {

std::string Format(const char* format, ...) {
  // Results are cut to 511 characters. The callers format just numbers with it and join longer
  // texts with +, which has no such limit.
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// The identifier's name text from the library, or its sub-identifiers each
// as ".%u".
std::string OidName(AsnObjectIdentifier* oid) {
  const SnmpBinding& api = Snmp();
  LPSTR name = nullptr;
  if (SnmpApiLoaded() && api.SnmpMgrOidToStr(oid, &name) && name != nullptr) {
    std::string text = name;
    // The library allocated the name, so it goes back through the library's own free, after the
    // copy is made.
    api.SnmpUtilMemFree(name);
    return text;
  }
  std::string text;
  for (UINT i = 0; oid->ids != nullptr && i < oid->idLength; ++i) text += Format(".%u", oid->ids[i]);
  return text;
}

std::string Dotted(const AsnOctetString& address) {
  if (address.stream == nullptr || address.length < 4) return {};
  return Format("%u.%u.%u.%u", address.stream[0], address.stream[1], address.stream[2], address.stream[3]);
}

const char* TrapTypeText(AsnInteger generic) {
  switch (generic) {
    case 0:
      return "Trap Type:\tSMTP Service Started\r\n";
    case 1:
      return "Trap Type:\tSMTP Service Restarted\r\n";
    case 2:
      return "Trap Type:\tA Link went Down\r\n";
    case 3:
      return "Trap Type:\tA Link came Up\r\n";
    case 4:
      return "Trap Type:\tSNMP Message Failed Authentication\r\n";
    case 5:
      return "Trap Type:\tConnection to peer EGP node lost\r\n";
    case 6:
      return "Trap Type:\tEnterprise Specific\r\n";
    default:
      return "Trap Type:\tUnknown\r\n";
  }
}

// Each result ends with its own line break, so FormatTrapText adds none after a value.
std::string ValueText(AsnAny& value) {
  switch (value.asnType) {
    case ASN_INTEGER:
      return Format("%d\r\n", static_cast<int>(value.asnValue.number));
    case ASN_OCTETSTRING: {
      const AsnOctetString& s = value.asnValue.string;
      std::string text;
      if (s.stream != nullptr) text.assign(reinterpret_cast<const char*>(s.stream), s.length);
      // A zero byte would end the alert's message there and drop the rest.
      for (char& c : text)
        if (c == '\0') c = ' ';
      return text + "\r\n";
    }
    case ASN_OBJECTIDENTIFIER:
      return OidName(&value.asnValue.object) + "\r\n";
    case ASN_IPADDRESS:
      return Dotted(value.asnValue.address) + "\r\n";
    case ASN_COUNTER32:
    case ASN_GAUGE32:
    case ASN_TIMETICKS:
      return Format("%u\r\n", static_cast<unsigned>(value.asnValue.unsigned32));
    case ASN_SEQUENCE:
      return "Sequence: Unable to print contents.\r\n";
    case ASN_OPAQUE:
      return "Opaque: Unable to print contents.\r\n";
    default:
      return "Unknown ASN Type: Unable to print contents.\r\n";
  }
}

std::string Cut(const std::string& text, size_t most) { return text.size() > most ? text.substr(0, most) : text; }

// Looks at the first slot alone; a profile without a recovery set has no action.
bool HasFirstRecoveryAction(const MonitorConfig& config) {
  return config.Recovery && config.Recovery->slots[0].kind != RECOVER_NO_ACTION;
}

}  // namespace

bool TrapTypeMatches(const TrapRecord& trap, const StringList& types) {
  // A trap of generic type 3 is looked up as "3"; generic type 6 also carries its specific number,
  // so specific 12 gives "6:12".
  const std::string mine = trap.generic == 6 ? Format("%d:%d", 6, static_cast<int>(trap.specific))
                                             : Format("%d", static_cast<int>(trap.generic));
  // The comparison skips the first character of an entry, whatever it is, and needs the whole rest
  // to be equal. Empty entries are passed over first, because compare throws when its start lies
  // beyond the end of the string.
  for (const std::string& entry : types)
    if (!entry.empty() && entry.compare(1, std::string::npos, mine) == 0) return true;
  return false;
}

bool TrapSourceMatches(const TrapRecord& trap, const StringList& addresses) {
  const std::string from = Dotted(trap.address);
  // Without this an unreadable address would equal an empty entry in the list.
  if (from.empty()) return false;
  for (const std::string& entry : addresses)
    if (entry == from) return true;
  return false;
}

// A filter that is off lets everything through, and with both on a trap must pass both. A filter
// that is on with an empty list refuses every trap.
bool TrapAccepted(const MonitorConfig& config, const TrapRecord& trap) {
  if (config.EnableSNMPTrapOIDFilter && !TrapTypeMatches(trap, config.TrapTypes)) return false;
  if (config.EnableSNMPTrapIPFilter && !TrapSourceMatches(trap, config.TrapAddresses)) return false;
  return true;
}

std::string FormatTrapText(const TrapRecord& trap, time_t now) {
  std::string text = "Trap Time:\t";
  const char* when = ctime(&now);
  // The text from ctime already ends in a newline, so none is added, and the substitute for a null
  // result brings its own.
  text += when ? when : "n/a\n";
  text += "From Host:\t" + Dotted(trap.address) + "\r\n";
  // OidName takes a pointer to non-const, which the const trap cannot give. This copy shares the
  // trap's numbers and owns nothing, so it is not freed.
  AsnObjectIdentifier enterprise = trap.enterprise;
  text += trap.generic == 6 ? "Enterprise:\t" + OidName(&enterprise) : std::string("Enterprise:\tN/A");
  text += "\r\n";
  text += TrapTypeText(trap.generic);
  text += Format("Specific:\t%u\r\n", static_cast<unsigned>(trap.specific));
  if (trap.binds.len > 0 && trap.binds.list != nullptr) {
    text += "Values:\r\n";
    for (UINT i = 0; i < trap.binds.len; ++i) {
      SnmpVarBind& b = trap.binds.list[i];
      text += "Name = " + OidName(&b.name) + "\r\n";
      text += "Value = " + ValueText(b.value);
    }
  }
  return text;
}

TrapListener::TrapListener(MonitorEngine& engine) : engine_(engine), recovery_(&RunRecoveryActions) {}

// The thread works on this object, so it has to end before the members go.
TrapListener::~TrapListener() { Stop(); }

bool TrapListener::Start() {
  if (!SnmpApiLoaded() || started_ || thread_ != nullptr) return started_;
  // Both events are manual-reset. Run tests stop_ in two places, and an auto-reset event would be
  // used up by the inner test, leaving the outer wait unaware of the stop.
  stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  listening_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (stop_ != nullptr && listening_ != nullptr) thread_ = CreateThread(nullptr, 0, &ThreadMain, this, 0, nullptr);
  if (thread_ != nullptr) {
    // Waiting for the thread as well keeps Start from hanging should the thread end without
    // signalling.
    HANDLE waits[] = {listening_, thread_};
    WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    started_ = listen_ok_.load();
  }
  // A failed start is undone completely: the thread is joined and both events are closed.
  if (!started_) Stop();
  return started_;
}

// Must not be called on the listener's own thread, which would then wait for itself. The events
// are closed after the thread has ended because it waits on stop_. A second call finds null
// handles and does nothing.
void TrapListener::Stop() {
  if (thread_ != nullptr) {
    SetEvent(stop_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  if (stop_ != nullptr) CloseHandle(stop_);
  if (listening_ != nullptr) CloseHandle(listening_);
  stop_ = listening_ = nullptr;
  // Once started, the flag stays: the listener is not started again.
}

DWORD WINAPI TrapListener::ThreadMain(void* self) { return static_cast<TrapListener*>(self)->Run(); }

DWORD TrapListener::Run() {
  const SnmpBinding& api = Snmp();
  HANDLE trap_event = nullptr;
  if (!api.SnmpMgrTrapListen(&trap_event) || trap_event == nullptr) {
    // Signalled on failure too, so that Start wakes; listen_ok_ is still false and tells it the
    // outcome.
    SetEvent(listening_);
    return 0;
  }
  // Set before the event, because Start reads the flag as soon as it wakes.
  listen_ok_ = true;
  SetEvent(listening_);
  // When both are signalled the wait reports the lower index, so a stop goes ahead of waiting
  // traps.
  HANDLE waits[] = {stop_, trap_event};
  while (true) {
    const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, 5000);
    // A failed wait ends the loop too; repeating it would fail at once each time and spin. The
    // five-second time-out merely waits again.
    if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) break;
    if (woke != WAIT_OBJECT_0 + 1) continue;
    // Reset before the queue is emptied, so a trap that comes meanwhile
    // sets the event again instead of waiting for the next one.
    ResetEvent(trap_event);
    TrapRecord trap;
    // One wake-up may stand for several traps, so the queue is read until it gives none. The stop
    // event is tested before each, so Stop waits for at most the trap in hand.
    while (WaitForSingleObject(stop_, 0) != WAIT_OBJECT_0 &&
           api.SnmpMgrGetTrap(&trap.enterprise, &trap.address, &trap.generic, &trap.specific, &trap.time_stamp,
                              &trap.binds)) {
      Offer(trap);
      // Offer is finished with the trap by now, so its parts can be released. The address bytes
      // are freed just when the record marks them as allocated.
      api.SnmpUtilVarBindListFree(&trap.binds);
      api.SnmpUtilOidFree(&trap.enterprise);
      if (trap.address.dynamic) api.SnmpUtilMemFree(trap.address.stream);
      // Clears the pointers that were just freed before the record is filled again.
      trap = TrapRecord();
    }
  }
  CloseHandle(trap_event);
  return 1;
}

// The text is built when the first monitor accepts the trap and then shared, so all accepting
// monitors report the same time and a trap nobody wants costs no formatting.
void TrapListener::Offer(const TrapRecord& trap) {
  std::string text;
  time_t now = 0;
  // Entries() walks the list under the engine's list lock; each entry is
  // held until its alert is out, even if it is removed meanwhile.
  for (const MonitorEntryPtr& entry : engine_.Entries()) {
    if (!entry || !entry->profile) continue;
    const MonitorConfig& config = *entry->profile->GetMonitorConfig();
    if (config.MonitorType != MT_SNMP_TRAP) continue;
    if (ViewMonitorEntry(*entry).monitor_state == kMonitorDisabled) continue;
    if (!TrapAccepted(config, trap)) continue;
    if (text.empty()) {
      now = time(nullptr);
      text = FormatTrapText(trap, now);
    }
    RaiseTrapAlert(*entry, text, now);
  }
}

void TrapListener::RaiseTrapAlert(MonitorEntry& entry, const std::string& text, time_t now) {
  AlertProfile& profile = *entry.profile;
  const MonitorConfig& config = *profile.GetMonitorConfig();
  const AlertConfig& own = *profile.GetAlertConfig();
  // Worked out once from the trap's time, so the log entry and the pager queue below agree even if
  // the time range ends meanwhile.
  const bool pager_on_time = own.IsPagerEnabled() && own.GetPagerAlert()->GetTimeRange().IsActiveAt(now);

  WriteIncidentEntry(engine_.Log(), entry, now, pager_on_time);

  // Without queues the alerts are left out, but the incident is already logged and recovery is
  // still considered.
  if (AlertQueues* queues = engine_.Queues()) {
    // The trap text is set on this copy, since own is the profile's configuration and is const
    // here.
    AlertConfig copy(own);
    const std::string message = Cut(text, kTrapMessageMax);
    if (own.IsAudioEnabled()) queues->GetAudioQueue().Enqueue(*copy.GetAudioAlert());
    if (own.IsEmailEnabled()) {
      copy.GetEmailAlert()->SetMessage(message.c_str());
      queues->GetEmailQueue().Enqueue(*copy.GetEmailAlert());
    }
    if (own.IsSnmpEnabled()) {
      copy.GetSnmpAlert()->SetMessage(message.c_str());
      queues->GetSnmpQueue().Enqueue(*copy.GetSnmpAlert());
    }
    if (pager_on_time) {
      PagerAlert* pager = copy.GetPagerAlert();
      // A numeric pager gets its active ID in place of the trap text. The cut text is a temporary
      // that lives until SetMessage returns.
      pager->SetMessage(pager->IsNumeric() ? pager->GetActiveID() : Cut(text, kTrapPagerMax).c_str());
      queues->GetPagerQueue().Enqueue(*pager);
    }
  }

  if (!HasFirstRecoveryAction(config)) return;
  // With the filter on, TrapAccepted has already matched the sender, so testing the switch is
  // enough here. With it off the action is not run, and an entry naming it is written instead.
  if (!config.EnableSNMPTrapIPFilter) {
    engine_.WriteRecoveryEntry(entry, RecoverySet::GetKindName(config.Recovery->slots[0].kind),
                               "Not run: traps reach this monitor from any sender; recovery needs its address filter");
    return;
  }
  if (TrapRecoveryRunner run = recovery_.load()) run(entry);
}

namespace {

// Guards the two variables below. It is held during the start, so a second probe waits for the
// outcome and does not create another listener.
SRWLOCK g_module_lock = SRWLOCK_INIT;
// Never destroyed: a destructor run at the library's unload would wait for
// the thread under the loader's lock. The module stops it at shut-down.
TrapListener* g_module_listener = nullptr;
bool g_start_tried = false;

}  // namespace

int32_t ProbeSnmpTrap(MonitorEngine* engine) {
  AcquireSRWLockExclusive(&g_module_lock);
  if (!g_start_tried && engine != nullptr) {
    // Set before the attempt, so a start that fails is not repeated and later probes report down.
    // A call without an engine does not use up the attempt.
    g_start_tried = true;
    g_module_listener = new TrapListener(*engine);
    g_module_listener->Start();
  }
  const bool up = g_module_listener && g_module_listener->Started();
  ReleaseSRWLockExclusive(&g_module_lock);
  return up ? kProbeUp : kProbeDown;
}

void StopModuleTrapListener() {
  AcquireSRWLockExclusive(&g_module_lock);
  // The listener is stopped but not deleted, so a later probe can still ask it for its state.
  if (g_module_listener) g_module_listener->Stop();
  ReleaseSRWLockExclusive(&g_module_lock);
}

}  // namespace vxalrt
