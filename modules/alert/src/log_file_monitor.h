// The Log File monitor: at each poll the lines added to a watched text
// file (local, on a share, on an FTP or web server) since the last poll;
// each line that passes the profile's filter is one incident with its own
// status-log entry, alerts and recovery step. It also reports once when
// the file cannot be reached and once when it can again.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor_entry.h"

namespace vxalrt {

enum LogComparison : uint32_t {
  kLogContains = 1,
  kLogNotContains = 2,
  kLogEquals = 4,
  kLogNotEquals = 8,
  kLogStartsWith = 16,
  kLogEndsWith = 32,
};

constexpr char kLogFileUnreachableText[] = "Failed to access specified logfile.";
constexpr char kLogFileReachableText[] = "Specified logfile is now accessible.";

// One comparison, ignoring the case of ASCII letters.
bool CompareLogText(uint32_t code, std::string_view text, std::string_view comparison);
// The fields of a line: delimiter 0 gives the whole text; 32 splits at runs
// of white space; any other character at each occurrence. Double quotes
// keep delimiters inside them; a text ending in a delimiter gets no empty
// last field.
std::vector<std::string> SplitLogFields(std::string_view text, uint32_t delimiter);
// Field number `number` (from 1) as SplitLogFields counts them; false when
// the line has fewer or the number is 0.
bool FindLogField(std::string_view text, uint32_t delimiter, uint32_t number, std::string_view& field);
// The profile's filter on one line (with its terminator).
bool LogLineMatches(const MonitorConfig& config, std::string_view line);

// Where reading must start in a file of `size` bytes so that no line of it
// is read: after its last line feed, or 0 when it has none.
uint64_t FindLogEnd(HANDLE file, uint64_t size);
// Reads [start, end) and hands every complete line (ending in "\n") to
// on_line in file order; returns the position after the last one, where
// the next poll starts.
uint64_t ReadNewLogLines(HANDLE file, uint64_t start, uint64_t end,
                         const std::function<void(std::string_view line)>& on_line);

// One incident: the status-log entry, one alert per enabled kind, and the
// profile's first recovery step.
void CheckLogFile(MonitorEntry& entry, std::string_view text);

// One poll. config: the worker's copy of the profile's settings, where the
// baseline is kept; entry: the monitor's entry (its engine reaches the
// status log, queues and module INI); may be null in which case the poll
// raises nothing. Returns 1 when the file was reached or is unchanged on
// its server, 0 when it cannot be reached.
int32_t CheckFile(MonitorEntry* entry, MonitorConfig& config, DWORD timeout_ms);

}  // namespace vxalrt
