// Spool queues of the four alert kinds. A monitor hands an alert to its
// kind's queue, which writes it to a spool file lert<NNNN>.<ext> in the
// queue folder; one sender thread per kind reads the files back in number
// order and delivers them one at a time. Failed e-mail, pager and SNMP
// alerts are spooled again under a new number until AlertRetryCount
// attempts have been made. Test alerts skip the spool and go first.
//
// Life cycle: construct (nothing runs) -> Start (loads the files left from
// an earlier run, starts the sender, counts it in LiveThreadCount) -> Stop
// (ends and joins the sender; it also ends by itself once MonitorRunning is
// 0) -> destroy (stops first, so no sender runs in unloaded code). The named mutex of the kind guards its
// files across processes and is never held while an alert is delivered.
#pragma once
#include <windows.h>

#include <atomic>
#include <bitset>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio_alert.h"
#include "email_alert.h"
#include "monitor_state.h"
#include "pager_alert.h"
#include "snmp_alert.h"
#include "sync_objects.h"

namespace vxalrt {

// What tells the kinds' queues apart.
struct SpoolKind {
  AlertKind kind;
  const char* extension;      // "eap"
  const char* mutex_name;     // the kind's named spool mutex
  const char* retry_section;  // section of "RetryCount"; null: never retried
};
extern const SpoolKind kEmailSpool, kAudioSpool, kPagerSpool, kSnmpSpool;

// Pauses of the sender loop. The defaults are the product's; tests shorten them.
struct SenderPauses {
  DWORD disabled_ms = 1000;        // while monitoring is disabled
  DWORD after_delivery_ms = 1000;  // after each spooled delivery
  DWORD rescan_ms = 5000;          // between folder scans of an empty queue
};

// One alert as the queue handles it, whatever its kind.
class QueuedAlert {
 public:
  virtual ~QueuedAlert() = default;
  // Delivers now on the calling thread; true when it counts as delivered.
  virtual bool Generate() = 0;
  // Writes the alert to `path`, which becomes its file path.
  virtual bool Write(const char* path) = 0;
  virtual const char* GetFilePath() const = 0;
  virtual void DeleteSpoolFile() = 0;
};

class SpoolQueue {
 public:
  SpoolQueue(const SpoolKind& kind, const char* queue_folder);
  virtual ~SpoolQueue();
  SpoolQueue(const SpoolQueue&) = delete;
  SpoolQueue& operator=(const SpoolQueue&) = delete;

  // Loads the spool and starts the sender thread; false when the thread
  // could not be made (it is then not counted). A second Start while the
  // sender runs does nothing.
  bool Start();
  // Ends the sender after the step it is in and waits up to `timeout_ms`
  // for it. True when no sender runs afterwards.
  bool Stop(DWORD timeout_ms);
  // Deletes every spool file of the kind and drops what the sender loaded.
  void PurgeSpool();
  // Makes a new empty spool file with the next number: one above the
  // highest in use, or the lowest free one once 9999 is taken. False when
  // none could be made (all 10,000 numbers taken, or the folder missing).
  // `path` receives its full path. The caller holds the spool mutex.
  bool CreateSpoolFile(char* path, size_t size);

  // Takes back a test that the sender has not begun; true when there was
  // one. The test window calls it when no sender runs to deliver it.
  bool WithdrawTest();

  void SetPauses(const SenderPauses& pauses) { pauses_ = pauses; }
  const SpoolKind& Kind() const { return kind_; }
  const std::string& Folder() const { return folder_; }
  bool IsSenderRunning() const;

 protected:
  // Spools the alert unless monitoring has stopped; always 0.
  int EnqueueAlert(QueuedAlert& alert);
  // Keeps the copy for delivery before anything spooled; ignored while a
  // test of the kind waits. Always 0.
  int SendTestAlert(std::unique_ptr<QueuedAlert> copy);
  virtual bool IsFileComplete(const char* path) const = 0;
  virtual std::unique_ptr<QueuedAlert> LoadAlert(const char* path) const = 0;

 private:
  class MutexHold;
  friend class MutexHold;
  static unsigned __stdcall SenderEntry(void* self);
  unsigned Run();
  bool Running() const { return MonitorRunning.load() && !stop_request_.load(); }
  // Reloads the pending list from the folder. The caller holds the mutex.
  void LoadSpool();
  void DeliverSpooled(std::unique_ptr<QueuedAlert> alert);
  void Pause(DWORD ms);
  // The kind's file names in the folder, in number order; refreshes the
  // numbers in use.
  std::vector<std::string> ListSpool();
  void Forget(const char* path);

