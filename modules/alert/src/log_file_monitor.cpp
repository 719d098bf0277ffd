/*
 * Finds the lines added to a watched log since the last poll and raises an incident for those that
 * match. CheckFile drives a poll: it gets a readable handle, either by opening the path directly
 * or by downloading a changed remote file, and compares size and times with the baseline in the
 * config. FindLogEnd or the stored FileEoln then gives the start position, ReadNewLogLines cuts
 * the new range into lines, and LogLineMatches decides which of them go to CheckLogFile. The
 * baseline is written back only after the lines were handled, so the next poll continues after the
 * last complete line.
 */
#include "log_file_monitor.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "event_recovery.h"
#include "monitor_engine.h"
#include "remote_file.h"

namespace vxalrt {
namespace {

constexpr uint32_t kFlagUnreachableAlert = 2;
// State rather than a setting: CheckFile sets this bit in FileMonitorFlags at the first failed
// poll and clears it when the file is back, which limits the alerts to one per outage.
constexpr uint32_t kFlagWasUnreachable = 4;
constexpr uint32_t kDefaultResetCutoff = 4096;

// Independent of the locale: bytes outside a to z, accented letters included, come back unchanged
// and so must match exactly.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameText(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// The caller must rule out an empty part, because part[0] is read before the loop; CompareLogText
// does so by testing for an empty comparison first.
bool ContainsText(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  const char first = Upper(part[0]);
  for (size_t i = 0; i + part.size() <= text.size(); ++i)
    if (Upper(text[i]) == first && SameText(text.data() + i, part.data(), part.size())) return true;
  return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Walks the fields of a line; on_field(begin, length) returns false to stop.
template <typename OnField>
void ForEachField(std::string_view text, uint32_t delimiter, OnField&& on_field) {
  if (delimiter == 0) {
    on_field(size_t{0}, text.size());
    return;
  }
  // Delimiter 32 stands for all white space, line terminators included, so "a b\r\n" gives "a" and
  // "b" with no trace of the line end.
  const bool blanks = delimiter == 32;
  const char mark = static_cast<char>(delimiter);
  // A quote only toggles this state and stays in the field's text. With an unclosed quote the rest
  // of the text becomes one field.
  bool quoted = false;
  size_t begin = 0, i = 0;
  const size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (c == '"') {
      quoted = !quoted;
      ++i;
      continue;
    }
    if (!quoted && (blanks ? IsBlank(c) : c == mark)) {
      if (!on_field(begin, i - begin)) return;
      ++i;
      // A run of blanks ends one field only, but a blank at the very start still ends an empty
      // first field: " a" has "" as field 1 and "a" as field 2.
      if (blanks)
        while (i < n && IsBlank(text[i])) ++i;
      begin = i;
      continue;
    }
    ++i;
  }
  if (begin < n) on_field(begin, n - begin);
}

// Read from the INI at the moment it is needed, so a changed value applies without a restart.
// Without an entry or engine there is no INI path to ask, and the default holds.
uint32_t ResetCutoff(const MonitorEntry* entry) {
  if (entry == nullptr || entry->engine == nullptr) return kDefaultResetCutoff;
  return GetPrivateProfileIntA("General", "ResetCutoff", kDefaultResetCutoff, entry->engine->IniPath().c_str());
}

std::string DownloadFolder(const MonitorEntry* entry) {
  if (entry != nullptr && entry->engine != nullptr) return entry->engine->BaseFolder();
  char folder[MAX_PATH] = "";
  GetTempPathA(sizeof folder, folder);
  return folder;
}

// The file a poll reads, with the handle, the Internet session, the share
// connection and the local copy of a remote file released at its end.
class OpenedLog {
 public:
  // The handle has to be closed before the delete: the copy is opened without FILE_SHARE_DELETE,
  // so DeleteFileA would fail while it is open.
  ~OpenedLog() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    // The copy of a remote file is not kept between polls.
    if (!copy.empty()) DeleteFileA(copy.c_str());
  }
  HANDLE file = INVALID_HANDLE_VALUE;
  // Set as soon as a name is chosen, before the download, so that a partly written copy is deleted
  // as well.
  std::string copy;
};

bool FileSize64(HANDLE file, uint64_t& size) {
  LARGE_INTEGER value{};
  if (!GetFileSizeEx(file, &value)) return false;
  size = static_cast<uint64_t>(value.QuadPart);
  return true;
}

}  // namespace

