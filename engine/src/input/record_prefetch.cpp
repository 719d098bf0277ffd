// The read-ahead thread of an analysis run and its ring of reads. See
// record_prefetch.h.
#include "record_prefetch.h"

#include <atomic>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "common_parsing_functions.h"
#include "error_display.h"
#include "spin_wait.h"

namespace {

// The ring counters run freely and wrap at 2^32, so this must stay a power of two: only then does
// counter % kRing move on by one slot across the wrap.
constexpr uint32_t kRing = 256;

}  // namespace

// One thread fills the ring and one empties it: only the reader stores tail_ and only Next stores
// head_, so the slots need no lock. Deferred errors go through a list with its own mutex.
class RecordPrefetch final : private ErrorSink {
 public:
  RecordPrefetch(FileInfo* info, AnalysisProfile* profile) : info_(info), profile_(profile) {}

  bool Begin() {
    try {
      reader_ = std::thread([this] { Run(); });
    } catch (...) {
      return false;
    }
    return true;
  }

  // Blocks until the reader has passed head. The reader leaves after a read with FILEINFO_END, so
  // a call after that one would wait forever.
  void Next(PrefetchedRead* read) {
    uint32_t head = head_.load(std::memory_order_relaxed);
    for (int round = 0; tail_.load(std::memory_order_acquire) == head; ++round) WaitRound(round);
    ShowErrors();
    *read = ring_[head % kRing];
    // The caller now has the record; clearing the slot keeps End from freeing it a second time.
    ring_[head % kRing].record = nullptr;
    // Last, because from this store on the reader may refill the slot.
    head_.store(head + 1, std::memory_order_release);
  }

  void End() {
    quit_.store(true, std::memory_order_release);
    // quit_ is set first so that a reader waiting on a full ring leaves its loop; only after the
    // join can the slots be touched without the counters.
    if (reader_.joinable()) reader_.join();
    for (PrefetchedRead& read : ring_) {
      RirRecord_Free(read.record);
      read.record = nullptr;
    }
    ShowErrors();
  }

 private:
  void Run() {
    Engine_DeferErrors(this);
    uint32_t tail = tail_.load(std::memory_order_relaxed);
    for (;;) {
      // The unsigned difference is the number of slots not yet taken. With tail 300 and head 44 it
      // is 256: slot 300 % 256 = 44 is still waiting to be taken, so the reader must not write it.
      for (int round = 0; tail - head_.load(std::memory_order_acquire) >= kRing; ++round) {
        if (quit_.load(std::memory_order_acquire)) return Leave();
        WaitRound(round);
      }
      if (quit_.load(std::memory_order_acquire)) return Leave();
      PrefetchedRead& read = ring_[tail % kRing];
      // The progress figures are taken before the read, since they belong to the moment just
      // before it.
      read.countBefore = FileInfo_GetRecordCount(info_);
      read.progressDue = ProgressDueAt(read.countBefore);
      read.percentKnown = read.progressDue && info_->wcNumOpen > 0;
      read.percent = read.percentKnown ? FileInfo_GetDonePercent(info_) : 0;
      read.record = nullptr;
      read.state = FileInfo_ReadRecord(info_, profile_, &read.record);
      // Publishes the slot: every field must be written before this store.
      tail_.store(++tail, std::memory_order_release);
      // After the end there is nothing more to read; the session's thread
      // asks no further.
      if (read.state == FILEINFO_END) return Leave();
    }
  }

  void Leave() { Engine_DeferErrors(nullptr); }

  void Defer(const DeferredError& error) override {
    std::lock_guard<std::mutex> hold(errorsLock_);
    try {
      errors_.push_back(error);
    } catch (...) {
    }
  }

  void ShowErrors() {
    std::vector<DeferredError> shown;
    {
      std::lock_guard<std::mutex> hold(errorsLock_);
      if (errors_.empty()) return;
      shown.swap(errors_);
    }
    // Shown after the lock is released, so the reader is not held up in Defer meanwhile.
    for (const DeferredError& error : shown) ShowDeferredError(error);
  }

  FileInfo* info_;
  AnalysisProfile* profile_;
  PrefetchedRead ring_[kRing] = {};
  // Each counter starts its own 64-byte stretch, so that one thread's stores do not keep taking
  // the other's cache line.
  alignas(64) std::atomic<uint32_t> tail_{0};
  alignas(64) std::atomic<uint32_t> head_{0};
  std::atomic<bool> quit_{false};
  std::mutex errorsLock_;
  std::vector<DeferredError> errors_;
  std::thread reader_;
};

RecordPrefetch* RecordPrefetch_Start(FileInfo* info, AnalysisProfile* profile) {
  if (!info) return nullptr;
  auto* prefetch = new (std::nothrow) RecordPrefetch(info, profile);
  if (!prefetch) return nullptr;
  if (!prefetch->Begin()) {
    delete prefetch;
    return nullptr;
  }
  return prefetch;
}

void RecordPrefetch_Next(RecordPrefetch* prefetch, PrefetchedRead* read) { prefetch->Next(read); }

void RecordPrefetch_Stop(RecordPrefetch* prefetch) {
  if (!prefetch) return;
  // Must come before the delete: destroying a std::thread that is still joinable ends the process.
  prefetch->End();
  delete prefetch;
}
