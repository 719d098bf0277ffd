// A profile's alert settings: which of the four kinds fire, and one
// settings object per kind. Section [AlertConfig] and the kinds' sections.
#pragma once
#include <memory>

#include "audio_alert.h"
#include "email_alert.h"
#include "pager_alert.h"
#include "snmp_alert.h"

namespace vxalrt {

class AlertQueues;

class AlertConfig {
 public:
  explicit AlertConfig(const char* path = nullptr);
  AlertConfig(const AlertConfig& other);
  AlertConfig& operator=(const AlertConfig&) = delete;

  void FreeAlerts();
  bool ReadFromFile(const char* path = nullptr);
  // Reads a profile of the older layout.
  bool Load(const char* path = nullptr);
  // Rewrites the whole file through a temporary copy.
  bool Save(const char* path = nullptr);
  // Writes the sections into an open writer; `path` is the file they end up in.
  bool SaveTo(IniWriter& out, const char* path);

  // Hands each enabled kind (e-mail, audio, pager, SNMP) to its queue: a
  // test goes to SendTest and is marked pending for the test window,
  // anything else is spooled. Does not wait for the deliveries.
  void SendAlerts(bool test, AlertQueues& queues);

  bool IsAudioEnabled() const { return audio_enabled_; }
  bool IsEmailEnabled() const { return email_enabled_; }
  bool IsPagerEnabled() const { return pager_enabled_; }
  bool IsSnmpEnabled() const { return snmp_enabled_; }
  void SetAudioEnabled(bool on) { audio_enabled_ = on; }
  void SetEmailEnabled(bool on) { email_enabled_ = on; }
  void SetPagerEnabled(bool on) { pager_enabled_ = on; }
  void SetSnmpEnabled(bool on) { snmp_enabled_ = on; }
  AudioAlert* GetAudioAlert() const { return audio_.get(); }
  EmailAlert* GetEmailAlert() const { return email_.get(); }
  PagerAlert* GetPagerAlert() const { return pager_.get(); }
  SnmpAlert* GetSnmpAlert() const { return snmp_.get(); }
  void SetSnmpAlert(std::unique_ptr<SnmpAlert> alert) { snmp_ = std::move(alert); }
  const char* GetFilePath() const { return CStr(file_path_); }

 private:
  bool TakePath(const char* path);

  std::unique_ptr<AudioAlert> audio_;
  std::unique_ptr<EmailAlert> email_;
  std::unique_ptr<PagerAlert> pager_;
  std::unique_ptr<SnmpAlert> snmp_;
  bool audio_enabled_ = false;
  bool email_enabled_ = false;
  bool pager_enabled_ = false;
  bool snmp_enabled_ = false;
  OptString file_path_;
};

}  // namespace vxalrt
