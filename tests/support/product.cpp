#include "vx_testkit.h"

namespace vxtest {

std::string product_dir() { return VX_PRODUCT_DIR; }

std::string product_file(const std::string& rel) { return product_dir() + "\\" + rel; }

}  // namespace vxtest
