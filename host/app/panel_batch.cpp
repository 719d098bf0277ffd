// The batch command line: "/batch <file>" offers each line of the file to
// the modules; any other command line is offered as one line.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "modules.h"
#include "panel_state.h"
#include "vx_dates.h"
#include "vx_scheduler_log.h"

namespace vxh {
namespace {

// Longest batch line, without its line end.
constexpr size_t kMaxBatchLine = 2047;

// An over-long line is refused whole: cut into pieces, its tail would run
// as a line of its own.
void LogOverlongLine(const char* head) {
  std::string line = SchedulerLogLine(ReadIntlSettings(), std::time(nullptr), "/batch", 6, nullptr);
  line += "\r\n\tRefused: a line longer than 2047 characters, beginning \"";
  line.append(head, strnlen(head, 80));
  line += "...\"";
  WriteSchedulerLogLine(line);
}

}  // namespace

// 1 when a module refused the line, else 0.
int OfferBatchLine(HWND panel, const char* line, int* taken) {
  if (!line || !line[0]) return 0;
  for (const auto& m : modules()) {
    auto run = m->function<FN_VXM_RunBatchCommand>();
    if (!run) continue;
    INT_PTR result = run(panel, line);
    if (result == MR_Done) {
      ++*taken;
      return 0;
    }
    if (result != MR_NotMine) return 1;
  }
  return 0;
}

// 1 when a line failed or was too long (or the batch file could not be
// read), else 0.
int RunBatchCommandLine(HWND panel, const char* command_line, int* taken) {
  if (!command_line || !command_line[0]) return 0;
  if (_strnicmp(command_line, "/batch", 6) != 0) return OfferBatchLine(panel, command_line, taken);

  // Pieces split at blanks, tabs, '=' and '"': "/batch", then the file.
  std::string rest = command_line + 6;
  const char* separators = " \t=\"";
  size_t start = rest.find_first_not_of(separators);
  if (start == std::string::npos) return 0;
  size_t end = rest.find_first_of(separators, start);
  // A quoted name may hold blanks: take it up to its closing quote.
  if (start > 0 && rest[start - 1] == '"') end = rest.find('"', start);
  std::string file = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);

  FILE* in = std::fopen(file.c_str(), "r");
  // An unattended run must not wait for a person when its batch file is
  // missing: that counts as a failed batch.
  if (!in) return 1;
  int failed = 0;
  char line[kMaxBatchLine + 1];
  while (std::fgets(line, sizeof line, in)) {
    size_t n = std::strlen(line);
    bool ended = n > 0 && line[n - 1] == '\n';
    if (!ended && n == kMaxBatchLine) {
      // A full buffer: the line is whole only when its end comes next (the
      // text mode has turned CR LF into LF).
      int next = std::fgetc(in);
      if (next != '\n' && next != EOF) {
        LogOverlongLine(line);
        while (next != '\n' && next != EOF) next = std::fgetc(in);
        failed = 1;
        continue;
      }
    }
    if (ended) line[--n] = 0;
    if (n > 0 && line[n - 1] == '\r') line[--n] = 0;
    if (line[0]) failed |= OfferBatchLine(panel, line, taken);
  }
  std::fclose(in);
  return failed;
}

}  // namespace vxh
