/*
 * Implements the wrappers over Win32 events, mutexes and semaphores, and a worker thread that is
 * fed through an event. Create and Open hand their new handle to a shared recorder, which closes
 * the previous handle and keeps the error code. For the thread, Assign stores a job and sets the
 * start event; Body then runs the job, calls the callback and goes back to waiting.
 */
#include "sync_objects.h"

#include <process.h>

#include <cerrno>

namespace vxalrt {

bool IsValidHandle(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

SyncHandle::~SyncHandle() { Close(); }

void SyncHandle::Close() {
  if (IsValidHandle(handle_)) CloseHandle(handle_);
  handle_ = nullptr;
}

void SyncHandle::Created(HANDLE handle, bool named) {
  // Read before Close, whose CloseHandle could replace the calling thread's error code.
  DWORD error = ::GetLastError();
  Close();
  handle_ = handle;
  if (!handle) {
    last_error_ = error;
    OnError(error);
  } else {
    last_error_ = named ? error : 0;
  }
}

// Unlike Created, a failure here is only recorded; OnError is not called.
void SyncHandle::Opened(HANDLE handle) {
  DWORD error = ::GetLastError();
  Close();
  handle_ = handle;
  last_error_ = handle ? 0 : error;
}

DWORD SyncHandle::Wait(DWORD timeout_ms) const { return WaitForSingleObject(handle_, timeout_ms); }

// With wait_all false, WAIT_OBJECT_0 means this object and WAIT_OBJECT_0 + 1 the other.
DWORD SyncHandle::WaitMultiple(const SyncObject* other, bool wait_all, DWORD timeout_ms) const {
  HANDLE handles[2] = {handle_, SyncHandle::GetHandle(other)};
  return WaitForMultipleObjects(2, handles, wait_all, timeout_ms);
}

bool SyncEvent::Create(bool manual_reset, bool initial_state, const char* name, SECURITY_ATTRIBUTES* security) {
  // Cleared first so that a 0 recorded for a named event means it is new, while 183
  // (ERROR_ALREADY_EXISTS) means the name was already in use.
  SetLastError(0);
  Created(CreateEventA(security, manual_reset, initial_state, name), name != nullptr);
  return handle_ != nullptr;
}

bool SyncEvent::Open(const char* name, bool inherit, DWORD access) {
  Opened(OpenEventA(access, inherit, name));
  return handle_ != nullptr;
}

bool SyncMutex::Create(bool initial_owner, const char* name, SECURITY_ATTRIBUTES* security) {
  SetLastError(0);
  Created(CreateMutexA(security, initial_owner, name), name != nullptr);
  return handle_ != nullptr;
}

bool SyncMutex::Open(const char* name, bool inherit, DWORD access) {
  Opened(OpenMutexA(access, inherit, name));
  return handle_ != nullptr;
}

bool SyncSemaphore::Create(LONG initial, LONG maximum, const char* name, SECURITY_ATTRIBUTES* security) {
  SetLastError(0);
  Created(CreateSemaphoreA(security, initial, maximum, name), name != nullptr);
  return handle_ != nullptr;
}

bool SyncSemaphore::Open(const char* name, bool inherit, DWORD access) {
  Opened(OpenSemaphoreA(access, inherit, name));
  return handle_ != nullptr;
}

SyncThread::SyncThread(SyncJob* job, SyncThreadCallback callback, uint32_t callback_arg, unsigned creation_flags,
                       SECURITY_ATTRIBUTES* security, unsigned stack_size)
    : job_(job), callback_arg_(callback_arg), callback_(callback) {
  // The event must exist before the thread starts, as Body waits on it at once. With a job given,
  // it starts out set and that job runs without an Assign.
  start_event_ = new SyncEvent(true, job != nullptr);
  busy_ = job != nullptr;
  unsigned id = 0;
  uintptr_t h = _beginthreadex(security, stack_size, &SyncThread::Body, this, creation_flags, &id);
  if (!h) {
    // _beginthreadex reports failure by returning 0 and setting errno, so this is an errno value,
    // not a Win32 error code.
    last_error_ = static_cast<uint32_t>(errno);
    OnError(last_error_);
    return;
  }
  handle_ = reinterpret_cast<HANDLE>(h);
  thread_id_ = id;
  last_error_ = 0;
}

SyncThread::~SyncThread() {
  Close();
  delete start_event_;
}

bool SyncThread::Assign(SyncJob* job) {
  if (busy_ || !job) return false;
  job_ = job;
  busy_ = true;
  start_event_->Set();
  return true;
}

unsigned __stdcall SyncThread::Body(void* self) {
  auto* t = static_cast<SyncThread*>(self);
  for (;;) {
    t->start_event_->Wait(INFINITE);
    t->busy_ = true;
    if (SyncJob* job = t->job_.load()) job->Run();
    // busy_ is still true during the callback, so an Assign made from it returns false.
    if (t->callback_) t->callback_(t, t->callback_arg_);
    // Reset comes before busy_ is cleared: Assign sets the event only after seeing busy_ false, so
    // the signal for a new job is not wiped out here.
    t->start_event_->Reset();
    t->busy_ = false;
  }
}

}  // namespace vxalrt
