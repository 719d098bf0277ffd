// Taking and releasing the scan's locks.
#include "link_lock.h"

// Waiting threads are workers whose windows live in the dialog's thread, so
// there is no message of theirs to pump here; the stop request is what must
// be seen before each wait.
int LinkScan_WaitMutex(LinkAnalysisDataStruct* data, void* lock, const char*) {
  if (!lock) return 1;
  if (data && (InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(&data->flags), 0, 0) & LINK_STOP_REQUESTED))
    return 0;
  static_cast<vxlink::ScanLock*>(lock)->Enter();
  return 1;
}

void LinkScan_ReleaseMutex(void* lock) {
  if (lock) static_cast<vxlink::ScanLock*>(lock)->Leave();
}
