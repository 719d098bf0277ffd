// Reading the status log into a run's events and summarising them into
// up-time and down-time figures.
#include <cstdlib>
#include <cstring>

#include "alert_report.h"

namespace vxalrt::report {

// Reads the status log through a library loaded at run time and turns the entries of one profile
// into up and down figures. ReadReportEvents filters each entry, normalises it and copies it into
// the run's field pool, then adds a closing GOODBYE. SummariseEvents must come after it: it walks
// those events in order, feeds their kinds to a Summariser and writes the totals. It also rewrites
// the kind text of entries it finds faulty, so the events themselves change during the pass.
const char* const kTimeRangeNames[6] = {"All of log", "Today",      "Yesterday",
                                        "This month", "Last month", "Last 50 log entries"};

namespace {

constexpr int kLast = 50;

bool Is(const char* text, const char* word) { return _stricmp(text, word) == 0; }

// strncpy adds no terminator when the text fills the field, so the last byte is set by hand.
void SetText(VXLS_READ_FIELD& f, const char* text) {
  strncpy(f.text, text, sizeof f.text - 1);
  f.text[sizeof f.text - 1] = '\0';
}

bool LocalTime(time_t t, tm* out) { return localtime_s(out, &t) == 0; }

enum class Monitor { kNone, kRunning, kStopped };
enum class State { kOther, kUp, kDown };

// Tracks the state between entries. open is the length of the current up or down stretch so far
// and last_change the time it was last extended to. The up and down flags mark a state already
// counted, so repeated UP entries raise ups once.
struct Summariser {
  AlertReportTotals& s;
  Monitor monitor = Monitor::kNone;
  State previous = State::kOther;
  int64_t open = 0, last_change = 0;
  bool up = false, down = false;

  void Reset() {
    // The names describe the profile rather than the stretch being measured, so they survive the
    // reset.
    std::string host = s.host_name, device = s.device_name, type = s.device_type;
    s = AlertReportTotals{};
    s.host_name = host, s.device_name = device, s.device_type = type;
    monitor = Monitor::kNone;
    previous = State::kOther;
    open = last_change = 0;
    up = down = false;
  }

  // A negative value means that no stretch has been closed yet; SummariseEvents turns what is
  // still negative into 0 at the end.
  static void Close(int64_t stretch, int64_t& shortest, int64_t& longest) {
    if (shortest < 0 || stretch < shortest) shortest = stretch;
    if (longest < 0 || stretch > longest) longest = stretch;
  }

  // A change in the same second as the last one adds nothing and leaves the
  // open stretch open.
  void Account(int64_t t, State next) {
    // UP at 100, UP at 160 and DOWN at 400 add 60 and then 240: up_time is 300, and one stretch of
    // 300 is closed. UP at 430 then closes a down stretch of 30.
    int64_t d = t - last_change;
    if (d > 0 && previous == State::kUp) {
      open += d;
      s.up_time += d;
      if (next != State::kUp) Close(open, s.min_up, s.max_up), open = 0;
    } else if (d > 0 && previous == State::kDown) {
      open += d;
      s.down_time += d;
      if (next != State::kDown) Close(open, s.min_down, s.max_down), open = 0;
    }
    last_change = t;
    previous = next;
  }

