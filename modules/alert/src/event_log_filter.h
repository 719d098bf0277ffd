// One advanced NT-event filter, kept in section "EVL_<name>" of a profile.
#pragma once
#include <windows.h>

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

  // True when the record of the named log ("Application", "Security",
  // "System") passes the filter; `record` as the record texts take it.
  bool MatchEventFilters(const EVENTLOGRECORD* record, const char* log_name) const;
};

// BoolOp: how the two conditions combine.
enum EventFilterJoin : int32_t { kJoinFirstOnly = 1, kJoinAnd = 2, kJoinOr = 4, kJoinUnless = 8 };
// StrOp1 and StrOp2.
enum EventFilterOperator : int32_t {
  kOpContains = 1,
  kOpNotContains = 2,
  kOpEquals = 4,
  kOpNotEquals = 8,
  kOpStartsWith = 16,
  kOpEndsWith = 32,
};
// DataField1 and DataField2.
enum EventFilterField : int32_t { kFieldCategory = 1, kFieldDescription = 2 };

}  // namespace vxalrt