// The code is compared as a whole value, not as bit flags, so a combination such as 3 matches
// nothing. An empty comparison is contained in any text: it passes for contains, starts with and
// ends with, and fails for not contains.
bool CompareLogText(uint32_t code, std::string_view text, std::string_view comparison) {
  const bool no_text = text.empty(), no_comparison = comparison.empty();
  switch (code) {
    case kLogContains:
      return no_comparison || (!no_text && ContainsText(text, comparison));
    case kLogNotContains:
      return !no_comparison && (no_text || !ContainsText(text, comparison));
    case kLogEquals:
      // The sizes are compared first because SameText reads the given number of characters from
      // both sides without a bound of its own.
      return text.size() == comparison.size() && SameText(text.data(), comparison.data(), text.size());
    case kLogNotEquals:
      return !(text.size() == comparison.size() && SameText(text.data(), comparison.data(), text.size()));
    case kLogStartsWith:
      return no_comparison ||
             (comparison.size() <= text.size() && SameText(text.data(), comparison.data(), comparison.size()));
    case kLogEndsWith:
      return no_comparison || (comparison.size() <= text.size() &&
                               SameText(text.data() + text.size() - comparison.size(), comparison.data(),
                                        comparison.size()));
    default:
      return false;
  }
}

std::vector<std::string> SplitLogFields(std::string_view text, uint32_t delimiter) {
  std::vector<std::string> fields;
  // Returning true keeps the walk going to the last field. FindLogField uses the same walker,
  // which keeps the field numbers of the two functions in step.
  ForEachField(text, delimiter, [&](size_t begin, size_t length) {
    fields.emplace_back(text.substr(begin, length));
    return true;
  });
  return fields;
}

// The field is a view into text, not a copy, and is valid only as long as text is. On false it is
// left untouched.
bool FindLogField(std::string_view text, uint32_t delimiter, uint32_t number, std::string_view& field) {
  if (number == 0) return false;
  uint32_t seen = 0;
  bool found = false;
  ForEachField(text, delimiter, [&](size_t begin, size_t length) {
    // For number 2 the first call makes seen 1 and goes on; the second makes it 2, takes the field
    // and stops the walk.
    if (++seen < number) return true;
    field = text.substr(begin, length);
    found = true;
    return false;
  });
  return found;
}

bool LogLineMatches(const MonitorConfig& config, std::string_view line) {
  if (config.LogFileFilter == 0) return true;
  const std::string_view comparison(config.FileComparator, strnlen(config.FileComparator, sizeof config.FileComparator));
  if (config.LogFileFieldDelim == 0) return CompareLogText(config.LogFileComparison, line, comparison);
  std::string_view field;
  // A line without the wanted field never matches, not even with a "not contains" or "not equals"
  // comparison.
  if (!FindLogField(line, config.LogFileFieldDelim, config.LogFileField, field)) return false;
  return CompareLogText(config.LogFileComparison, field, comparison);
}

// Reads at an explicit offset, so the result does not depend on the handle's file pointer. A
// failed read, or one at the end of the file, gives got = 0 and returns position unchanged.
uint64_t ReadLogBlock(HANDLE file, uint64_t position, char* buffer, uint32_t size, uint32_t& got) {
  got = 0;
  OVERLAPPED at{};
  // The 64-bit position is split into two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh
  // 1.
  at.Offset = static_cast<DWORD>(position);
  at.OffsetHigh = static_cast<DWORD>(position >> 32);
  DWORD read = 0;
  if (ReadFile(file, buffer, size, &read, &at)) got = read;
  return position + got;
}

// Searches backwards in blocks, so a large file with a recent line feed costs one read. For 5000
// bytes the blocks are 2952 to 5000, 904 to 2952 and 0 to 904. An unfinished last line lies after
// the result and is reported once it is complete.
uint64_t FindLogEnd(HANDLE file, uint64_t size) {
  constexpr uint32_t kBlock = 2048;
  char block[kBlock];
  uint64_t end = size;
  while (end > 0) {
    const uint32_t want = static_cast<uint32_t>(end < kBlock ? end : kBlock);
    const uint64_t begin = end - want;
    uint32_t got = 0;
    ReadLogBlock(file, begin, block, want, got);
    if (got != want) return 0;  // the file changed under us: from the start
    // i runs one past the tested index, so begin + i is already the position after the line feed.
    for (uint32_t i = want; i > 0; --i)
      if (block[i - 1] == '\n') return begin + i;
    end = begin;
  }
  return 0;
}

