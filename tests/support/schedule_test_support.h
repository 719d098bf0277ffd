// Helpers for the tests of report schedules and memorized reports, which
// read the files the code writes and depend on the date settings.
#pragma once

#include <windows.h>

#include <string>

namespace vxtest {

// The whole file at path, also while a program still writes it; empty when
// it cannot be opened.
inline std::string read_whole_file(const std::string& path) {
  std::string text;
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
  CloseHandle(f);
  return text;
}

// Sets WIN.INI [intl] for a test and puts the old values back.
class IntlScope {
 public:
  IntlScope(const char* order, const char* date_sep) {
    GetProfileStringA("intl", "iDate", "", old_order_, sizeof old_order_);
    GetProfileStringA("intl", "sDate", "", old_sep_, sizeof old_sep_);
    WriteProfileStringA("intl", "iDate", order);
    WriteProfileStringA("intl", "sDate", date_sep);
  }
  ~IntlScope() {
    WriteProfileStringA("intl", "iDate", old_order_[0] ? old_order_ : nullptr);
    WriteProfileStringA("intl", "sDate", old_sep_[0] ? old_sep_ : nullptr);
  }
  IntlScope(const IntlScope&) = delete;
  IntlScope& operator=(const IntlScope&) = delete;

 private:
  char old_order_[16];
  char old_sep_[16];
};

}  // namespace vxtest
