// The scan's database locks. They guard the page and reference tables of
// one scan inside this process only: another scan or another
// program neither shares nor blocks them. Every lock is re-entrant, so the
// thread that holds the database lock may read a record through the export
// that takes it again.
#pragma once

#include <windows.h>

#include "vxla.h"

namespace vxlink {

class ScanLock {
 public:
  ScanLock() { InitializeCriticalSection(&section_); }
  ~ScanLock() { DeleteCriticalSection(&section_); }
  ScanLock(const ScanLock&) = delete;
  ScanLock& operator=(const ScanLock&) = delete;
  void Enter() { EnterCriticalSection(&section_); }
  void Leave() { LeaveCriticalSection(&section_); }
  // Lets go while sleeping on the condition (the caller holds the lock
  // once); holds it again on return.
  void SleepOn(CONDITION_VARIABLE* condition, DWORD ms) { SleepConditionVariableCS(condition, &section_, ms); }

 private:
  CRITICAL_SECTION section_;
};

// The slots of LinkAnalysisDataStruct::locks that hold a ScanLock.
enum LockSlot { kDatabaseLock = 0, kReferenceLock = 1 };

}  // namespace vxlink

// Takes a lock of the scan (a ScanLock, or null: nothing to take, success at
// once). 0 without waiting when a stop was requested; a thread already
// waiting stays until the holder lets go. name only says which lock it is.
int LinkScan_WaitMutex(LinkAnalysisDataStruct* data, void* lock, const char* name);
void LinkScan_ReleaseMutex(void* lock);

namespace vxlink {

// Holds one of the scan's locks for a scope; ok() is false when it was not
// taken (a stop was requested).
class LockHold {
 public:
  LockHold(LinkAnalysisDataStruct* data, LockSlot slot)
      : lock_(data->locks[slot]), ok_(LinkScan_WaitMutex(data, lock_, nullptr) != 0) {}
  ~LockHold() {
    if (ok_) LinkScan_ReleaseMutex(lock_);
  }
  LockHold(const LockHold&) = delete;
  LockHold& operator=(const LockHold&) = delete;
  bool ok() const { return ok_; }

 private:
  void* lock_;
  bool ok_;
};

}  // namespace vxlink
