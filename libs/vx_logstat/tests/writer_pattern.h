// The entries the concurrency test's writers append (threads of the test and
// the second-process writer alike): each names its writer and number, and
// carries a long text and a number of repeated field-6 records that both
// follow from them, so a reader can tell a whole entry from a mixed one.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "vx_logstat.h"

namespace logstat_test {

inline std::string PatternText(const std::string& writer, int seq) {
  std::string text;
  while (text.size() < 230) text += writer + ":" + std::to_string(seq) + ";";
  return text.substr(0, 230);
}

inline int RepeatCount(int seq) { return seq % 4; }

inline void SetField(VXLS_WRITE_FIELD& f, uint32_t id, const std::string& text) {
  f = {};
  f.id = id;
  std::snprintf(f.text, sizeof f.text, "%s", text.c_str());
}

inline std::vector<VXLS_WRITE_FIELD> PatternEntry(const std::string& writer, int seq) {
  std::vector<VXLS_WRITE_FIELD> fields(3 + RepeatCount(seq));
  SetField(fields[0], 1, writer);
  SetField(fields[1], 8, std::to_string(seq));
  for (int i = 0; i < RepeatCount(seq); ++i) SetField(fields[2 + i], 6, "email " + writer + std::to_string(i));
  SetField(fields.back(), 11, PatternText(writer, seq));
  return fields;
}

}  // namespace logstat_test
