// The automatic recovery steps of a monitor: up to three, each restarting a
// service, launching a program or rebooting a computer.
#pragma once
#include <cstdint>
#include <memory>

#include "ini_utils.h"

namespace vxalrt {

// The values index the name table behind GetKindName, and RECOVER_REBOOT serves as the upper bound
// in range checks, so a new kind has to extend both.
enum RecoveryActionKind : uint32_t {
  RECOVER_NO_ACTION = 0,
  RECOVER_RESTART_SERVICE = 1,
  RECOVER_EXEC_APPLICATION = 2,
  RECOVER_REBOOT = 3,
};

// The common face of the steps, which lets RecoverySet copy, read and write a slot without knowing
// its type. Code that runs a step casts it down by the slot's kind instead.
class RecoveryAction {
 public:
  virtual ~RecoveryAction() = default;
  virtual std::unique_ptr<RecoveryAction> Clone() const = 0;
  virtual bool Read(const char* file, const char* section) = 0;
  virtual bool Write(IniWriter& out, const char* section) const = 0;
};

class ExecRecoveryAction : public RecoveryAction {
 public:
  char RecoverExecCmd[256] = "";
  // Seconds; running the step turns them into milliseconds until the next probe, so 60 becomes
  // 60000.
  uint32_t RecoverEffectDelay = 60;
  uint32_t RecoverAttemptCount = 1;

  std::unique_ptr<RecoveryAction> Clone() const override { return std::make_unique<ExecRecoveryAction>(*this); }
  bool Read(const char* file, const char* section) override;
  bool Write(IniWriter& out, const char* section) const override;
};

class ServiceRecoveryAction : public RecoveryAction {
 public:
  char RecoverServiceName[256] = "";
  char RecoverServiceDesc[256] = "";
  char RecoverServiceServer[256] = "";
  char RecoverServiceUser[256] = "";
  char RecoverServicePassword[256] = "";
  uint32_t RecoverEffectDelay = 60;
  uint32_t RecoverAttemptCount = 1;

  std::unique_ptr<RecoveryAction> Clone() const override { return std::make_unique<ServiceRecoveryAction>(*this); }
  bool Read(const char* file, const char* section) override;
  bool Write(IniWriter& out, const char* section) const override;
};

class RebootRecoveryAction : public RecoveryAction {
 public:
  char RecoverRebootServer[256] = "";
  char RecoverRebootUser[256] = "";
  char RecoverRebootPassword[256] = "";
  bool RecoverEnableWarning = true;
  char RecoverRebootWarning[256] = "Please wait for system to be rebooted...";
  // Seconds. A local reboot counts them down in the warning window, a remote one passes them on as
  // the shutdown delay.
  uint32_t RecoverRebootWarningTimer = 10;
  uint32_t RecoverAttemptCount = 1;

  std::unique_ptr<RecoveryAction> Clone() const override { return std::make_unique<RebootRecoveryAction>(*this); }
  bool Read(const char* file, const char* section) override;
  bool Write(IniWriter& out, const char* section) const override;
};

class RecoverySet {
 public:
  // kind must name the type of step, because the code that runs steps uses static_cast on the
  // strength of it. SetSlot keeps the two in line.
  struct Slot {
    uint32_t kind = RECOVER_NO_ACTION;
    std::unique_ptr<RecoveryAction> step;
  };

  RecoverySet() = default;
  RecoverySet(const RecoverySet& other);
  RecoverySet& operator=(const RecoverySet&) = delete;

  bool Read(const char* file);
  bool Write(IniWriter& out) const;
  static const char* GetKindName(uint32_t kind);
  static uint32_t KindFromName(const char* name);
  // Puts a new step of the kind with its defaults into slot 0..2.
  RecoveryAction* SetSlot(int index, uint32_t kind);

  // Attempts made so far; it is compared with the current step's RecoverAttemptCount.
  uint32_t attempt_count = 0;
  // Index of the slot whose turn it is; from 3 on no step is left.
  uint32_t stage = 0;
  Slot slots[3];
};

}  // namespace vxalrt
