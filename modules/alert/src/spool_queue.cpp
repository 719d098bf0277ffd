#include "spool_queue.h"

#include <process.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ini_utils.h"
#include "vx_ui.h"

namespace vxalrt {

const SpoolKind kEmailSpool{kEmailKind, "eap", "Vexlanes!Monitoring&Alerting!Email!Queue!Access", "EmailServer"};
const SpoolKind kAudioSpool{kAudioKind, "aap", "Vexlanes!Monitoring&Alerting!Audio!Queue!Access", nullptr};
const SpoolKind kPagerSpool{kPagerKind, "pap", "Vexlanes!Monitoring&Alerting!Pager!Queue!Access", "PagerServer"};
const SpoolKind kSnmpSpool{kSnmpKind, "sap", "Vexlanes!Monitoring&Alerting!SNMP!Queue!Access", "SNMPServer"};

namespace {

constexpr int kNumbers = 10000;
const char kPrefix[] = "lert";

// The number a spool file name starts with after "lert" (0 when none), and
// whether the name is the one that number is written as ("lert0007.eap").
int NumberOf(const char* name, const char* extension, bool* canonical) {
  const char* p = name + 4;
  int n = 0;
  const char* digits = p;
  while (*p >= '0' && *p <= '9' && n < 1000000) n = n * 10 + (*p++ - '0');
  *canonical = p - digits == 4 && *p == '.' && lstrcmpiA(p + 1, extension) == 0;
  return n;
}

std::string JoinPath(const std::string& folder, const char* name) {
  char path[VXUI_PATH_LEN];
  VXUI_ConstructFullFilename(folder.c_str(), name, path);
  return path;
}

// Waits for the handle and meanwhile lets through the messages that other
// threads send to this thread's windows: the stopping thread is often the
// one whose status windows a sender is sending a line to.
DWORD WaitLettingSentMessagesIn(HANDLE handle, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    DWORD left = INFINITE;
    if (timeout_ms != INFINITE) {
      const DWORD spent = GetTickCount() - start;
      left = spent >= timeout_ms ? 0 : timeout_ms - spent;
    }
    const DWORD r = MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_SENDMESSAGE);
    if (r != WAIT_OBJECT_0 + 1) return r;
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // handles the sent ones only
  }
}

}  // namespace

// Takes the spool mutex for a scope: in-process first, then the named one
// in waits of at most a second. An abandoned mutex counts as taken: its
// owner died, and a file it left half written fails the completeness test.
class SpoolQueue::MutexHold {
 public:
  explicit MutexHold(SpoolQueue& q) : q_(q), local_(q.local_) {
    if (!IsValidHandle(q_.mutex_.GetHandle())) return;
    for (;;) {
      DWORD r = q_.mutex_.Wait(1000);
      if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) break;
      if (r == WAIT_FAILED) return;
    }
    held_ = true;
  }
  ~MutexHold() {
    if (held_) q_.mutex_.Release();
  }
  MutexHold(const MutexHold&) = delete;
  MutexHold& operator=(const MutexHold&) = delete;

 private:
  SpoolQueue& q_;
  std::lock_guard<std::mutex> local_;
  bool held_ = false;
};

SpoolQueue::SpoolQueue(const SpoolKind& kind, const char* queue_folder)
    : kind_(kind), folder_(queue_folder ? queue_folder : "") {
  mutex_.Create(false, kind.mutex_name);
  wake_.Create(false, false);
}

SpoolQueue::~SpoolQueue() { Stop(INFINITE); }

bool SpoolQueue::IsSenderRunning() const {
  return thread_ && WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT;
}

bool SpoolQueue::Start() {
  if (IsSenderRunning()) return true;
  if (thread_) CloseHandle(thread_), thread_ = nullptr;
  stop_request_ = false;
  {
    MutexHold hold(*this);
    LoadSpool();
  }
  // Counted before the thread exists, so that a sender that ends at once
  // never takes the count below what the stop waits for.
  ++LiveThreadCount;
  unsigned id = 0;
  thread_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &SenderEntry, this, 0, &id));
  if (!thread_) {
    --LiveThreadCount;
    return false;
  }
  thread_id_ = id;
  return true;
}

