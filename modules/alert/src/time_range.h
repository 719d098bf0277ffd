// The days of the week and hours of the day in which an alert kind may fire.
#pragma once
#include <cstdint>
#include <ctime>

namespace vxalrt {

struct TimeRange {
  uint32_t Days = 127;         // bit n: weekday n (0 Sunday)
  uint32_t Hours = 16777215;   // bit n: hour n, local time

  void Read(const char* file, const char* kind);
  bool Write(const char* file, const char* kind) const;
  bool IsActive(const tm& local) const;
  bool IsActiveAt(time_t when) const;
};

}  // namespace vxalrt