  // Kinds not named here, such as STATUS_ACTION or INVALID_FIELD, leave the figures alone.
  void Kind(VXLS_READ_FIELD& f, int64_t t) {
    const char* k = f.text;
    if (Is(k, "HELLO")) {
      // A second HELLO without a GOODBYE between them means the monitor ended without logging it.
      // The flags are kept then, so the same state is not counted again.
      if (monitor == Monitor::kRunning) SetText(f, "CARTRIDGE_CRASH");
      else up = down = false;
      monitor = Monitor::kRunning;
      // Moves the time without calling Account, so the gap before a HELLO is not counted. With UP
      // at 700, HELLO at 1000 and DOWN at 1060, only 60 is added to the up time.
      last_change = t;
    } else if (Is(k, "GOODBYE")) {
      if (monitor == Monitor::kStopped) SetText(f, "CARTRIDGE_CRASH");
      else up = down = false;
      monitor = Monitor::kStopped;
      // Closes the open stretch, so time while the monitor is stopped counts as neither up nor
      // down.
      Account(t, State::kOther);
    } else if (Is(k, "UP") || Is(k, "STATUS_UP") || Is(k, "INIT_UP")) {
      if (!up) ++s.ups, up = true, down = false;
      Account(t, State::kUp);
    } else if (Is(k, "DOWN") || Is(k, "STATUS_DOWN") || Is(k, "INIT_DOWN")) {
      if (!down) ++s.downs, down = true, up = false;
      Account(t, State::kDown);
    } else if (Is(k, "DISABLED") || Is(k, "STATUS_DISABLED") || Is(k, "INIT_DISABLED")) {
      up = down = false;
      Account(t, State::kOther);
    }
  }
};

}  // namespace

// Compares calendar days and months in local time, not spans of 24 hours. The last-50 range lets
// every entry pass here, since ReadReportEvents trims the list afterwards.
bool InTimeRange(time_t entry, time_t now, int range) {
  if (range == kAllOfLog || range == kLast50) return true;
  tm e{}, n{};
  if (!LocalTime(entry, &e) || !LocalTime(now, &n)) return false;
  switch (range) {
    case kToday: return e.tm_year == n.tm_year && e.tm_yday == n.tm_yday;
    case kThisMonth: return e.tm_year == n.tm_year && e.tm_mon == n.tm_mon;
    case kYesterday: {
      // tm_yday counts from 0, so 0 is 1 January and the day before it lies in another year.
      if (n.tm_yday > 0) return e.tm_year == n.tm_year && e.tm_yday == n.tm_yday - 1;
      // On 1 January: the last day of the year before, leap year or not.
      return e.tm_year == n.tm_year - 1 && e.tm_mon == 11 && e.tm_mday == 31;
    }
    case kLastMonth:
      // tm_mon counts from 0; in January the month before is December, 11, of the previous year.
      if (n.tm_mon > 0) return e.tm_year == n.tm_year && e.tm_mon == n.tm_mon - 1;
      return e.tm_year == n.tm_year - 1 && e.tm_mon == 11;
    default: return false;
  }
}

// Keeps entries of the given profile, and HELLO or GOODBYE entries once one of the profile's
// entries has been kept. The caller must pass the same seen flag for the whole log, starting at
// false.
bool FilterStatusLogEntry(const VXLS_READ_FIELD* fields, int count, int profile_id, int range, time_t now,
                          bool* seen) {
  if (count < 1 || !InTimeRange(fields[0].time, now, range)) return false;
  for (int i = 0; i < count; ++i) {
    const VXLS_READ_FIELD& f = fields[i];
    if (f.id == 8 && atoi(f.text) == profile_id) return *seen = true;
    if (f.id == 4 && *seen && (Is(f.text, "HELLO") || Is(f.text, "GOODBYE"))) return true;
  }
  return false;
}

// Folds a two-field kind into one: field 4 "STATUS" followed by field 5 "DOWN" becomes a hidden
// field and a field 4 "STATUS_DOWN". Later code then needs to look at field 4 alone. The entry is
// changed in place.
void NormaliseEntry(VXLS_READ_FIELD* fields, int count) {
  const char* marked = nullptr;  // "STATUS" or "INIT"
  for (int i = 0; i < count; ++i) {
    VXLS_READ_FIELD& f = fields[i];
    if (f.id == 4 && (Is(f.text, "STATUS") || Is(f.text, "INIT"))) {
      marked = Is(f.text, "STATUS") ? "STATUS" : "INIT";
      f.id = kHiddenField;
    } else if (f.id == 5 && marked) {
      bool status = marked[0] == 'S';
      const char* kind = Is(f.text, "DISABLED") ? (status ? "STATUS_DISABLED" : "INIT_DISABLED")
                         : Is(f.text, "DOWN")   ? (status ? "STATUS_DOWN" : "INIT_DOWN")
                         : Is(f.text, "UP")     ? (status ? "STATUS_UP" : "INIT_UP")
                                                : (status ? "STATUS_ACTION" : "INIT_UP");
      f.id = 4;
      SetText(f, kind);
      marked = nullptr;
    }
  }
}

bool ReadReportEvents(AlertReportRun& run, const std::string& dll_path, const std::string& log_path, int range,
                      const std::function<bool(int line)>& pump) {
  // This flag makes Windows look for the library's own dependencies in the library's folder, which
  // calls for a full path.
  HMODULE lib = LoadLibraryExA(dll_path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!lib) return false;
  auto startup = reinterpret_cast<decltype(&VXLS_LogStatusFileStartup)>(
      reinterpret_cast<void*>(GetProcAddress(lib, "VXLS_LogStatusFileStartup")));
  auto read = reinterpret_cast<decltype(&VXLS_ReadEntryFromLogStatusFile)>(
      reinterpret_cast<void*>(GetProcAddress(lib, "VXLS_ReadEntryFromLogStatusFile")));
  auto free_entry = reinterpret_cast<decltype(&VXLS_FreeMemory)>(
      reinterpret_cast<void*>(GetProcAddress(lib, "VXLS_FreeMemory")));
  auto cleanup = reinterpret_cast<decltype(&VXLS_LogStatusFileCleanup)>(
      reinterpret_cast<void*>(GetProcAddress(lib, "VXLS_LogStatusFileCleanup")));
  if (!startup || !read || !free_entry || !cleanup) {
    FreeLibrary(lib);
    return false;
  }
  // Entries are copied into blocks of fields that never move, so that the
  // library may go when the read ends and a long log costs neither an
  // allocation per entry nor the copying of a growing array.
  auto keep = [&](const VXLS_READ_FIELD* entry, int count) {
    FieldPool& pool = run.field_pool;
    // An entry is never split between blocks, because its event points to one run of fields. The
    // rest of the old block stays unused.
    if (pool.blocks.empty() || pool.used + count > FieldPool::kBlock) {
      pool.blocks.emplace_back(new VXLS_READ_FIELD[FieldPool::kBlock]);
      pool.used = 0;
    }
    AlertReportEvent e;
    e.count = count;
    e.profile_id = run.profile_id;
    e.fields = pool.blocks.back().get() + pool.used;
    memcpy(e.fields, entry, sizeof(VXLS_READ_FIELD) * count);
    pool.used += count;
    run.events.push_back(e);
  };
  VXLS_READER_STATE state{};
  startup(log_path.c_str(), &state);
  bool seen = false;
  for (int line = 1;; ++line) {
    // Stopping early is not an error: the entries read so far are kept and the function still
    // returns true.
    if (pump && !pump(line)) break;
    int count = 0;
    VXLS_READ_FIELD* entry = read(nullptr, &state, 0, nullptr, 0, &count, nullptr);
    if (!entry) break;
    if (count > 0 && FilterStatusLogEntry(entry, count, run.profile_id, range, run.clock(), &seen)) {
      // Must come before keep, which copies the fields as they are at that moment.
      NormaliseEntry(entry, count);
      keep(entry, count);
    }
    // The library allocated the entry, so the library's own function frees it, after the fields
    // have been copied.
    free_entry(&entry, count);
  }
  // The cleanup code lives in the library, so it has to run before the library is released.
  cleanup(&state);
  FreeLibrary(lib);

  // Ends the list at the present time, so that a state still open at the end of the log is counted
  // up to now. It also means the list is never empty after a successful read.
  VXLS_READ_FIELD goodbye{};
  goodbye.id = 4;
  SetText(goodbye, "GOODBYE");
  goodbye.time = static_cast<int32_t>(run.clock());
  keep(&goodbye, 1);
  if (range == kLast50 && run.events.size() > static_cast<size_t>(kLast)) {
    // With 120 entries kept there are 121 events including the closing GOODBYE; 71 are dropped
    // from the front and the latest 50 stay.
    size_t drop = run.events.size() - kLast;
    run.events.erase(run.events.begin(), run.events.begin() + static_cast<std::ptrdiff_t>(drop));
  }
  return true;
}

void SummariseEvents(AlertReportRun& run, const std::function<bool(int index)>& pump) {
  Summariser sum{run.totals};
  sum.Reset();
  int64_t previous_time = 0;
  for (size_t i = 0; i < run.events.size(); ++i) {
    if (pump && !pump(static_cast<int>(i) + 1)) break;
    AlertReportEvent& e = run.events[i];
    int64_t t = e.fields[0].time;
    // A step back in time discards the figures so far. With times 500, 900, 300 and 350, the entry
    // at 300 is marked and skipped, and the totals start afresh at 350.
    if (t < previous_time) {
      for (int j = 0; j < e.count; ++j)
        if (e.fields[j].id == 4) {
          SetText(e.fields[j], "OUT_OF_SEQUENCE");
          break;
        }
      sum.Reset();
      previous_time = 0;
      continue;
    }
    previous_time = t;
    run.totals.end_time = t;
    if (!run.totals.start_time) run.totals.start_time = t;
    int actions = 0;
    for (int j = 0; j < e.count; ++j) {
      VXLS_READ_FIELD& f = e.fields[j];
      // Valid ids are 1 to 12 and the hidden one. The search starts at the bad field, so a kind
      // further on is overwritten before Kind sees it, while one already passed has been counted.
      if (f.id > kHiddenField || ((f.id < 1 || f.id > 12) && f.id != kHiddenField)) {
        for (int k = j; k < e.count; ++k)
          if (e.fields[k].id == 4) {
            SetText(e.fields[k], "INVALID_FIELD");
            break;
          }
      } else if (f.id == 1) {
        if (run.totals.host_name.empty()) run.totals.host_name = f.text;
      } else if (f.id == 6) {
        ++actions;
      } else if (f.id == 4) {
        // Only the actions listed after the kind field belong to the event.
        actions = 0;
        sum.Kind(f, t);
      }
    }
    e.actions = actions;
  }
  AlertReportTotals& s = run.totals;
  for (int64_t* v : {&s.min_up, &s.max_up, &s.min_down, &s.max_down})
    if (*v < 0) *v = 0;
  // Leaves out the closing GOODBYE that ReadReportEvents added.
  s.script_events = run.events.empty() ? 0 : static_cast<int>(run.events.size()) - 1;
}

}  // namespace vxalrt::report