bool SpoolQueue::Stop(DWORD timeout_ms) {
  if (!thread_) return true;
  stop_request_ = true;
  wake_.Set();
  if (WaitLettingSentMessagesIn(thread_, timeout_ms) != WAIT_OBJECT_0) return false;
  CloseHandle(thread_);
  thread_ = nullptr;
  thread_id_ = 0;
  return true;
}

unsigned __stdcall SpoolQueue::SenderEntry(void* self) { return static_cast<SpoolQueue*>(self)->Run(); }

void SpoolQueue::Pause(DWORD ms) { WaitForSingleObject(wake_.GetHandle(), ms); }

unsigned SpoolQueue::Run() {
  while (Running()) {
    if (MonitoringDisabled.load() && !test_pending_ && !flush_request_) {
      Pause(pauses_.disabled_ms);  // spooled alerts wait on disk
      continue;
    }
    if (flush_request_) {
      pending_.clear();
      flush_request_ = false;
      continue;
    }
    if (test_pending_) {
      std::unique_ptr<QueuedAlert> test;
      {
        std::lock_guard<std::mutex> lock(test_lock_);
        test = std::move(test_alert_);
        test_pending_ = false;  // SendTest may store the next one from here on
      }
      if (test) test->Generate();
      // The sender ends its own test: the window's wait never outlives it.
      if (!test_pending_) TestAlertPending[kind_.kind] = 0;
      continue;
    }
    if (!pending_.empty()) {
      std::unique_ptr<QueuedAlert> next = std::move(pending_.front());
      pending_.pop_front();
      DeliverSpooled(std::move(next));
      Pause(pauses_.after_delivery_ms);
      continue;
    }
    Pause(pauses_.rescan_ms);
    if (!Running()) break;
    MutexHold hold(*this);
    LoadSpool();
  }
  pending_.clear();
  // A test that monitoring's end left undelivered is over too.
  WithdrawTest();
  TestAlertPending[kind_.kind] = 0;
  --LiveThreadCount;
  return 1;
}

void SpoolQueue::DeliverSpooled(std::unique_ptr<QueuedAlert> alert) {
  const std::string old_path = alert->GetFilePath() ? alert->GetFilePath() : "";
  uint32_t attempts = 0;
  if (kind_.retry_section)
    attempts = static_cast<uint32_t>(ReadProfileInt(kind_.retry_section, "RetryCount", 0, old_path.c_str()));
  const bool delivered = alert->Generate();
  MutexHold hold(*this);
  if (kind_.retry_section && !delivered && ++attempts < AlertRetryCount.load()) {
    char path[2048];
    if (CreateSpoolFile(path, sizeof path)) {
      bool ok = alert->Write(path);
      ok = ok && WritePrivateProfileInt(kind_.retry_section, "RetryCount", attempts, path);
      if (!ok) {  // a half-written file would stay forever; drop it instead
        DeleteFileA(path);
        Forget(path);
      }
    }
  }
  if (!old_path.empty()) {
    DeleteFileA(old_path.c_str());
    Forget(old_path.c_str());
  }
}

int SpoolQueue::EnqueueAlert(QueuedAlert& alert) {
  if (!MonitorRunning.load()) return 0;
  MutexHold hold(*this);
  char path[2048];
  if (!CreateSpoolFile(path, sizeof path)) return 0;
  if (!alert.Write(path)) {
    DeleteFileA(path);
    Forget(path);
  }
  return 0;
}

int SpoolQueue::SendTestAlert(std::unique_ptr<QueuedAlert> copy) {
  {
    std::lock_guard<std::mutex> lock(test_lock_);
    if (test_pending_) return 0;
    test_alert_ = std::move(copy);
    test_pending_ = true;  // after the pointer: the sender reads it only once it sees the flag
  }
  wake_.Set();
  return 0;
}

bool SpoolQueue::WithdrawTest() {
  std::lock_guard<std::mutex> lock(test_lock_);
  if (!test_pending_) return false;
  test_alert_.reset();
  test_pending_ = false;
  return true;
}

void SpoolQueue::PurgeSpool() {
  flush_request_ = true;
  wake_.Set();
  MutexHold hold(*this);
  for (const std::string& name : ListSpool()) {
    std::string path = JoinPath(folder_, name.c_str());
    DeleteFileA(path.c_str());
  }
  ListSpool();  // what could not be deleted keeps its number
}

