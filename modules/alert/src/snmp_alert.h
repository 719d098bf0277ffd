// Settings of a profile's SNMP trap alert, section [SNMP].
#pragma once
#include "alert_text.h"

namespace vxalrt {

class SnmpAlert : public AlertBase {
 public:
  explicit SnmpAlert(const char* path = nullptr) {
    if (path) Read(path);
  }
  SnmpAlert(const SnmpAlert& other) = default;

  bool Read(const char* path = nullptr);
  bool Write(const char* path = nullptr);
  bool WriteTo(IniWriter& out) const;
  static bool IsFileComplete(const char* path);

  // Hands "Alert: " and the message to the program, which sends it as a
  // trap. Always true: the program reports nothing back.
  bool Generate();

  const char* GetMessage() const { return CStr(Message); }
  void SetMessage(const char* text) { Message = Opt(text); }
  const char* GetAddress() const { return Address; }
  void SetAddress(const char* text);

  OptString Message;
  char Address[2048] = "";
  char Community[256] = "";
};

}  // namespace vxalrt
