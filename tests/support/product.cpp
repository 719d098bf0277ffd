/*
 * Builds full paths to product files under a compile-time folder and to test programs beside the
 * running executable.
 */
#include "vx_testkit.h"

namespace vxtest {

std::string product_dir() { return VX_PRODUCT_DIR; }

std::string product_file(const std::string& rel) { return product_dir() + "\\" + rel; }

std::string test_bin_file(const std::string& rel) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = path;
  return p.substr(0, p.find_last_of('\\') + 1) + rel;
}

}  // namespace vxtest
