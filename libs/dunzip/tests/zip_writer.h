// Builds zip and gzip files in memory for tests: stored and deflated
// members, members followed by a data descriptor, the zip64 forms of the
// directory, and a program stub in front as self-extractors have.
#pragma once

#include <string>
#include <vector>

namespace ziptest {

struct Member {
  std::string name;
  std::string data;
  bool deflate = true;
  bool descriptor = false;  // sizes and CRC zero in the local header, a descriptor after the data
};

struct Layout {
  bool zip64 = false;       // 32-bit fields saturated, the values in zip64 records
  std::string prefix;       // bytes in front of the archive
};

// dataOffsets, when given, receives where each member's packed data starts.
std::string Zip(const std::vector<Member>& members, const Layout& layout = {},
                std::vector<size_t>* dataOffsets = nullptr);
std::string Gzip(const std::string& data);

}  // namespace ziptest
