// The SNMP Trap monitor: one listener thread takes the traps the bound SNMP
// manager library queues and offers each to every SNMP Trap monitor entry;
// each entry whose filters accept it writes an ACTION entry, queues its
// alerts with the trap's text and, when its sender address filter is on,
// runs its first recovery action. A trap from an unfiltered sender never
// runs recovery: anyone who can send a datagram could otherwise restart
// services or reboot the machine.
#pragma once
#include "monitor_entry.h"

#include <atomic>
#include <cstdint>
#include <string>

#include "ini_utils.h"
#include "system_bindings.h"

namespace vxalrt {

class MonitorEngine;

// The trap's fields as the manager library hands them over.
struct TrapRecord {
  AsnObjectIdentifier enterprise{0, nullptr};
  AsnNetworkAddress address{nullptr, 0, FALSE};
  AsnInteger generic = 0;
  AsnInteger specific = 0;
  AsnTimeticks time_stamp = 0;
  SnmpVarBindList binds{nullptr, 0};
};

// The filters: the trap's type as "g" or "6:s" against the list's entries
// after their leading "s"; the agent address as dotted text.
bool TrapTypeMatches(const TrapRecord& trap, const StringList& types);
bool TrapSourceMatches(const TrapRecord& trap, const StringList& addresses);
bool TrapAccepted(const MonitorConfig& config, const TrapRecord& trap);
// The trap as the alerts carry it, with `now` as its time.
std::string FormatTrapText(const TrapRecord& trap, time_t now);

// How much of the trap text goes into an e-mail or SNMP alert message, and
// into an alphanumeric pager's message.
constexpr size_t kTrapMessageMax = 2047;
constexpr size_t kTrapPagerMax = 199;

using TrapRecoveryRunner = void (*)(MonitorEntry& entry);

class TrapListener {
 public:
  explicit TrapListener(MonitorEngine& engine);
  ~TrapListener();
  TrapListener(const TrapListener&) = delete;
  TrapListener& operator=(const TrapListener&) = delete;

  // Starts the thread and waits until it listens or has failed to; true
  // (and Started) only once listening has begun. Does nothing without the
  // SNMP binding or when already started.
  bool Start();
  // Ends the thread (within its 5-second wait) and waits for it.
  void Stop();
  bool Started() const { return started_; }
  // Runs for each accepted trap of an address-filtered monitor; the
  // recovery of event monitors unless a test sets its own.
  void SetRecoveryRunner(TrapRecoveryRunner runner) { recovery_ = runner; }
  // Offers one trap to every SNMP Trap monitor entry; the listener's walk.
  void Offer(const TrapRecord& trap);

 private:
  static DWORD WINAPI ThreadMain(void* self);
  DWORD Run();
  void RaiseTrapAlert(MonitorEntry& entry, const std::string& text, time_t now);

  MonitorEngine& engine_;
  HANDLE thread_ = nullptr;
  HANDLE stop_ = nullptr;
  HANDLE listening_ = nullptr;  // set once the thread knows whether it listens
  std::atomic<bool> listen_ok_{false};
  std::atomic<bool> started_{false};
  std::atomic<TrapRecoveryRunner> recovery_;
};

// The module's listener, for the SNMP Trap poll: started on the first poll
// (once per module life), up while it listens.
int32_t ProbeSnmpTrap(MonitorEngine* engine);
// Stops the module's listener before the engine goes.
void StopModuleTrapListener();

}  // namespace vxalrt
