/*
 * Polls one watched file and answers up or down. ProbeFile picks the local, web or FTP path by the
 * scheme of HostName; the remote paths share one session lookup, while the local one opens the
 * file itself. Each path compares what it finds with the size and times held in the config and
 * records the first baseline there, so the config must carry over from poll to poll.
 */
#include "file_monitor.h"

#include <optional>

#include "probe_dispatch.h"
#include "remote_file.h"

namespace vxalrt {
namespace {

constexpr uint32_t kFlagChangeAlert = 1;
constexpr uint32_t kFlagUnreachableAlert = 2;
// Not a setting but a remembered state: ProbeLocalFile sets it when the file cannot be opened and
// clears it when the file is back.
constexpr uint32_t kFlagWasMissing = 4;

int32_t Unreachable(const MonitorConfig& config) {
  return (config.FileMonitorFlags & kFlagUnreachableAlert) ? kProbeDown : kProbeUp;
}

// Leaves the baseline as it is, so the same difference is found again until a new baseline is
// taken.
int32_t Changed(MonitorConfig& config) {
  config.FileChanged = 1;
  return kProbeDown;
}

int32_t ProbeHttpFile(MonitorConfig& config, const RemoteFileInfo& info) {
  const bool watch = (config.FileMonitorFlags & kFlagChangeAlert) != 0;
  if (info.has_time) {
    if (!watch) return kProbeUp;
    // Zero stands for no baseline yet. Time and size are recorded and compared separately, so a
    // server that sends only one of them can still be watched.
    if (config.FileModTime == 0)
      config.FileModTime = info.time;
    else if (config.FileModTime != info.time)
      return Changed(config);
  }
  if (info.has_size && watch) {
    if (config.FileSize == 0)
      config.FileSize = info.size;
    else if (config.FileSize != info.size)
      return Changed(config);
  }
  // A server that tells neither cannot show that nothing changed.
  if (!info.has_time && !info.has_size && watch) return Changed(config);
  return kProbeUp;
}

int32_t ProbeFtpFile(MonitorConfig& config, const RemoteFileInfo& info) {
  if (!(config.FileMonitorFlags & kFlagChangeAlert)) return kProbeUp;
  if (config.FileSize == 0 && config.FileModTime == 0) {
    config.FileSize = info.size;
    config.FileModTime = info.time;
    return kProbeUp;
  }
  if (config.FileSize != info.size || config.FileModTime != info.time) return Changed(config);
  return kProbeUp;
}

int32_t ProbeLocalFile(MonitorConfig& config) {
  std::optional<ShareConnection> share;
  // The connection lasts until the function returns, so it covers the open and the queries below.
  if (config.HostName[0] == '\\') share.emplace(config.HostName, config);
  // No read or write access: only the size and times are asked for.
  HANDLE file = CreateFileA(config.HostName, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  // Any failure to open counts as missing, denied access included. A pending ResetBaseline stays
  // set for a later poll.
  if (file == INVALID_HANDLE_VALUE) {
    config.FileMonitorFlags |= kFlagWasMissing;
    return Unreachable(config);
  }
  LARGE_INTEGER size{};
  FILETIME create{}, access{}, write{};
  GetFileSizeEx(file, &size);
  GetFileTime(file, &create, &access, &write);
  CloseHandle(file);
  const uint64_t bytes = static_cast<uint64_t>(size.QuadPart);
  const uint64_t created = FileTimeValue(create), modified = FileTimeValue(write);
  auto take_baseline = [&] {
    config.FileSize = bytes;
    config.FileCreateTime = created;
    config.FileModTime = modified;
    return kProbeUp;
  };
  if (config.ResetBaseline) {
    config.ResetBaseline = false;
    return take_baseline();
  }
  // A file that comes back gets a new baseline instead of a change alert.
  if (config.FileMonitorFlags & kFlagWasMissing) {
    config.FileMonitorFlags &= ~kFlagWasMissing;
    return take_baseline();
  }
  if (config.FileSize == 0 && config.FileModTime == 0) return take_baseline();
  if (!(config.FileMonitorFlags & kFlagChangeAlert)) return kProbeUp;
  // A different creation time alone is a change, which catches a file replaced by one of equal
  // size and write time.
  if (bytes == config.FileSize && created == config.FileCreateTime && modified == config.FileModTime)
    return kProbeUp;
  return Changed(config);
}

}  // namespace

int32_t ProbeFile(MonitorConfig& config, DWORD timeout_ms) {
  const RemoteScheme scheme = RemoteSchemeOf(config.HostName);
  if (scheme == kLocalFile) return ProbeLocalFile(config);
  RemoteFileSession session(ParseRemoteUrl(config.HostName), config, timeout_ms);
  const RemoteFileInfo info = session.Look();
  if (!info.reached) return Unreachable(config);
  return scheme == kHttpFile ? ProbeHttpFile(config, info) : ProbeFtpFile(config, info);
}

}  // namespace vxalrt
