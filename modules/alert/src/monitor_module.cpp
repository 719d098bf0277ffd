/*
 * Ties the stored monitor profiles to the engine that probes them: it prepares the folders and INI
 * settings, loads one profile per file, and lets a host list, add, edit, copy and delete them.
 * Profiles are shared by pointer between the module's list and the engine, and the host sees each
 * one through a PROFILE record that the host supplies or the module owns. New and copied profiles
 * both go through CommitNewProfile, which writes the file before anything else learns of the
 * profile. Edits happen in place, so the monitor entry is claimed for their whole length.
 */
#include "monitor_module.h"

#include "editor_page.h"
#include "editor_sheet.h"

#include <algorithm>
#include <cstdio>

#include "ini_utils.h"
#include "monitor_state.h"
#include "pager_alert.h"
#include "protocol_table.h"
#include "recovery_runner.h"
#include "system_bindings.h"

namespace vxalrt {

namespace {

// Creates only the last folder of the path, so a parent has to be made before its children. A
// failure is not reported here.
void MakeFolder(const std::string& path) {
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) CreateDirectoryA(path.c_str(), nullptr);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The INI call takes text only; 16 bytes hold the longest int, "-2147483648", with its terminator.
void WriteInt(const char* section, const char* key, int value, const char* file) {
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  WritePrivateProfileStringA(section, key, text, file);
}

// The alerts are given the profile's description separately, so this has to run again after each
// step that may change it, such as an edit.
void NameAlerts(AlertProfile& profile) {
  AlertConfig* alerts = profile.GetAlertConfig();
  alerts->GetEmailAlert()->SetProfileName(profile.GetDescription());
  alerts->GetAudioAlert()->SetProfileName(profile.GetDescription());
  alerts->GetPagerAlert()->SetProfileName(profile.GetDescription());
}

}  // namespace

MonitorModule::MonitorModule(const std::string& base_folder, const std::string& logstat_dll)
    : base_folder_(base_folder) {
  // All later paths are built by plain appending: "C:\app" becomes "C:\app\", while an empty
  // folder stays empty and gives relative paths.
  if (!base_folder_.empty() && base_folder_.back() != '\\') base_folder_ += '\\';
  std::string module_folder = base_folder_ + "vxm_alrt";
  MakeFolder(module_folder);
  ini_path_ = module_folder + "\\vxm_alrt.ini";
  const char* ini = ini_path_.c_str();
  // Defaults go in only when there is no INI file at all, so values in an existing one are kept.
  if (!Exists(ini_path_)) {
    WritePrivateProfileStringA("General", "DefaultAlertWave", "alarm.wav", ini);
    WriteInt("General", "AlertRetryCount", 3, ini);
    WriteInt("General", "GenerateStartupAlerts", 1, ini);
  }
  // A missing key reads as 0, so a file just created above is stamped here as well.
  if (GetPrivateProfileIntA("General", "MinorVersion", 0, ini) < 1) {
    WriteInt("General", "MajorVersion", 1, ini);
    WriteInt("General", "MinorVersion", 1, ini);
  }
  LoadProtocolTable((module_folder + "\\ipmon.ini").c_str());
  dat_folder_ = module_folder + "\\datfiles";
  MakeFolder(dat_folder_);
  LoadProfiles();
  for (auto& p : profiles_) {
    MonitorConfig* c = p->GetMonitorConfig();
    // Set ahead of the disabled check, so that disabled profiles get it too.
    c->ResetBaseline = true;
    if (c->Disabled) continue;
    // Only the loaded copy changes; the file stays as written.
    if (c->MonitorType == MT_ODBC && !OdbcAvailable()) c->Disabled = true;
    if ((c->MonitorType == MT_SNMP_GET || c->MonitorType == MT_SNMP_TRAP) && !SnmpApiLoaded()) c->Disabled = true;
  }
  std::string queue = module_folder + "\\queue";
  MakeFolder(queue);
  MakeFolder(module_folder + "\\state");
  WIN32_FIND_DATAA f;
  HANDLE find = FindFirstFileA((queue + "\\*.aap").c_str(), &f);
  if (find != INVALID_HANDLE_VALUE) {
    // Spool files left from an earlier run are removed before the queues are created below.
    do DeleteFileA((queue + "\\" + f.cFileName).c_str());
    while (FindNextFileA(find, &f));
    FindClose(find);
  }
  AlertRetryCount = GetPrivateProfileIntA("General", "AlertRetryCount", 3, ini);
  generate_startup_alerts_ = GetPrivateProfileIntA("General", "GenerateStartupAlerts", 1, ini) != 0;
  // The engine is handed plain pointers to the queues and the log, so both must exist before it
  // and outlive it.
  queues_ = std::make_unique<AlertQueues>(base_folder_.c_str(), &SendPagerAlert);
  log_ = std::make_unique<StatusLog>();
  log_->Bind(logstat_dll.c_str());
  engine_ = std::make_unique<MonitorEngine>(base_folder_, queues_.get(), log_.get());
  engine_->SetGenerateStartupAlerts(generate_startup_alerts_);
  engine_->SetRecoveryStepRunner(&RunRecoveryStep);
}

MonitorModule::~MonitorModule() {
  // The threads are asked to end first; then the engine goes before the queues and log it points
  // to.
  StopMonitoring(130000);
  engine_.reset();
  queues_.reset();
  log_.reset();
}

void MonitorModule::LoadProfiles() {
  // The files are read into a local list without the lock, which then covers only the swap. The
  // old list is released after the lock is dropped.
  std::vector<std::shared_ptr<AlertProfile>> loaded;
  WIN32_FIND_DATAA f;
  HANDLE find = FindFirstFileA((dat_folder_ + "\\*.amp").c_str(), &f);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      // In a do-while, continue still evaluates the condition, so a folder named like a profile is
      // skipped and the search moves on.
      if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      loaded.push_back(std::make_shared<AlertProfile>((dat_folder_ + "\\" + f.cFileName).c_str()));
    } while (FindNextFileA(find, &f));
    FindClose(find);
  }
  AcquireSRWLockExclusive(&list_lock_);
  profiles_.swap(loaded);
  cursor_ = 0;
  ReleaseSRWLockExclusive(&list_lock_);
}

