/*
 * Loads, saves, copies and fires a profile's alerts. Each kind pairs an enabled flag in
 * [AlertConfig] with an object that reads and writes its own values. The path is remembered, so a
 * load or save without one reuses the last. SendAlerts passes the kinds that are switched on to
 * their queues.
 */
#include "alert_config.h"

#include "spool_queue.h"

namespace vxalrt {

namespace {
const char kSection[] = "AlertConfig";

// A kind is on only when the stored number is exactly 1: a missing key reads as 0, and a 2 also
// counts as off.
bool Flag(const char* key, const char* file) { return ReadProfileInt(kSection, key, 0, file) == 1; }

template <class T>
std::unique_ptr<T> CopyOf(const std::unique_ptr<T>& p) {
  return p ? std::make_unique<T>(*p) : nullptr;
}
}  // namespace

AlertConfig::AlertConfig(const char* path) {
  if (path) {
    ReadFromFile(path);
    return;
  }
  audio_ = std::make_unique<AudioAlert>();
  email_ = std::make_unique<EmailAlert>();
  pager_ = std::make_unique<PagerAlert>();
  snmp_ = std::make_unique<SnmpAlert>();
}

AlertConfig::AlertConfig(const AlertConfig& o)
    : audio_(CopyOf(o.audio_)),
      email_(CopyOf(o.email_)),
      pager_(CopyOf(o.pager_)),
      snmp_(CopyOf(o.snmp_)),
      audio_enabled_(o.audio_enabled_),
      email_enabled_(o.email_enabled_),
      pager_enabled_(o.pager_enabled_),
      snmp_enabled_(o.snmp_enabled_),
      file_path_(o.file_path_) {}

void AlertConfig::FreeAlerts() {
  audio_.reset();
  email_.reset();
  pager_.reset();
  snmp_.reset();
}

bool AlertConfig::TakePath(const char* path) {
  if (path && *path) file_path_ = path;
  return file_path_ && !file_path_->empty();
}

bool AlertConfig::ReadFromFile(const char* path) {
  if (!TakePath(path)) return false;
  // f points into file_path_, which FreeAlerts leaves alone, so it stays valid for all the reads
  // below.
  const char* f = GetFilePath();
  FreeAlerts();
  audio_enabled_ = Flag("audio", f);
  audio_ = std::make_unique<AudioAlert>(f);
  email_enabled_ = Flag("email", f);
  email_ = std::make_unique<EmailAlert>(f);
  pager_enabled_ = Flag("pager", f);
  pager_ = std::make_unique<PagerAlert>(f);
  snmp_enabled_ = Flag("snmp", f);
  snmp_ = std::make_unique<SnmpAlert>(f);
  return true;
}

bool AlertConfig::Load(const char* path) {
  if (!TakePath(path)) return false;
  const char* f = GetFilePath();
  FreeAlerts();
  audio_enabled_ = Flag("audio", f);
  // Built without a path, because the path constructor would read the current layout instead.
  audio_ = std::make_unique<AudioAlert>();
  audio_->ReadOlderLayout(f);
  email_enabled_ = Flag("email", f);
  email_ = std::make_unique<EmailAlert>();
  email_->ReadOlderLayout(f);
  pager_enabled_ = Flag("pager", f);
  pager_ = std::make_unique<PagerAlert>();
  pager_->ReadOlderLayout(f);
  // Nothing is read for SNMP: the alert gets its defaults and snmp_enabled_ keeps its present
  // value, false in a new object.
  snmp_ = std::make_unique<SnmpAlert>();
  return true;
}

bool AlertConfig::SaveTo(IniWriter& out, const char* path) {
  out.Int(kSection, "audio", audio_enabled_ ? 1 : 0);
  if (audio_) audio_->WriteTo(out), audio_->SetFilePath(path);
  out.Int(kSection, "email", email_enabled_ ? 1 : 0);
  if (email_) email_->WriteTo(out), email_->SetFilePath(path);
  out.Int(kSection, "pager", pager_enabled_ ? 1 : 0);
  if (pager_) pager_->WriteTo(out), pager_->SetFilePath(path);
  out.Int(kSection, "snmp", snmp_enabled_ ? 1 : 0);
  if (snmp_) snmp_->WriteTo(out), snmp_->SetFilePath(path);
  return out.ok;
}

namespace {
template <class Alert>
void Hand(bool on, Alert* alert, AlertQueue<Alert>& queue, AlertKind kind, bool test) {
  if (!on || !alert) return;
  alert->SetTestMode(test);
  if (test) {
    // Marked before the hand-over, so the mark is already set when the queue receives the test.
    TestAlertPending[kind] = 1;
    queue.SendTest(*alert);
  } else {
    queue.Enqueue(*alert);
  }
}
}  // namespace

void AlertConfig::SendAlerts(bool test, AlertQueues& queues) {
  // A cancel left over from an earlier test must be cleared before the first hand-over. A real
  // alert leaves both flags as they are.
  if (test) {
    TestAlertAbort = 0;
    PagingCancel = 0;
  }
  Hand(email_enabled_, email_.get(), queues.GetEmailQueue(), kEmailKind, test);
  Hand(audio_enabled_, audio_.get(), queues.GetAudioQueue(), kAudioKind, test);
  Hand(pager_enabled_, pager_.get(), queues.GetPagerQueue(), kPagerKind, test);
  Hand(snmp_enabled_, snmp_.get(), queues.GetSnmpQueue(), kSnmpKind, test);
}

bool AlertConfig::Save(const char* path) {
  if (!TakePath(path)) return false;
  // The alerts must record this final name, not the temporary one the writer is opened on.
  std::string target = *file_path_;
  return RewriteIniFile(target, [&](const char* temp) {
    IniWriter out{temp};
    return SaveTo(out, target.c_str());
  });
}

}  // namespace vxalrt
