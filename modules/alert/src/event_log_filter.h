// One advanced NT-event filter, kept in section "EVL_<name>" of a profile.
#pragma once
#include <cstdint>

#include "ini_utils.h"

namespace vxalrt {

struct EventLogFilter {
  char Param1[80] = "";
  char Param2[80] = "";
  int32_t BoolOp = 0, StrOp1 = 0, StrOp2 = 0, DataField1 = 0, DataField2 = 0, Enabled = 0;

  EventLogFilter() = default;
  EventLogFilter(const char* file, const char* name) {
    if (file && name) Load(file, name);
  }
  bool Load(const char* file, const char* name);
  bool Save(IniWriter& out, const char* name) const;
};

}  // namespace vxalrt
