// Sets the regional date settings of WIN.INI [intl] (which Windows keeps in
// the user's registry) for one test and puts back what was there, present or
// absent, when it goes.
#pragma once

#include <windows.h>

#include <string>

namespace schedtest {

class IntlOverride {
 public:
  IntlOverride() {
    for (int i = 0; i < 3; ++i) {
      char old[16] = {};
      GetProfileStringA("intl", kKeys[i], kAbsent, old, sizeof old);
      saved_[i] = old;
    }
  }
  ~IntlOverride() {
    for (int i = 0; i < 3; ++i)
      WriteProfileStringA("intl", kKeys[i], saved_[i] == kAbsent ? nullptr : saved_[i].c_str());
  }
  IntlOverride(const IntlOverride&) = delete;
  IntlOverride& operator=(const IntlOverride&) = delete;

  // Null removes a key.
  void set(const char* order, const char* date_sep, const char* time_sep) const {
    const char* values[3] = {order, date_sep, time_sep};
    for (int i = 0; i < 3; ++i) WriteProfileStringA("intl", kKeys[i], values[i]);
  }

 private:
  static constexpr const char* kKeys[3] = {"iDate", "sDate", "sTime"};
  static constexpr const char* kAbsent = "\x01";
  std::string saved_[3];
};

}  // namespace schedtest
