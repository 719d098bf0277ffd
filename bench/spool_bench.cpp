// Alert spool under a backlog: COUNT e-mail alerts enqueued while the
// senders are stopped (as during a mail outage), then delivered to the SMTP
// server named in the program folder's VEXLANE.INI.
//   spool_bench.exe BASE_FOLDER COUNT PAUSED_SECONDS
// Prints the enqueue time per block of 500 as the backlog grows, the cost
// of one folder listing at the full backlog (what numbering by listing
// would pay per enqueue), the spool load at the start, and the delivery
// rate with the product's pauses (for PAUSED_SECONDS) and without them.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "spool_queue.h"

namespace {

int CountFiles(const std::string& pattern) {
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA(pattern.c_str(), &f);
  if (h == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
  do ++n;
  while (FindNextFileA(h, &f));
  FindClose(h);
  return n;
}

// Waits until at most `left` spool files remain or the time is up; answers
// how many were delivered meanwhile and the seconds taken.
int DeliverFor(const std::string& pattern, int start_count, double max_seconds, int left, double* took) {
  const double start = Seconds();
  int now = start_count;
  while (Seconds() - start < max_seconds && now > left) {
    Sleep(200);
    now = CountFiles(pattern);
  }
  *took = Seconds() - start;
  return start_count - now;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: spool_bench BASE_FOLDER COUNT PAUSED_SECONDS\n");
    return 2;
  }
  using namespace vxalrt;
  const char* base = argv[1];
  const int count = atoi(argv[2]);
  const double paused_seconds = atof(argv[3]);
  MonitorRunning = 1;
  AlertRetryCount = 3;
  std::string message(300, 'x');
  message = "Service W3SVC on web1 is down\r\n" + message;

  std::string pattern;
  {
    AlertQueues queues(base, nullptr);
    pattern = queues.Folder() + "\\lert*.eap";
    auto& email = queues.GetEmailQueue();
    std::vector<double> block;
    double worst = 0;
    printf("enqueue, senders stopped:\n  backlog   mean ms   max ms\n");
    for (int i = 0; i < count; ++i) {
      EmailAlert alert;
      alert.SetAddress("backlog@example.com");
      alert.SetSubject("W3SVC down");
      alert.SetProfileName("Web farm");
      alert.SetMessage(message.c_str());
      const double t = Seconds();
      email.Enqueue(alert);
      const double ms = (Seconds() - t) * 1000;
      block.push_back(ms);
      worst = std::max(worst, ms);
      if (block.size() == 500 || i + 1 == count) {
        double sum = 0;
        for (double b : block) sum += b;
        printf("  %7d   %7.3f   %6.2f\n", i + 1, sum / block.size(), worst);
        block.clear();
        worst = 0;
      }
    }
    const double t = Seconds();
    const int listed = CountFiles(pattern);
    printf("one folder listing at %d files: %.2f ms\n", listed, (Seconds() - t) * 1000);
    MonitorRunning = 0;  // the module stops with its backlog on disk
  }

  MonitorRunning = 1;
  AlertQueues queues(base, nullptr);
  double t = Seconds();
  queues.GetEmailQueue().Start();  // loads the spool before the sender runs
  printf("spool load of %d files at the start: %.2f s\n", CountFiles(pattern), Seconds() - t);
  double took = 0;
  int delivered = DeliverFor(pattern, count, paused_seconds, 0, &took);
  printf("delivery with the product's pauses: %d in %.1f s = %.2f alerts/s\n", delivered, took, delivered / took);
  queues.StopSenders(INFINITE);

  MonitorRunning = 1;
  queues.SetPauses({0, 0, 0});
  t = Seconds();
  queues.GetEmailQueue().Start();
  const int remaining = CountFiles(pattern);
  printf("spool load of %d files: %.2f s\n", remaining, Seconds() - t);
  delivered = DeliverFor(pattern, remaining, 3600, 0, &took);
  printf("delivery without pauses: %d in %.1f s = %.1f alerts/s\n", delivered, took, delivered / took);
  queues.StopSenders(INFINITE);
  return 0;
}
