// A second process for the concurrency test: appends `count` pattern entries
// to a status log through vx_logstat.dll, bound by name from the product
// folder. Exit code 0 when every write succeeded.
//   vx_logstat_writer.exe LOG WRITER COUNT
#include <windows.h>

#include <cstdlib>
#include <string>

#include "vx_logstat.h"
#include "writer_pattern.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string dll = std::string(VX_PRODUCT_DIR) + "\\vx_logstat.dll";
  HMODULE lib = LoadLibraryA(dll.c_str());
  if (lib == nullptr) return 3;
  auto write = reinterpret_cast<decltype(&VXLS_WriteEntryIntoLogStatusFile)>(
      reinterpret_cast<void*>(GetProcAddress(lib, "VXLS_WriteEntryIntoLogStatusFile")));
  if (write == nullptr) return 4;
  const int count = std::atoi(argv[3]);
  int failed = 0;
  for (int seq = 0; seq < count; ++seq) {
    auto fields = logstat_test::PatternEntry(argv[2], seq);
    if (!write(0, fields.data(), static_cast<int>(fields.size()), 0, argv[1], 0)) ++failed;
  }
  return failed == 0 ? 0 : 1;
}
