// Wrappers of the kernel objects the module shares between threads. None
// throws: a failed call leaves its system error in the object, to be asked
// for with GetLastError after the caller saw the failure.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

namespace vxalrt {

bool IsValidHandle(HANDLE handle);

class SyncObject {
 public:
  virtual HANDLE GetHandle() const = 0;
  virtual uint32_t GetLastError() const = 0;
};

class SyncHandle : public SyncObject {
 public:
  HANDLE GetHandle() const override { return handle_; }
  uint32_t GetLastError() const override { return last_error_; }
  // The handle of any object, 0 for an absent one (the member form cannot be
  // called on an absent object).
  static HANDLE GetHandle(const SyncObject* object) { return object ? object->GetHandle() : nullptr; }
  operator HANDLE() const { return GetHandle(); }

  DWORD Wait(DWORD timeout_ms) const;
  // Waits on this object's handle first and the other's second.
  DWORD WaitMultiple(const SyncObject* other, bool wait_all, DWORD timeout_ms) const;
  virtual void OnError(uint32_t) {}
  virtual ~SyncHandle() = 0;

  SyncHandle(const SyncHandle&) = delete;
  SyncHandle& operator=(const SyncHandle&) = delete;

 protected:
  SyncHandle() = default;
  // Records the outcome of a creating call: the error on failure, else 183
  // or 0 for a named object and 0 for an unnamed one.
  void Created(HANDLE handle, bool named);
  void Opened(HANDLE handle);
  void Close();

  HANDLE handle_ = nullptr;
  uint32_t last_error_ = ERROR_INVALID_HANDLE;
};

class SyncEvent : public SyncHandle {
 public:
  SyncEvent() = default;
  SyncEvent(bool manual_reset, bool initial_state, const char* name = nullptr, SECURITY_ATTRIBUTES* security = nullptr) {
    Create(manual_reset, initial_state, name, security);
  }
  ~SyncEvent() override { Close(); }
  bool Create(bool manual_reset, bool initial_state, const char* name = nullptr,
              SECURITY_ATTRIBUTES* security = nullptr);
  bool Open(const char* name, bool inherit, DWORD access = EVENT_ALL_ACCESS);
  bool Set() { return SetEvent(handle_) != 0; }
  bool Reset() { return ResetEvent(handle_) != 0; }
  bool Pulse() { return PulseEvent(handle_) != 0; }
};

class SyncMutex : public SyncHandle {
 public:
  SyncMutex() = default;
  SyncMutex(bool initial_owner, const char* name = nullptr, SECURITY_ATTRIBUTES* security = nullptr) {
    Create(initial_owner, name, security);
  }
  ~SyncMutex() override { Close(); }
  bool Create(bool initial_owner, const char* name = nullptr, SECURITY_ATTRIBUTES* security = nullptr);
  bool Open(const char* name, bool inherit, DWORD access = MUTEX_ALL_ACCESS);
  bool Release() { return ReleaseMutex(handle_) != 0; }
};

class SyncSemaphore : public SyncHandle {
 public:
  SyncSemaphore() = default;
  SyncSemaphore(LONG initial, LONG maximum, const char* name = nullptr, SECURITY_ATTRIBUTES* security = nullptr) {
    Create(initial, maximum, name, security);
  }
  ~SyncSemaphore() override { Close(); }
  bool Create(LONG initial, LONG maximum, const char* name = nullptr, SECURITY_ATTRIBUTES* security = nullptr);
  bool Open(const char* name, bool inherit, DWORD access = SEMAPHORE_ALL_ACCESS);
  bool Release(LONG count, LONG* previous = nullptr) { return ReleaseSemaphore(handle_, count, previous) != 0; }
};

class SyncJob {
 public:
  virtual ~SyncJob() = default;
  virtual void Run() = 0;
};

class SyncThread;
using SyncThreadCallback = void (*)(SyncThread* thread, uint32_t arg);

// A worker thread that runs one job at a time, each handed over with
// Assign. Its loop never ends by itself: the owner ends the thread before it
// destroys the wrapper.
class SyncThread : public SyncHandle {
 public:
  SyncThread(SyncJob* job = nullptr, SyncThreadCallback callback = nullptr, uint32_t callback_arg = 0,
             unsigned creation_flags = 0, SECURITY_ATTRIBUTES* security = nullptr, unsigned stack_size = 0);
  ~SyncThread() override;
  bool Assign(SyncJob* job);
  DWORD Suspend() { return SuspendThread(handle_); }
  DWORD Resume() { return ResumeThread(handle_); }
  bool Terminate(DWORD exit_code) { return TerminateThread(handle_, exit_code) != 0; }
  bool GetExitCode(DWORD* code) { return GetExitCodeThread(handle_, code) != 0; }
  bool SetPriority(int priority) { return SetThreadPriority(handle_, priority) != 0; }
  int GetPriority() const { return GetThreadPriority(handle_); }
  uint32_t GetThreadId() const { return thread_id_; }
  bool IsBusy() const { return busy_; }

 private:
  static unsigned __stdcall Body(void* self);
  uint32_t thread_id_ = 0;
  std::atomic<SyncJob*> job_{nullptr};
  uint32_t callback_arg_ = 0;
  SyncThreadCallback callback_ = nullptr;
  SyncEvent* start_event_ = nullptr;
  std::atomic<bool> busy_{false};
};

class SyncCriticalSection {
 public:
  SyncCriticalSection() { InitializeCriticalSection(&section_); }
  ~SyncCriticalSection() { DeleteCriticalSection(&section_); }
  SyncCriticalSection(const SyncCriticalSection&) = delete;
  SyncCriticalSection& operator=(const SyncCriticalSection&) = delete;
  void Enter() { EnterCriticalSection(&section_); }
  void Leave() { LeaveCriticalSection(&section_); }
  CRITICAL_SECTION* GetCriticalSection() { return &section_; }

 private:
  CRITICAL_SECTION section_;
};

}  // namespace vxalrt
