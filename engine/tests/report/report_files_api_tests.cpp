// The report-file exports are bound by name, as the web-log module binds them.
#include <gtest/gtest.h>

#include "quillan.h"
#include "vx_testkit.h"

// GetProcAddress compares names exactly, letter case included, so an export that is respelled or
// decorated comes back null here. The name is streamed into the message because the loop would
// otherwise not say which one failed.
TEST(ReportFilesExports, EveryNameBinds) {
  HMODULE engine = LoadLibraryA(vxtest::product_file("Quillan.dll").c_str());
  ASSERT_NE(engine, nullptr);
  for (const char* name :
       {"fetchvar_ReadVarData", "fetchvar_GetVarData", "RIR_ReadTemplateSectionList", "RIR_ReadTemplateItemList",
        "RIR_WriteTemplateItemList", "RIR_GetTemplateFilename", "CreateFileType", "FreeFileType",
        "FileTypeHeaderStringToStruct", "FileTypeHeaderStructToString", "FreeFileTypesArray",
        "GetFileTypesFromIniFile", "WriteFileTypesToIniFile", "RIR_OpenAdViewsDataFile", "RIR_GetAdViewsEntry",
        "RIR_CloseAdViewsDataFile"})
    EXPECT_NE(GetProcAddress(engine, name), nullptr) << name;
  using GetName = decltype(&RIR_GetTemplateFilename);
  // decltype takes the signature from the header's declaration, so the cast follows it. The text
  // is compared before FreeLibrary, since a string inside the DLL may vanish with the module.
  auto get_name = reinterpret_cast<GetName>(GetProcAddress(engine, "RIR_GetTemplateFilename"));
  ASSERT_NE(get_name, nullptr);
  EXPECT_STREQ(get_name(), "template.var");
  FreeLibrary(engine);
}