std::vector<std::string> SpoolQueue::ListSpool() {
  std::vector<std::string> names;
  used_.reset();
  highest_ = -1;
  used_known_ = true;
  char pattern[1024];
  snprintf(pattern, sizeof pattern, "%s*.%s", kPrefix, kind_.extension);
  std::string search = JoinPath(folder_, pattern);
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(search.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    bool canonical = false;
    int n = NumberOf(found.cFileName, kind_.extension, &canonical);
    highest_ = std::max(highest_, n);
    if (canonical) used_.set(n);
    names.emplace_back(found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  // NTFS lists in name order, and delivery order relies on it; other file
  // systems list in any order.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return lstrcmpiA(a.c_str(), b.c_str()) < 0;
  });
  return names;
}

void SpoolQueue::LoadSpool() {
  pending_.clear();
  for (const std::string& name : ListSpool()) {
    std::string path = JoinPath(folder_, name.c_str());
    if (IsFileComplete(path.c_str())) pending_.push_back(LoadAlert(path.c_str()));
  }
}

void SpoolQueue::Forget(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  bool canonical = false;
  int n = NumberOf(name, kind_.extension, &canonical);
  if (!canonical) return;
  used_.reset(n);
  if (n == highest_)
    while (highest_ >= 0 && !used_.test(highest_)) --highest_;
}

bool SpoolQueue::CreateSpoolFile(char* path, size_t size) {
  if (!used_known_) ListSpool();
  for (int tries = 0; tries <= kNumbers; ++tries) {
    int n = highest_ + 1;
    if (n >= kNumbers) {
      n = 0;
      while (n < kNumbers && used_.test(n)) ++n;
      if (n == kNumbers) return false;
    }
    snprintf(path, size, "%s\\%s%04d.%s", folder_.c_str(), kPrefix, n, kind_.extension);
    // Never empties a file that another process made meanwhile: that one
    // takes the number, and the next is tried.
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return false;
    used_.set(n);
    highest_ = std::max(highest_, n);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return true;
    }
  }
  return false;
}

namespace {
std::string QueueFolderUnder(const char* base_folder) {
  std::string module = JoinPath(base_folder ? base_folder : "", "vxm_alrt");
  CreateDirectoryA(module.c_str(), nullptr);
  std::string queue = JoinPath(module, "queue");
  CreateDirectoryA(queue.c_str(), nullptr);
  return queue;
}

bool DeliverEmail(EmailAlert& a) { return a.Generate(); }
bool DeliverAudio(AudioAlert& a) {
  a.Generate();  // played once, whatever happened
  return true;
}
bool DeliverSnmp(SnmpAlert& a) { return a.Generate(); }
}  // namespace

AlertQueues::AlertQueues(const char* base_folder, PagerSender pager)
    : folder_(QueueFolderUnder(base_folder)),
      email_(kEmailSpool, folder_.c_str(), &DeliverEmail),
      audio_(kAudioSpool, folder_.c_str(), &DeliverAudio),
      pager_(kPagerSpool, folder_.c_str(), pager),
      snmp_(kSnmpSpool, folder_.c_str(), &DeliverSnmp) {}

AlertQueues::~AlertQueues() { StopSenders(INFINITE); }

void AlertQueues::StartSenders() {
  email_.Start();
  audio_.Start();
  pager_.Start();
  snmp_.Start();
}

bool AlertQueues::StopSenders(DWORD timeout_ms) {
  MonitorRunning = 0;
  const DWORD start = GetTickCount();
  bool all = true;
  SpoolQueue* queues[] = {&email_, &audio_, &pager_, &snmp_};
  for (SpoolQueue* q : queues) {
    DWORD left = timeout_ms;
    if (timeout_ms != INFINITE) {
      DWORD spent = GetTickCount() - start;
      left = spent >= timeout_ms ? 0 : timeout_ms - spent;
    }
    all &= q->Stop(left);
  }
  return all;
}

void AlertQueues::SetPauses(const SenderPauses& pauses) {
  email_.SetPauses(pauses);
  audio_.SetPauses(pauses);
  pager_.SetPauses(pauses);
  snmp_.SetPauses(pauses);
}

}  // namespace vxalrt