std::vector<std::shared_ptr<AlertProfile>> MonitorModule::Profiles() const {
  AcquireSRWLockShared(&list_lock_);
  auto copy = profiles_;
  ReleaseSRWLockShared(&list_lock_);
  return copy;
}

// Compares addresses without dereferencing the argument, so a pointer no longer in the list just
// gives null. The returned reference keeps the profile alive for the caller.
std::shared_ptr<AlertProfile> MonitorModule::Find(const AlertProfile* profile) const {
  AcquireSRWLockShared(&list_lock_);
  std::shared_ptr<AlertProfile> found;
  for (auto& p : profiles_)
    if (p.get() == profile) found = p;
  ReleaseSRWLockShared(&list_lock_);
  return found;
}

// Takes the lowest free number: with lert0000.amp and lert0002.amp present it returns
// lert0001.amp. Nothing is created here; the name is taken once the caller writes the file.
bool MonitorModule::MakeNewProfileFileName(std::string& path) const {
  char name[MAX_PATH];
  for (int n = 0; n < kProfileNameCount; ++n) {
    snprintf(name, sizeof name, "%s\\lert%04d.amp", dat_folder_.c_str(), n);
    if (!Exists(name)) {
      path = name;
      return true;
    }
  }
  return false;
}

bool MonitorModule::CommitNewProfile(const std::shared_ptr<AlertProfile>& profile, PROFILE** out,
                                     std::string* message) {
  if (out) *out = nullptr;
  std::string path;
  if (!MakeNewProfileFileName(path)) {
    if (message) *message = kNoFreeProfileName;
    return false;
  }
  // Written before the list, the records and the engine are touched, so a failure leaves all three
  // as they were.
  if (!profile->Write(path.c_str())) {
    if (message) *message = "The profile file " + path + " could not be written.";
    return false;
  }
  AcquireSRWLockExclusive(&list_lock_);
  profiles_.push_back(profile);
  ReleaseSRWLockExclusive(&list_lock_);
  auto record = std::make_unique<PROFILE>();
  profile->FillProfileRecord(record.get());
  profile->SetProfileRecord(record.get());
  NameAlerts(*profile);
  if (out) *out = record.get();
  // The vector holds pointers, so its growth does not move the PROFILE whose address the host was
  // given.
  records_.push_back(std::move(record));
  engine_->AddMonitorEntry(profile);
  return true;
}

int MonitorModule::DeleteProfile(PROFILE* record) {
  if (!record || !record->ModuleProfile) return MR_Done;
  auto* raw = static_cast<AlertProfile*>(record->ModuleProfile);
  // This reference keeps the profile alive after it leaves the list, for the file deletion and
  // engine removal below.
  std::shared_ptr<AlertProfile> profile = Find(raw);
  if (!profile) return MR_Done;
  AcquireSRWLockExclusive(&list_lock_);
  profiles_.erase(std::remove(profiles_.begin(), profiles_.end(), profile), profiles_.end());
  // Keeps the cursor inside the shortened list: with three profiles and the cursor at 2, a
  // deletion leaves two and moves it to 1.
  if (cursor_ >= profiles_.size()) cursor_ = profiles_.empty() ? 0 : profiles_.size() - 1;
  ReleaseSRWLockExclusive(&list_lock_);
  profile->DeleteFile();
  engine_->RemoveMonitorEntry(raw);
  // Detached before the record it points to may be destroyed by the erase below.
  profile->SetProfileRecord(nullptr);
  records_.erase(std::remove_if(records_.begin(), records_.end(),
                                [&](const std::unique_ptr<PROFILE>& r) { return r.get() == record; }),
                 records_.end());
  return MR_Done;
}

