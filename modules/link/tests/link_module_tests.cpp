// The link module's code, and its exports as the outside site manager binds
// them.
#include <gtest/gtest.h>

#include <string>

#include "link_module.h"
#include "vx_ui.h"
#include "vx_testkit.h"

TEST(LinkModule, FoldersLieBesideTheProgram) {
  char program[MAX_PATH];
  VXUI_GetLocalDirectory(vxlink::ModuleInstance(), program);
  char folder[MAX_PATH];
  char ini[MAX_PATH];
  EXPECT_EQ(std::string(GetLocalSubPath(vxlink::ModuleInstance(), folder)), std::string(program) + "VXM_LINK\\");
  EXPECT_EQ(std::string(GetModuleIniFile(vxlink::ModuleInstance(), ini)),
            std::string(program) + "VXM_LINK\\DOZAZADO.INI");
}

TEST(LinkModule, InstalledLibraryLoads) {
  HMODULE lib = LoadLibraryA(vxtest::product_file("vxm_link.dll").c_str());
  ASSERT_NE(lib, nullptr);
  FreeLibrary(lib);
}
