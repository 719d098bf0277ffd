// The section worker of an analysis session: a ring of handed hits, filled
// by the session's thread and emptied in order by the worker. See
// hit_pipeline.h.
#include "hit_pipeline.h"

#include <windows.h>


#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "CommonParsingFunctions.h"
#include "hit_classify.h"
#include "per_hit_analysis_internal.h"
#include "record_blocks.h"
#include "thread_heap.h"

namespace {

// Enough hits to ride out the uneven cost of single hits; few enough that
// the ring stays in the caches.
constexpr uint32_t kRing = 256;
// Rounds of waiting by spinning before a thread gives up its time slice or
// sleeps. A wake-up through the system costs more than many hits.
constexpr int kSpinRounds = 20000;

struct HitJob {
  HitContext context;
  AnalysisTables* tables = nullptr;
  RirRecord record{};
  HitHandOff hit{};
  bool hasPage = false;
  char page[kPageNameLen] = {};
  std::string extension;  // when it does not lie in the page name
};

void Pause() { YieldProcessor(); }

}  // namespace

class HitPipeline {
 public:
  HitPipeline() : wake_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}
  ~HitPipeline() {
    for (HitJob& job : jobs_) LineBuffer_Give(job.record.lpBuffer);
    if (wake_) CloseHandle(wake_);
  }

  bool Begin() {
    if (!wake_) return false;
    try {
      worker_ = std::thread([this] { Run(); });
    } catch (...) {
      return false;
    }
    return true;
  }

  bool Post(const HitContext& context, AnalysisTables* tables, RirRecord* record, const HitHandOff& hit) {
    if (failed_.load(std::memory_order_acquire)) return false;
    uint32_t tail = tail_.load(std::memory_order_relaxed);
    for (int round = 0; tail - head_.load(std::memory_order_acquire) >= kRing; ++round) {
      if (round < kSpinRounds)
        Pause();
      else
        SwitchToThread();
    }
    HitJob& job = jobs_[tail % kRing];
    job.context = context;
    job.tables = tables;
    // The line moves here; the record takes this slot's spent buffer back
    // for its owner to free.
    RirRecord_Move(record, &job.record, job.record.lpBuffer, job.record.dwBufferSize);
    job.hit = hit;
    job.hasPage = hit.page != nullptr;
    if (job.hasPage) {
      size_t length = strnlen(hit.page, kPageNameLen - 1);
      memcpy(job.page, hit.page, length);
      job.page[length] = '\0';
      job.hit.page = job.page;
      if (hit.extension && hit.extension >= hit.page && hit.extension <= hit.page + length) {
        job.hit.extension = job.page + (hit.extension - hit.page);
      } else if (hit.extension) {
        job.extension.assign(hit.extension);
        job.hit.extension = job.extension.c_str();
      }
    }
    tail_.store(tail + 1, std::memory_order_seq_cst);
    if (sleeping_.load(std::memory_order_seq_cst)) SetEvent(wake_);
    return true;
  }

  bool Settle() {
    uint32_t tail = tail_.load(std::memory_order_relaxed);
    for (int round = 0; head_.load(std::memory_order_acquire) != tail; ++round) {
      if (round < kSpinRounds)
        Pause();
      else
        SwitchToThread();
    }
    return !failed_.load(std::memory_order_acquire);
  }

  void End() {
    if (!worker_.joinable()) return;
    Settle();
    quit_.store(true, std::memory_order_seq_cst);
    SetEvent(wake_);
    worker_.join();
  }

 private:
  void Run() {
    ThreadHeap_Begin();
    uint32_t head = head_.load(std::memory_order_relaxed);
    for (;;) {
      int round = 0;
      while (tail_.load(std::memory_order_acquire) == head) {
        if (quit_.load(std::memory_order_acquire)) {
          Leave();
          return;
        }
        if (++round < kSpinRounds) {
          Pause();
          continue;
        }
        sleeping_.store(true, std::memory_order_seq_cst);
        if (tail_.load(std::memory_order_seq_cst) == head && !quit_.load(std::memory_order_seq_cst))
          WaitForSingleObject(wake_, INFINITE);
        sleeping_.store(false, std::memory_order_relaxed);
        round = 0;
      }
      HitJob& job = jobs_[head % kRing];
      if (!failed_.load(std::memory_order_relaxed) && !Count(job)) failed_.store(true, std::memory_order_release);
      head_.store(++head, std::memory_order_release);
    }
  }

  static int Count(HitJob& job) {
    HitState s{};
    s.context = &job.context;
    s.tables = job.tables;
    s.record = &job.record;
    s.slot = job.hit.slot;
    s.time = job.hit.time;
    s.newVisit = job.hit.newVisit;
    s.page = job.hasPage ? job.hit.page : nullptr;
    s.pathPos = job.hit.pathPos;
    s.extension = job.hit.extension;
    s.form = job.hit.form;
    s.document = job.hit.document;
    s.put = job.hit.put;
    return CountSectionSteps(s);
  }

  // What this thread kept for itself goes with it.
  static void Leave() {
    ClassifyAgent_ForgetCache();
    ForgetCompanyLookups();
    ThreadHeap_End();
  }

  HitJob jobs_[kRing];
  alignas(64) std::atomic<uint32_t> tail_{0};
  alignas(64) std::atomic<uint32_t> head_{0};
  alignas(64) std::atomic<bool> sleeping_{false};
  std::atomic<bool> failed_{false};
  std::atomic<bool> quit_{false};
  HANDLE wake_;
  std::thread worker_;
};

HitPipeline* HitPipeline_Start() {
  auto* pipeline = new (std::nothrow) HitPipeline;
  if (!pipeline) return nullptr;
  if (!pipeline->Begin()) {
    delete pipeline;
    return nullptr;
  }
  return pipeline;
}

bool HitPipeline_Settle(HitPipeline* pipeline) { return !pipeline || pipeline->Settle(); }

void HitPipeline_Stop(HitPipeline* pipeline) {
  if (!pipeline) return;
  pipeline->End();
  delete pipeline;
}

bool HitPipeline_Post(HitPipeline* pipeline, const HitContext& context, AnalysisTables* tables, RirRecord* record,
                      const HitHandOff& hit) {
  return pipeline->Post(context, tables, record, hit);
}
