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

#include "common_parsing_functions.h"
#include "analysis_tables_report.h"
#include "hit_classify.h"
#include "per_hit_analysis_internal.h"
#include "record_blocks.h"
#include "spin_wait.h"
#include "thread_heap.h"

namespace {

// Enough hits to ride out the uneven cost of single hits; few enough that
// the ring stays in the caches.
constexpr uint32_t kRing = 256;
struct HitJob {
  HitContext context;
  AnalysisTables* tables = nullptr;
  RirRecord record{};
  HitHandOff hit{};
  bool hasPage = false;
  char page[kPageNameLen] = {};
  std::string extension;  // when it does not lie in the page name
  std::string visitEnds;  // visits ended before the hit (CountCapturedVisitEnds)
};

// The worker that counts ended visits (exit and single-page sections,
// which no section step touches).
constexpr int kVisitEndGroup = 0;

}  // namespace

class HitPipeline {
 public:
  ~HitPipeline() {
    for (HitJob& job : jobs_) LineBuffer_Give(job.record.lpBuffer);
  }

  bool Begin() {
    for (int group = 0; group < kSectionGroups; ++group) {
      Worker& worker = workers_[group];
      try {
        worker.thread = std::thread([this, group] { Run(group); });
      } catch (...) {
        return false;
      }
    }
    return true;
  }

  bool Post(const HitContext& context, AnalysisTables* tables, RirRecord* record, const HitHandOff& hit) {
    if (failed_.load(std::memory_order_acquire)) return false;
    uint32_t tail = tail_.load(std::memory_order_relaxed);
    // The slot is free once every worker has passed it. The workers' places
    // are asked for only when the last answer no longer leaves room: each
    // ask pulls lines that the workers keep writing.
    if (tail - passed_ >= kRing) {
      for (int round = 0; tail - (passed_ = SlowestHead()) >= kRing; ++round) WaitRound(round);
    }
    HitJob& job = jobs_[tail % kRing];
    job.context = context;
    job.tables = tables;
    // The line moves here; the record takes this slot's spent buffer back
    // for its owner to free.
    RirRecord_Move(record, &job.record, job.record.lpBuffer, job.record.dwBufferSize);
    job.hit = hit;
    // The slot's old text keeps its room for the next hit's ends.
    job.visitEnds.swap(visitEnds_);
    visitEnds_.clear();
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
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  bool Settle() {
    uint32_t tail = tail_.load(std::memory_order_relaxed);
    for (int round = 0; SlowestHead() != tail; ++round) WaitRound(round);
    // Ends noted after the last handed hit (its visitor was banned): the
    // workers are idle, so they are counted here.
    if (!visitEnds_.empty() && visitTables_) CountCapturedVisitEnds(visitTables_, visitEnds_);
    visitEnds_.clear();
    return !failed_.load(std::memory_order_acquire);
  }

  std::string* VisitEnds(AnalysisTables* tables) {
    visitTables_ = tables;
    return &visitEnds_;
  }

  // Settles and ends the workers that were started.
  void End() {
    Settle();
    quit_.store(true, std::memory_order_release);
    for (Worker& worker : workers_)
      if (worker.thread.joinable()) worker.thread.join();
  }

 private:
  struct alignas(64) Worker {
    std::atomic<uint32_t> head{0};
    std::thread thread;
  };

  uint32_t SlowestHead() const {
    uint32_t tail = tail_.load(std::memory_order_relaxed);
    uint32_t behind = 0;
    for (const Worker& worker : workers_) {
      uint32_t lag = tail - worker.head.load(std::memory_order_acquire);
      if (lag > behind) behind = lag;
    }
    return tail - behind;
  }

  void Run(int group) {
    ThreadHeap_Begin(group);
    Worker& self = workers_[group];
    uint32_t head = self.head.load(std::memory_order_relaxed);
    for (;;) {
      // No wake-up call from the session's thread: a system call per
      // handed hit would cost more than the hit.
      for (int round = 0; tail_.load(std::memory_order_acquire) == head; ++round) {
        if (quit_.load(std::memory_order_acquire)) {
          Leave();
          return;
        }
        WaitRound(round);
      }
      HitJob& job = jobs_[head % kRing];
      if (!failed_.load(std::memory_order_relaxed) && !Count(job, group))
        failed_.store(true, std::memory_order_release);
      self.head.store(++head, std::memory_order_release);
    }
  }

  static int Count(HitJob& job, int group) {
    if (group == kVisitEndGroup && !job.visitEnds.empty()) CountCapturedVisitEnds(job.tables, job.visitEnds);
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
    return CountSectionGroup(s, group);
  }

  // What this thread kept for itself goes with it.
  static void Leave() {
    ClassifyAgent_ForgetCache();
    ForgetCompanyLookups();
    ThreadHeap_End();
  }

  HitJob jobs_[kRing];
  alignas(64) std::atomic<uint32_t> tail_{0};
  alignas(64) std::atomic<bool> failed_{false};
  std::atomic<bool> quit_{false};
  Worker workers_[kSectionGroups];
  uint32_t passed_ = 0;    // every worker had passed this hit when last asked
  std::string visitEnds_;  // the session's thread's, until handed on
  AnalysisTables* visitTables_ = nullptr;
};

HitPipeline* HitPipeline_Start() {
  auto* pipeline = new (std::nothrow) HitPipeline;
  if (!pipeline) return nullptr;
  if (!pipeline->Begin()) {
    pipeline->End();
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

std::string* HitPipeline_VisitEnds(HitPipeline* pipeline, AnalysisTables* tables) {
  return pipeline->VisitEnds(tables);
}

bool HitPipeline_Post(HitPipeline* pipeline, const HitContext& context, AnalysisTables* tables, RirRecord* record,
                      const HitHandOff& hit) {
  return pipeline->Post(context, tables, record, hit);
}