uint64_t ReadNewLogLines(HANDLE file, uint64_t start, uint64_t end,
                         const std::function<void(std::string_view line)>& on_line) {
  // Larger blocks than a line needs: far fewer reads on a busy log.
  constexpr uint32_t kBlock = 64 * 1024;
  std::vector<char> block(kBlock);
  std::string carry;  // a line that began in an earlier block
  uint64_t position = start;
  // Moves only past line feeds. With "ab\ncd" from 0 to 5 the line "ab\n" is handed over and 3 is
  // returned, so "cd" is read again by the next poll.
  uint64_t next_start = start;
  while (position < end) {
    const uint32_t want = static_cast<uint32_t>(end - position < kBlock ? end - position : kBlock);
    uint32_t got = 0;
    ReadLogBlock(file, position, block.data(), want, got);
    // Nothing could be read, for instance because the file was cut short meanwhile; the lines
    // found so far still count.
    if (got == 0) break;
    const char* p = block.data();
    const char* stop = p + got;
    while (p < stop) {
      const char* nl = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(stop - p)));
      if (nl == nullptr) {
        carry.append(p, static_cast<size_t>(stop - p));
        break;
      }
      const size_t length = static_cast<size_t>(nl + 1 - p);
      if (carry.empty()) {
        // The view points into the block, which the next read overwrites, so on_line must copy
        // what it wants to keep.
        on_line(std::string_view(p, length));
      } else {
        carry.append(p, length);
        on_line(std::string_view(carry));
        carry.clear();
      }
      // Counted from the block's place in the file, which also holds for a line begun in an
      // earlier block: a line feed at index 9 of the block at 65536 gives 65546.
      next_start = position + static_cast<uint64_t>(nl + 1 - block.data());
      p = nl + 1;
    }
    position += got;
  }
  return next_start;
}

void CheckLogFile(MonitorEntry& entry, std::string_view text) {
  if (!entry.profile) return;
  const AlertProfile& profile = *entry.profile;
  const AlertConfig& own = *profile.GetAlertConfig();
  MonitorEngine* engine = entry.engine;
  const time_t now = time(nullptr);
  // ctime ends its text with a line feed, and the fallback has the same form so that the message
  // layout stays alike.
  char when[64] = "n/a\n";
  if (const char* t = ctime(&now)) lstrcpynA(when, t, sizeof when);
  // Decided once from the same time as the log entry, so that the status log and the pager queue
  // agree even if the time range ends in between.
  const bool pager_on_time = own.IsPagerEnabled() && own.GetPagerAlert()->GetTimeRange().IsActiveAt(now);

  WriteIncidentEntry(engine ? engine->Log() : nullptr, entry, now, pager_on_time);

  AlertQueues* queues = engine ? engine->Queues() : nullptr;
  if (queues) {
    // The messages are set on this local copy and not on the profile's own settings.
    AlertConfig copy(own);
    // The line may be of any length: the message is a string throughout.
    std::string body = std::string(when) + "\r\nLog File:\t" + entry.host_name + "\r\n";
    body.append(text.data(), text.size());
    if (own.IsAudioEnabled()) queues->GetAudioQueue().Enqueue(*copy.GetAudioAlert());
    const std::string mail = body + "\r\n\r\nThis alert was generated by Vexlanes.\r\n";
    if (own.IsEmailEnabled()) {
      copy.GetEmailAlert()->SetMessage(mail.c_str());
      queues->GetEmailQueue().Enqueue(*copy.GetEmailAlert());
    }
    if (own.IsSnmpEnabled()) {
      const std::string trap = body + "\r\nThis alert was generated by Vexlanes.\r\n";
      copy.GetSnmpAlert()->SetMessage(trap.c_str());
      queues->GetSnmpQueue().Enqueue(*copy.GetSnmpAlert());
    }
    if (pager_on_time) {
      PagerAlert* pager = copy.GetPagerAlert();
      // A numeric pager gets its active ID as message in place of the text.
      if (pager->IsNumeric()) {
        const char* code = pager->GetActiveID();
        pager->SetMessage(code ? code : "");
      } else {
        pager->SetMessage(mail.c_str());
      }
      queues->GetPagerQueue().Enqueue(*pager);
    }
  }
  // Runs after the alerts were queued, and also when there is no engine and so no queue.
  RunRecoveryActions(entry);
}

