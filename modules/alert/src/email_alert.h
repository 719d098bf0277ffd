// Settings of a profile's e-mail alert, section [Email].
#pragma once
#include <string>
#include <vector>

#include "alert_text.h"

namespace vxalrt {

// The recipients of an Address text: each run of ";", "," or blanks
// separates two, and no recipient is empty.
std::vector<std::string> SplitRecipients(const char* address);

class EmailAlert : public AlertBase {
 public:
  explicit EmailAlert(const char* path = nullptr) {
    if (path) Read(path);
  }
  EmailAlert(const EmailAlert& other) = default;

  bool Read(const char* path = nullptr);
  bool ReadOlderLayout(const char* path = nullptr) { return Read(path); }
  bool Write(const char* path = nullptr);
  bool WriteTo(IniWriter& out) const;
  static bool IsFileComplete(const char* path);

  // Sends the message to every recipient now, on the calling thread. True
  // when every recipient's server took it; otherwise only the recipients
  // that failed stay in Address, so that a spooled retry reaches just them.
  bool Generate();

  const char* GetAddress() const { return CStr(Address); }
  void SetAddress(const char* text) { Address = Opt(text); }
  const char* GetSubject() const { return CStr(Subject); }
  void SetSubject(const char* text) { Subject = Opt(text); }
  const char* GetMessage() const { return CStr(Message); }
  void SetMessage(const char* text) { Message = Opt(text); }

  OptString Address;
  OptString Subject;
  OptString Message;
};

}  // namespace vxalrt
