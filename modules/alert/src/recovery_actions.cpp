/*
 * Recovery plans are loaded from and stored to an ini file. RecoverySet::Read takes a kind name
 * for each of the three slots from the Recovery section, lets SetSlot build the matching step, and
 * has that step read its own fields from a numbered section; Write goes the same way back. The key
 * names in each Read and Write pair must stay the same, or stored values are lost on the next
 * load. Passwords pass through ScramblePassword on the way out and UnscramblePassword on the way
 * in.
 */
#include "recovery_actions.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace vxalrt {

namespace {
void ReadText(const char* file, const char* section, const char* key, char* field, size_t size) {
  // lstrcpynA copies at most size - 1 characters and always ends the field with a null, so longer
  // text is cut.
  lstrcpynA(field, ReadProfileString(section, key, "", file, size - 1).c_str(), static_cast<int>(size));
}

// Stored scrambled; a value written in the clear by an older file still reads.
void ReadPassword(const char* file, const char* section, const char* key, char* field, size_t size) {
  // Up to 1023 characters are read, more than the field holds, because the limit of the field
  // applies to the unscrambled text and not to the stored form.
  std::string stored = ReadProfileString(section, key, "", file, 1023);
  lstrcpynA(field, UnscramblePassword(stored).c_str(), static_cast<int>(size));
}

uint32_t ReadNumber(const char* file, const char* section, const char* key) {
  // The default passed is 0, not the member's initial value, so the 60 second delay and single
  // attempt of a new step do not stand in for absent keys.
  return static_cast<uint32_t>(ReadProfileInt(section, key, 0, file));
}

// Null for RECOVER_NO_ACTION and for unknown kinds; SetSlot relies on this to normalise the kind.
std::unique_ptr<RecoveryAction> NewStep(uint32_t kind) {
  switch (kind) {
    case RECOVER_RESTART_SERVICE: return std::make_unique<ServiceRecoveryAction>();
    case RECOVER_EXEC_APPLICATION: return std::make_unique<ExecRecoveryAction>();
    case RECOVER_REBOOT: return std::make_unique<RebootRecoveryAction>();
    default: return nullptr;
  }
}

// Indexed by RecoveryActionKind, so the order must follow the enum. These names are also what the
// ini file stores, and renaming one would make existing files read as no action.
const char* const kKindNames[] = {"RECOVER_NO_ACTION", "RECOVER_RESTART_SERVICE", "RECOVER_EXEC_APPLICATION",
                                  "RECOVER_REBOOT"};
}  // namespace

bool ExecRecoveryAction::Read(const char* file, const char* section) {
  ReadText(file, section, "RecoverExecCmd", RecoverExecCmd, sizeof RecoverExecCmd);
  RecoverEffectDelay = ReadNumber(file, section, "RecoverEffectDelay");
  RecoverAttemptCount = ReadNumber(file, section, "RecoverAttemptCount");
  return true;
}

bool ExecRecoveryAction::Write(IniWriter& out, const char* section) const {
  out.Str(section, "RecoverExecCmd", RecoverExecCmd);
  out.Int(section, "RecoverEffectDelay", RecoverEffectDelay);
  out.Int(section, "RecoverAttemptCount", RecoverAttemptCount);
  return true;
}

bool ServiceRecoveryAction::Read(const char* file, const char* section) {
  ReadText(file, section, "RecoverServiceName", RecoverServiceName, sizeof RecoverServiceName);
  ReadText(file, section, "RecoverServiceDesc", RecoverServiceDesc, sizeof RecoverServiceDesc);
  ReadText(file, section, "RecoverServiceServer", RecoverServiceServer, sizeof RecoverServiceServer);
  ReadText(file, section, "RecoverServiceUser", RecoverServiceUser, sizeof RecoverServiceUser);
  ReadPassword(file, section, "RecoverServicePassword", RecoverServicePassword, sizeof RecoverServicePassword);
  RecoverEffectDelay = ReadNumber(file, section, "RecoverEffectDelay");
  RecoverAttemptCount = ReadNumber(file, section, "RecoverAttemptCount");
  return true;
}

bool ServiceRecoveryAction::Write(IniWriter& out, const char* section) const {
  out.Str(section, "RecoverServiceName", RecoverServiceName);
  out.Str(section, "RecoverServiceDesc", RecoverServiceDesc);
  out.Str(section, "RecoverServiceServer", RecoverServiceServer);
  out.Str(section, "RecoverServiceUser", RecoverServiceUser);
  out.Str(section, "RecoverServicePassword", ScramblePassword(RecoverServicePassword).c_str());
  out.Int(section, "RecoverEffectDelay", RecoverEffectDelay);
  out.Int(section, "RecoverAttemptCount", RecoverAttemptCount);
  return true;
}

