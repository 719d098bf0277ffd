/*
 * Loads, saves and evaluates one event-log filter made of up to two text conditions joined by
 * BoolOp. MatchEventFilters asks Condition for each side, and Condition fetches the category or
 * description text and compares it with the parameter. Load and Save build the section name
 * through the same SectionOf, so what one writes the other finds.
 */
#include "event_log_filter.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "event_record_text.h"

namespace vxalrt {

namespace {
std::string SectionOf(const char* name) { return std::string("EVL_") + (name && *name ? name : "Default"); }

// Folds only A to Z, so bytes outside ASCII must match exactly. Both sides must hold n readable
// characters, which the callers ensure by testing lengths first.
bool SameIgnoringCase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// One condition: 1 true, 0 false, -1 an operator or field outside the tables.
int Condition(int32_t op, int32_t field, const char* param, const EVENTLOGRECORD* record, const char* log_name) {
  switch (op) {
    case kOpContains: case kOpNotContains: case kOpEquals: case kOpNotEquals: case kOpStartsWith: case kOpEndsWith:
      break;
    default:
      return -1;
  }
  std::string text;
  if (field == kFieldCategory) text = GetEventCategoryText(record, log_name);
  else if (field == kFieldDescription) text = GetEventMessageText(record, log_name);
  else return -1;
  const size_t p = strlen(param);
  if (text.empty()) {
    // Without text a positive operator holds only for an empty parameter, a negated one only for a
    // non-empty one: not-contains "disk" gives 1, contains "disk" gives 0.
    bool negative = op == kOpNotContains || op == kOpNotEquals;
    return negative ? p != 0 : p == 0;
  }
  const size_t t = text.size();
  switch (op) {
    case kOpContains: return strstr(text.c_str(), param) != nullptr;
    case kOpNotContains: return strstr(text.c_str(), param) == nullptr;
    case kOpEquals: return t == p && SameIgnoringCase(text.c_str(), param, p);
    case kOpNotEquals: return !(t == p && SameIgnoringCase(text.c_str(), param, p));
    case kOpStartsWith: return p <= t && SameIgnoringCase(text.c_str(), param, p);
    default: return p < t && SameIgnoringCase(text.c_str() + t - p, param, p);
  }
}
}  // namespace

// Missing keys read as 0 or empty, so a section that does not exist loads as a disabled filter,
// which passes each record.
bool EventLogFilter::Load(const char* file, const char* name) {
  std::string s = SectionOf(name);
  const char* sec = s.c_str();
  lstrcpynA(Param1, ReadProfileString(sec, "Param1", "", file, 79).c_str(), sizeof Param1);
  lstrcpynA(Param2, ReadProfileString(sec, "Param2", "", file, 79).c_str(), sizeof Param2);
  BoolOp = ReadProfileInt(sec, "BoolOp", 0, file);
  StrOp1 = ReadProfileInt(sec, "StrOp1", 0, file);
  StrOp2 = ReadProfileInt(sec, "StrOp2", 0, file);
  DataField1 = ReadProfileInt(sec, "DataField1", 0, file);
  DataField2 = ReadProfileInt(sec, "DataField2", 0, file);
  Enabled = ReadProfileInt(sec, "Enabled", 0, file);
  return true;
}

bool EventLogFilter::Save(IniWriter& out, const char* name) const {
  std::string s = SectionOf(name);
  const char* sec = s.c_str();
  out.Str(sec, "Param1", Param1);
  out.Str(sec, "Param2", Param2);
  out.Int(sec, "BoolOp", BoolOp);
  out.Int(sec, "StrOp1", StrOp1);
  out.Int(sec, "StrOp2", StrOp2);
  out.Int(sec, "DataField1", DataField1);
  out.Int(sec, "DataField2", DataField2);
  out.Int(sec, "Enabled", Enabled);
  return out.ok;
}

bool EventLogFilter::MatchEventFilters(const EVENTLOGRECORD* record, const char* log_name) const {
  if (Enabled == 0) return true;
  int first = Condition(StrOp1, DataField1, Param1, record, log_name);
  if (first < 0) return false;
  // The second condition is worked out only when the first leaves the result open, which saves
  // another registry and message-file lookup.
  if (first && BoolOp == kJoinOr) return true;
  if (!first && (BoolOp == kJoinAnd || BoolOp == kJoinUnless)) return false;
  if (BoolOp == kJoinFirstOnly) return first != 0;
  int second = Condition(StrOp2, DataField2, Param2, record, log_name);
  if (second < 0) return false;
  // With kJoinUnless a record passes when the first condition holds and the second does not. A
  // BoolOp outside the four joins fails either way.
  if (second) return BoolOp == kJoinAnd || BoolOp == kJoinOr;
  return BoolOp == kJoinUnless;
}

}  // namespace vxalrt