int32_t CheckFile(MonitorEntry* entry, MonitorConfig& config, DWORD timeout_ms) {
  const uint64_t stored_size = config.FileSize;
  const uint64_t stored_modified = config.FileModTime;
  const uint64_t stored_created = config.FileCreateTime;
  // Becomes false in one case: the server answered and the remote file has not changed. Then there
  // is no handle to read from, yet the file is not down.
  bool failure_counts = true;

  // Declared first: the share connection is cancelled after the file closed.
  std::optional<ShareConnection> share;
  OpenedLog opened;
  uint64_t modified = 0, created = 0;
  const RemoteScheme scheme = RemoteSchemeOf(config.HostName);
  if (scheme != kLocalFile) {
    RemoteFileSession session(ParseRemoteUrl(config.HostName), config, timeout_ms);
    const RemoteFileInfo info = session.Look();
    if (info.reached) {
      const uint64_t reported_time = info.has_time ? info.time : 0;
      bool changed;
      // A web server may leave out size or time. With neither, the file is downloaded at each
      // poll; a missing size alone is not taken as a change, while a missing time counts as 0 and
      // is compared with the stored time.
      if (scheme == kHttpFile)
        changed = (!info.has_time && !info.has_size) || (info.has_size && info.size != stored_size) ||
                  reported_time != stored_modified;
      else
        changed = info.size != stored_size || info.time != stored_modified;
      if (changed) {
        opened.copy = MakeDownloadName(DownloadFolder(entry));
        if (!opened.copy.empty() && session.Download(opened.copy.c_str()))
          opened.file = CreateFileA(opened.copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        modified = reported_time;
      } else {
        failure_counts = false;
      }
    }
  } else {
    share.emplace(config.HostName, config);
    // FILE_SHARE_WRITE lets the open succeed while the program that writes the log keeps it open.
    opened.file = CreateFileA(config.HostName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS, nullptr);
    FILETIME create{}, access{}, write{};
    if (opened.file != INVALID_HANDLE_VALUE && GetFileTime(opened.file, &create, &access, &write)) {
      created = FileTimeValue(create);
      modified = FileTimeValue(write);
    }
  }

  // The reset baseline branch below does not look at this flag. Left set, it would make a later
  // ordinary change look like the return of the file.
  if (config.ResetBaseline) config.FileMonitorFlags &= ~kFlagWasUnreachable;

  if (opened.file == INVALID_HANDLE_VALUE) {
    if (!failure_counts) return kProbeUp;
    // With a zeroed baseline, a file that comes back with a size or a time differs from it and is
    // examined again.
    config.FileSize = config.FileModTime = config.FileCreateTime = config.FileEoln = 0;
    config.ResetBaseline = false;
    if (entry) SetMonitorStatus(*entry, kMonitorDown, "Down");
    if (!(config.FileMonitorFlags & kFlagWasUnreachable)) {
      // Set even when no alert is wanted, because the return of the file is recognised by it.
      config.FileMonitorFlags |= kFlagWasUnreachable;
      if ((config.FileMonitorFlags & kFlagUnreachableAlert) && entry) CheckLogFile(*entry, kLogFileUnreachableText);
    }
    return kProbeDown;
  }

  uint64_t size = 0;
  FileSize64(opened.file, size);
  uint64_t eoln = config.FileEoln;
  // Decides where to start when the old position means nothing any more. With the default cutoff,
  // a file of 3000 bytes is read from the start, while one of 10000 bytes is skipped up to its
  // last line feed.
  auto reset_cutoff_rule = [&](bool& read_all) {
    if (size < ResetCutoff(entry)) {
      read_all = true;
      eoln = 0;
    } else {
      eoln = FindLogEnd(opened.file, size);
    }
  };

  if (config.ResetBaseline) {
    // Existing lines are passed over without incidents; only what is added later counts.
    eoln = FindLogEnd(opened.file, size);
  } else if (size != stored_size || created != stored_created || modified != stored_modified) {
    bool read = false;
    // Tested before the sizes: the failed poll stored size 0, so the file would otherwise pass for
    // one that has grown and be read whole, whatever the cutoff says.
    if (config.FileMonitorFlags & kFlagWasUnreachable) {
      config.FileMonitorFlags &= ~kFlagWasUnreachable;
      if (entry) SetMonitorStatus(*entry, kMonitorUp, "Up");
      if ((config.FileMonitorFlags & kFlagUnreachableAlert) && entry) CheckLogFile(*entry, kLogFileReachableText);
      reset_cutoff_rule(read);
    } else if (size < stored_size) {
      reset_cutoff_rule(read);
    } else if (size > stored_size) {
      // Growth is read from the stored position: with FileEoln 90 and a size going from 100 to
      // 150, bytes 90 to 150 are read. When only the times changed, nothing is read and the
      // position stays.
      read = true;
    }
    if (read) {
      // A position past the end (a stored value of another file) reads
      // nothing and waits for the file to be seen as changed.
      if (eoln > size) eoln = size;
      const MonitorConfig& filter = config;
      // The end is the size measured above, so lines written during the read are left for the next
      // poll.
      eoln = ReadNewLogLines(opened.file, eoln, size, [&](std::string_view line) {
        if (LogLineMatches(filter, line) && entry) CheckLogFile(*entry, line);
      });
    }
  }
  config.FileSize = size;
  config.FileModTime = modified;
  config.FileCreateTime = created;
  config.FileEoln = eoln;
  config.ResetBaseline = false;
  return kProbeUp;
}

}  // namespace vxalrt