bool RebootRecoveryAction::Read(const char* file, const char* section) {
  ReadText(file, section, "RecoverRebootServer", RecoverRebootServer, sizeof RecoverRebootServer);
  ReadText(file, section, "RecoverRebootUser", RecoverRebootUser, sizeof RecoverRebootUser);
  ReadPassword(file, section, "RecoverRebootPassword", RecoverRebootPassword, sizeof RecoverRebootPassword);
  // Any value of 1 or more switches the warning on, 0 and negative values switch it off; Write
  // stores just 1 or 0.
  RecoverEnableWarning = ReadProfileInt(section, "RecoverEnableWarning", 0, file) >= 1;
  ReadText(file, section, "RecoverRebootWarning", RecoverRebootWarning, sizeof RecoverRebootWarning);
  RecoverRebootWarningTimer = ReadNumber(file, section, "RecoverRebootWarningTimer");
  RecoverAttemptCount = ReadNumber(file, section, "RecoverAttemptCount");
  return true;
}

bool RebootRecoveryAction::Write(IniWriter& out, const char* section) const {
  out.Str(section, "RecoverRebootWarning", RecoverRebootWarning);
  out.Int(section, "RecoverRebootWarningTimer", RecoverRebootWarningTimer);
  out.Str(section, "RecoverRebootServer", RecoverRebootServer);
  out.Str(section, "RecoverRebootUser", RecoverRebootUser);
  out.Str(section, "RecoverRebootPassword", ScramblePassword(RecoverRebootPassword).c_str());
  out.Int(section, "RecoverEnableWarning", RecoverEnableWarning ? 1 : 0);
  out.Int(section, "RecoverAttemptCount", RecoverAttemptCount);
  return true;
}

// Steps are cloned, so the two sets share nothing and can be changed independently. stage and
// attempt_count are not taken over: the copy begins at 0 for both.
RecoverySet::RecoverySet(const RecoverySet& other) {
  for (int i = 0; i < 3; ++i) {
    slots[i].kind = other.slots[i].kind;
    if (other.slots[i].step) slots[i].step = other.slots[i].step->Clone();
  }
}

// Kinds above RECOVER_REBOOT give the name for no action instead of reading past the table.
const char* RecoverySet::GetKindName(uint32_t kind) { return kKindNames[kind <= RECOVER_REBOOT ? kind : 0]; }

// The match is exact, including case. A null or unknown name gives RECOVER_NO_ACTION.
uint32_t RecoverySet::KindFromName(const char* name) {
  for (uint32_t k = 0; k <= RECOVER_REBOOT; ++k)
    if (name && strcmp(name, kKindNames[k]) == 0) return k;
  return RECOVER_NO_ACTION;
}

// Kind and step are kept in agreement: kind 7 builds no step, so the slot is stored as
// RECOVER_NO_ACTION and null is returned. The index is not checked. The slot owns the returned
// step, which the next SetSlot on the same index destroys.
RecoveryAction* RecoverySet::SetSlot(int index, uint32_t kind) {
  slots[index].step = NewStep(kind);
  slots[index].kind = slots[index].step ? kind : RECOVER_NO_ACTION;
  return slots[index].step.get();
}

bool RecoverySet::Read(const char* file) {
  for (int i = 0; i < 3; ++i) {
    char key[32], section[32];
    // Slots count from 0 and the file from 1: slot 0 is key RecoveryAction1 with section
    // Recovery_Action1.
    snprintf(key, sizeof key, "RecoveryAction%d", i + 1);
    snprintf(section, sizeof section, "Recovery_Action%d", i + 1);
    std::string name = ReadProfileString("Recovery", key, "", file, 511);
    // SetSlot replaces whatever the slot held, so reading again leaves no step from an earlier
    // plan.
    if (RecoveryAction* step = SetSlot(i, KindFromName(name.c_str()))) step->Read(file, section);
  }
  return true;
}

bool RecoverySet::Write(IniWriter& out) const {
  for (int i = 0; i < 3; ++i) {
    char key[32], section[32];
    snprintf(key, sizeof key, "RecoveryAction%d", i + 1);
    snprintf(section, sizeof section, "Recovery_Action%d", i + 1);
    out.Str("Recovery", key, GetKindName(slots[i].kind));
    // An empty slot writes its kind name only, with no section of its own.
    if (slots[i].kind != RECOVER_NO_ACTION && slots[i].step) slots[i].step->Write(out, section);
  }
  return true;
}

}  // namespace vxalrt