// Walks the list by the stored cursor; `previous` only tells a first call from a later one. With
// three profiles, a null call gives index 0, the next two give 1 and 2, and the fourth returns
// MR_EndOfList.
int MonitorModule::FindProfile(PROFILE* previous, PROFILE* refill, PROFILE** out) {
  AcquireSRWLockShared(&list_lock_);
  std::shared_ptr<AlertProfile> profile;
  if (!profiles_.empty()) {
    if (!previous) {
      cursor_ = 0;
      profile = profiles_[0];
    } else if (cursor_ + 1 < profiles_.size()) {
      profile = profiles_[++cursor_];
    }
  }
  ReleaseSRWLockShared(&list_lock_);
  if (!profile) return MR_EndOfList;
  PROFILE* record = refill;
  if (!record) {
    records_.push_back(std::make_unique<PROFILE>());
    record = records_.back().get();
  }
  profile->FillProfileRecord(record);
  profile->SetProfileRecord(record);
  NameAlerts(*profile);
  if (out) *out = record;
  return MR_Done;
}

int MonitorModule::AddProfile(HWND parent, PROFILE** out) {
  if (out) *out = nullptr;
  auto profile = std::make_shared<AlertProfile>();
  profile->GetAlertConfig()->SetAudioEnabled(true);
  editor::Editor().mail_not_configured = editor::IsMailNotConfigured(base_folder_.c_str());
  editor::RunAddWizard(parent, profile.get());
  if (!profile->GetApplied()) return MR_Failed;
  std::string message;
  if (!CommitNewProfile(profile, out, &message)) {
    MessageBoxA(parent, message.c_str(), "Alerting and Monitoring", MB_OK | MB_ICONEXCLAMATION);
    return MR_Failed;
  }
  profile->GetMonitorConfig()->ResetBaseline = true;
  return MR_Done;
}

int MonitorModule::EditProfile(HWND parent, PROFILE* record, PROFILE** out) {
  if (out) *out = record;
  std::shared_ptr<AlertProfile> profile = record ? Find(static_cast<AlertProfile*>(record->ModuleProfile)) : nullptr;
  if (!profile) return MR_Done;
  MonitorConfig* config = profile->GetMonitorConfig();
  // Copied before the sheet opens, because the edit overwrites this same config.
  std::string old_host = config->HostName;
  int32_t old_type = config->MonitorType, old_port = config->PortID;
  MonitorEntryPtr entry = engine_->FindEntry(profile.get());
  if (entry) engine_->ClaimMonitorEntry(*entry);
  {
    // The entry is claimed: no worker probes or writes this profile while
    // the sheet edits it in place.
    editor::RunEditLoop(parent, profile.get());
    if (profile->GetApplied()) {
      bool device_changed = old_host != config->HostName || old_type != config->MonitorType || old_port != config->PortID;
      if (device_changed &&
          MessageBoxA(parent,
                      "The device being monitored has changed.  The log file contains entries for the old device.\r\n\r\n"
                      "Do you want to flush the log file?",
                      "Flush History", MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // Saved before the new ID replaces it, so that the log entry can refer to both.
        uint32_t previous = profile->ProfileID;
        profile->AssignNewID();
        engine_->LogProfileInitEntry(profile.get(), previous);
      }
      if (!profile->Write())
        MessageBoxA(parent, "The profile file could not be written; the changes are kept until the program ends.",
                    "Alerting and Monitoring", MB_OK | MB_ICONEXCLAMATION);
      // Done while the claim is still held, and also after a failed write, so monitoring follows
      // the edited values in memory.
      engine_->RefreshMonitorEntry(profile.get());
    } else {
      // The sheet worked on the live profile, so a cancelled edit is undone by reading the file
      // again.
      profile->Reload();
    }
  }
  NameAlerts(*profile);
  if (entry) engine_->ReleaseClaim(*entry);
  profile->GetMonitorConfig()->ResetBaseline = true;
  profile->FillProfileRecord(record);
  return MR_Done;
}

// The sheet edits a separate object, so the source needs no claim, and cancelling simply drops the
// copy.
int MonitorModule::CopyProfile(HWND parent, PROFILE* record, PROFILE** out) {
  if (out) *out = nullptr;
  std::shared_ptr<AlertProfile> source = record ? Find(static_cast<AlertProfile*>(record->ModuleProfile)) : nullptr;
  if (!source) return MR_Failed;
  auto copy = std::make_shared<AlertProfile>(*source);
  char description[128];
  // The prefix takes 8 of the 127 usable characters, so a description longer than 119 is cut.
  snprintf(description, sizeof description, "Copy of %s", source->GetDescription());
  copy->SetDescription(description);
  editor::RunEditLoop(parent, copy.get());
  if (!copy->GetApplied()) return MR_Failed;
  std::string message;
  if (!CommitNewProfile(copy, out, &message)) {
    MessageBoxA(parent, message.c_str(), "Alerting and Monitoring", MB_OK | MB_ICONEXCLAMATION);
    return MR_Failed;
  }
  return MR_Done;
}

bool MonitorModule::StartMonitoring() {
  // A running engine counts as success and keeps the entries it has; otherwise it starts from a
  // snapshot of the list.
  if (engine_->IsRunning()) return true;
  return engine_->Start(Profiles());
}

bool MonitorModule::StopMonitoring(DWORD timeout_ms) { return engine_->Stop(timeout_ms); }

}  // namespace vxalrt
