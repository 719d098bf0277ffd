/*
 * Moves a profile between memory and its file. Read picks the older or the current layout by the
 * stored minor version and builds both config objects anew; Write puts everything into one
 * temporary file in the current layout, under the module-wide lock. FilePath links the two: it is
 * kept from the last call that named a path and serves later calls without one.
 */
#include "alert_profile.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace vxalrt {

namespace {
const char kSection[] = "Profile";

// lstrcpynA copies at most size - 1 characters and adds the terminator, so long text is cut; null
// gives an empty field.
void Copy(char* field, size_t size, const char* text) { lstrcpynA(field, text ? text : "", static_cast<int>(size)); }

// The static is built on first use, which C++ makes thread-safe. A critical section lets its owner
// enter again, so Write can run inside a caller's ProfileWriteLock.
CRITICAL_SECTION& WriteLock() {
  struct Holder {
    CRITICAL_SECTION section;
    Holder() { InitializeCriticalSection(&section); }
  };
  static Holder holder;
  return holder.section;
}

// Stored as unsigned decimal text: an ID such as 3000000000 would not fit a signed 32-bit integer.
// Read parses it back with ParseUnsigned32.
void WriteId(IniWriter& out, uint32_t id) {
  char text[16];
  snprintf(text, sizeof text, "%u", id);
  out.Str(kSection, "ProfileID", text);
}
}  // namespace

ProfileWriteLock::ProfileWriteLock() { EnterCriticalSection(&WriteLock()); }
ProfileWriteLock::~ProfileWriteLock() { LeaveCriticalSection(&WriteLock()); }

AlertProfile::AlertProfile(const char* path)
    : monitor_(std::make_unique<MonitorConfig>()), alert_(std::make_unique<AlertConfig>()) {
  // Comes before Read, so a file without a ProfileID still leaves the profile with an ID.
  NewID();
  if (path) Read(path);
}

// Both configs of the source must exist, so a profile just cleared cannot be copied. The copy
// keeps FilePath but gets a new ID, and starts without a profile record.
AlertProfile::AlertProfile(const AlertProfile& o)
    : MajorVersion(o.MajorVersion),
      MinorVersion(o.MinorVersion),
      Applied(o.Applied),
      EditMode(o.EditMode),
      monitor_(std::make_unique<MonitorConfig>(*o.monitor_)),
      alert_(std::make_unique<AlertConfig>(*o.alert_)) {
  memcpy(Description, o.Description, sizeof Description);
  memcpy(LogPath, o.LogPath, sizeof LogPath);
  memcpy(FilePath, o.FilePath, sizeof FilePath);
  NewID();
}

// FilePath and ProfileID survive, which Read relies on. Both configs are null until they are
// rebuilt.
void AlertProfile::Clear() {
  Description[0] = '\0';
  LogPath[0] = '\0';
  MajorVersion = kCurrentMajorVersion;
  MinorVersion = kCurrentMinorVersion;
  monitor_.reset();
  alert_.reset();
}

void AlertProfile::NewID() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // The low 32 bits of a 100-nanosecond count wrap about every 429 seconds, so a larger ID is not
  // necessarily a newer one.
  ProfileID = now.dwLowDateTime;
}

bool AlertProfile::Read(const char* path) {
  if (path && *path) Copy(FilePath, sizeof FilePath, path);
  if (!FilePath[0]) return false;
  const char* f = FilePath;
  Clear();
  MajorVersion = static_cast<uint32_t>(ReadProfileInt(kSection, "MajorVersion", kCurrentMajorVersion, f));
  MinorVersion = static_cast<uint32_t>(ReadProfileInt(kSection, "MinorVersion", kCurrentMinorVersion, f));
  Copy(Description, sizeof Description, ReadProfileString(kSection, "Description", "", f, 79).c_str());
  Copy(LogPath, sizeof LogPath, ReadProfileString(kSection, "LogPath", "", f, 259).c_str());
  std::string id = ReadProfileString(kSection, "ProfileID", "", f, 99);
  if (!id.empty()) ProfileID = ParseUnsigned32(id.c_str());
  // With the current minor version 1, a stored 0 takes the older layout; a missing key defaults to
  // 1 and takes the current one.
  if (MinorVersion < kCurrentMinorVersion) {
    alert_ = std::make_unique<AlertConfig>();
    alert_->Load(f);
    monitor_ = std::make_unique<MonitorConfig>();
    monitor_->ReadOldFormat(f);
  } else {
    alert_ = std::make_unique<AlertConfig>(f);
    monitor_ = std::make_unique<MonitorConfig>(f);
  }
  return true;
}

bool AlertProfile::Write(const char* path) {
  ProfileWriteLock lock;
  if (path && *path) Copy(FilePath, sizeof FilePath, path);
  if (!FilePath[0]) return false;
  std::string target = FilePath;
  bool ok = RewriteIniFile(target, [&](const char* temp) {
    IniWriter out{temp};
    out.Int(kSection, "MajorVersion", kCurrentMajorVersion);
    out.Int(kSection, "MinorVersion", kCurrentMinorVersion);
    out.Str(kSection, "Description", Description);
    out.Str(kSection, "LogPath", LogPath);
    WriteId(out, ProfileID);
    if (alert_) alert_->SaveTo(out, target.c_str());
    if (monitor_) monitor_->WriteTo(out);
    return out.ok;
  });
  // The versions in memory change only after success, so a failed write leaves them as they were.
  if (ok) {
    MajorVersion = kCurrentMajorVersion;
    MinorVersion = kCurrentMinorVersion;
    if (monitor_) Copy(monitor_->FilePath, sizeof monitor_->FilePath, target.c_str());
  }
  return ok;
}

void AlertProfile::AssignNewID() {
  NewID();
  if (!FilePath[0]) return;
  // Changes just the ID key in the existing file, without a rewrite.
  IniWriter out{FilePath};
  WriteId(out, ProfileID);
}

bool AlertProfile::DeleteFile() { return FilePath[0] && ::DeleteFileA(FilePath) != 0; }

void AlertProfile::SetDescription(const char* text) {
  if (text && *text) Copy(Description, sizeof Description, text);
}

void AlertProfile::FillProfileRecord(PROFILE* r) {
  memset(r, 0, sizeof *r);
  r->Version = static_cast<INT32>(MajorVersion);
  r->Kind = kAlertModuleKind;
  Copy(r->Name, sizeof r->Name, Description[0] ? Description : "N/A");
  const char* host = monitor_ ? monitor_->GetHostName() : "";
  Copy(r->Detail, sizeof r->Detail, host[0] ? host : "N/A");
  Copy(r->ModuleText1, sizeof r->ModuleText1, "N/A");
  Copy(r->ModuleText2, sizeof r->ModuleText2, FilePath[0] ? FilePath : "N/A");
  // The record borrows this pointer, so the profile must outlive its use.
  r->ModuleProfile = this;
}

}  // namespace vxalrt