  const SpoolKind& kind_;
  std::string folder_;
  SyncMutex mutex_;
  SyncEvent wake_;  // stops a sender's pause early
  HANDLE thread_ = nullptr;
  uint32_t thread_id_ = 0;
  SenderPauses pauses_;
  std::atomic<bool> stop_request_{false};
  std::atomic<bool> flush_request_{false};
  std::atomic<bool> test_pending_{false};
  std::unique_ptr<QueuedAlert> test_alert_;
  std::mutex test_lock_;  // hands test_alert_ between the page and the sender
  std::deque<std::unique_ptr<QueuedAlert>> pending_;  // the sender's alone
  // Threads of this process take this before the named mutex, so they
  // exclude each other even when the named one could not be made.
  std::mutex local_;
  // Which numbers the kind's files use, so that an enqueue numbers its file
  // without listing the folder (monitors wait for it, and a backlog during
  // a mail outage makes listings long). Rebuilt from every listing; guarded
  // by the spool mutex.
  std::bitset<10000> used_;
  int highest_ = -1;  // highest number a listing or a creation has seen
  bool used_known_ = false;
};

// The queue of one kind. `Deliver` sends one alert now and answers whether
// it counts as delivered (the audio queue ignores the answer).
template <class Alert>
class AlertQueue : public SpoolQueue {
 public:
  using Deliver = bool (*)(Alert& alert);
  AlertQueue(const SpoolKind& kind, const char* queue_folder, Deliver deliver)
      : SpoolQueue(kind, queue_folder), deliver_(deliver) {}
  ~AlertQueue() override { Stop(INFINITE); }

  // The caller keeps its alert; the alert's file path becomes the spool file.
  int Enqueue(Alert& alert) {
    Held held(&alert, nullptr, deliver_);
    return EnqueueAlert(held);
  }
  int SendTest(const Alert& alert) {
    auto copy = std::make_unique<Alert>(alert);
    Alert* raw = copy.get();
    return SendTestAlert(std::make_unique<Held>(raw, std::move(copy), deliver_));
  }

 private:
  class Held : public QueuedAlert {
   public:
    Held(Alert* a, std::unique_ptr<Alert> owned, Deliver d) : alert_(a), owned_(std::move(owned)), deliver_(d) {}
    bool Generate() override { return deliver_ && deliver_(*alert_); }
    // A new spool file: each section goes in with one write.
    bool Write(const char* path) override {
      alert_->SetFilePath(path);
      IniWriter out{path};
      out.gather = true;
      const bool written = alert_->WriteTo(out);
      return out.Flush() && written;
    }
    const char* GetFilePath() const override { return alert_->GetFilePath(); }
    void DeleteSpoolFile() override { alert_->DeleteSpoolFile(); }

   private:
    Alert* alert_;
    std::unique_ptr<Alert> owned_;
    Deliver deliver_;
  };
  bool IsFileComplete(const char* path) const override { return Alert::IsFileComplete(path); }
  std::unique_ptr<QueuedAlert> LoadAlert(const char* path) const override {
    auto a = std::make_unique<Alert>(path);
    Alert* raw = a.get();
    return std::make_unique<Held>(raw, std::move(a), deliver_);
  }
  Deliver deliver_;
};

// Delivers one pager alert (by modem or web form, as its settings say) on
// the calling thread; true when it counts as sent. The pager code provides
// it; the module hands it to AlertQueues.
using PagerSender = bool (*)(PagerAlert& alert);

// The module's four queues on the queue folder "vxm_alrt\queue" under the
// program folder, which is made when missing.
class AlertQueues {
 public:
  AlertQueues(const char* base_folder, PagerSender pager);
  ~AlertQueues();

  AlertQueue<EmailAlert>& GetEmailQueue() { return email_; }
  AlertQueue<AudioAlert>& GetAudioQueue() { return audio_; }
  AlertQueue<PagerAlert>& GetPagerQueue() { return pager_; }
  AlertQueue<SnmpAlert>& GetSnmpQueue() { return snmp_; }
  const std::string& Folder() const { return email_.Folder(); }

  // The monitor thread calls this after it has set MonitorRunning: starts
  // the senders in the order e-mail, audio, pager, SNMP.
  void StartSenders();
  // Clears MonitorRunning and joins every sender; true when none is left.
  // Undelivered spool files stay for the next start.
  bool StopSenders(DWORD timeout_ms);
  void SetPauses(const SenderPauses& pauses);

 private:
  std::string folder_;
  AlertQueue<EmailAlert> email_;
  AlertQueue<AudioAlert> audio_;
  AlertQueue<PagerAlert> pager_;
  AlertQueue<SnmpAlert> snmp_;
};

}  // namespace vxalrt
