#include "event_log_filter.h"

#include <windows.h>

#include <string>

namespace vxalrt {

namespace {
std::string SectionOf(const char* name) { return std::string("EVL_") + (name && *name ? name : "Default"); }
}  // namespace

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

}  // namespace vxalrt
