// Every export is bound by name from the installed vx_ui.dll, typed from the
// header's declaration, as the program and the modules bind what they use.
#include <gtest/gtest.h>

#include <string>

#include "vx_testkit.h"
#include "vx_ui.h"

// Naming the declaration makes a renamed or removed one fail to compile.
#define VXUI_EXPORT(name) (static_cast<void>(&name), #name)

// Guards the naming contract between the header and the built library. The macro feeds one list to
// two checks: the compiler sees the address of each listed function, and the run-time part sees
// only its spelled name. The library is loaded once, the names are looked up one after the other,
// and the module is released at the end. A name takes part only if it stands in the list, so a new
// export needs an entry there.
TEST(Exports, EveryNameBindsFromTheInstalledLibrary) {
  // The comma operator drops the address and yields the string, so the array holds plain names and
  // no function is called through it.
  const char* names[] = {
      VXUI_EXPORT(VXUI_BufCopy),
      VXUI_EXPORT(VXUI_stricmpf),
      VXUI_EXPORT(VXUI_EnsureEndBackslash),
      VXUI_EXPORT(VXUI_EnsureEndSlash),
      VXUI_EXPORT(VXUI_StripEndSlash),
      VXUI_EXPORT(VXUI_ParsePath),
      VXUI_EXPORT(VXUI_ParseURL),
      VXUI_EXPORT(VXUI_BuildURL),
      VXUI_EXPORT(VXUI_ConstructFullFilename),
      VXUI_EXPORT(VXUI_GetLocalDirectory),
      VXUI_EXPORT(VXUI_IsAddressRangeString),
      VXUI_EXPORT(VXUI_IsSubnetString),
      VXUI_EXPORT(VXUI_ParseAddressRangeString),
      VXUI_EXPORT(VXUI_ParseSubnetString),
      VXUI_EXPORT(VXUI_AddressRangeToString),
      VXUI_EXPORT(VXUI_SubnetToString),
      VXUI_EXPORT(VXUI_IsAddressInSubnet),
      VXUI_EXPORT(VXUI_IsAddressStringInSubnet),
      VXUI_EXPORT(VXUI_IsAddressStringInAddressRange),
      VXUI_EXPORT(VXUI_ParseDottedAddress),
      VXUI_EXPORT(VXUI_Register),
      VXUI_EXPORT(VXUI_Unregister),
      VXUI_EXPORT(VXUI_ReadRuntimeLanguage),
      VXUI_EXPORT(VXUI_GetString),
      VXUI_EXPORT(VXUI_EncryptPassword),
      VXUI_EXPORT(VXUI_DecryptPassword),
      VXUI_EXPORT(VXUI_GetScheduleLogFilename),
      VXUI_EXPORT(VXUI_CreateSchedulerLogFile),
      VXUI_EXPORT(VXUI_WriteSchedulerLogFile),
      VXUI_EXPORT(VXUI_FindRegistryStringData),
      VXUI_EXPORT(VXUI_GetFilename),
      VXUI_EXPORT(VXUI_MyPeekMessage),
      VXUI_EXPORT(VXUI_ShowHTMDocument),
      VXUI_EXPORT(IsPropertySheetMessage),
      VXUI_EXPORT(VXUI_LANGDLGBOX_MAKEINTRESOURCE),
      VXUI_EXPORT(VXUI_PropertySheet),
      VXUI_EXPORT(VXUI_CenterDialog),
      VXUI_EXPORT(VXUI_GetBoldFaceFont),
      VXUI_EXPORT(VXUI_GetChildClientPosition),
      VXUI_EXPORT(VXUI_DisplayDlgBmp),
      VXUI_EXPORT(VXUI_DestroyDlgBmp),
      VXUI_EXPORT(VXUI_SubclassFancyBitmap),
      VXUI_EXPORT(VXUI_UnsubclassWindow),
      VXUI_EXPORT(VXUI_ShowGrowBox),
      VXUI_EXPORT(VXUI_SubclassGrowBox),
      VXUI_EXPORT(VXUI_PaintGrowBox),
      VXUI_EXPORT(VXUI_GetBitmapHandleFromCache),
      VXUI_EXPORT(VXUI_CreateClickableWindow),
      VXUI_EXPORT(VXUI_CreateToolbarWindow),
      VXUI_EXPORT(VXUI_DrawKarstPolygons),
      VXUI_EXPORT(VXUI_DrawTransparentBitmap),
      VXUI_EXPORT(VXUI_Stretch256ColorBitmapWithOffsets),
      VXUI_EXPORT(VXUI_GetCompatibleBitmap),
      VXUI_EXPORT(VXUI_GetNumSysColors),
      VXUI_EXPORT(VXUI_FindFile),
      VXUI_EXPORT(VXUI_CountFiles),
      VXUI_EXPORT(VXUI_MyAlloc),
      VXUI_EXPORT(VXUI_MyFree),
      VXUI_EXPORT(VXUI_GetBitmapSize),
      VXUI_EXPORT(VXUI_CreateSliderControl),
      VXUI_EXPORT(VXUI_GetBitmapInstance),
      VXUI_EXPORT(VXUI_GetBitmapResource),
      VXUI_EXPORT(VXUI_MeasureCustomComboBox),
      VXUI_EXPORT(VXUI_DrawCustomComboBox),
      VXUI_EXPORT(VXUI_IsMailOptionsValid),
      VXUI_EXPORT(VXUI_SendMail),
      VXUI_EXPORT(VXUI_SendMapiMessage),
      VXUI_EXPORT(VXUI_FtpBrowse),
      VXUI_EXPORT(VXUI_GenerateTocHtml),
  };
  // The test kit supplies the path. A bare file name would go through the DLL search order and
  // might pick up another copy.
  std::string dll = vxtest::product_file("vx_ui.dll");
  HMODULE lib = LoadLibraryA(dll.c_str());
  // Fatal, because without a module the lookups below would say nothing about the exports; the
  // printed path shows which file failed to load.
  ASSERT_NE(lib, nullptr) << dll;
  // A non-fatal check lets one run list all the missing names. GetProcAddress matches the exact
  // spelling, including case, so an export that carries a decorated name comes back as null here.
  for (const char* name : names) EXPECT_NE(GetProcAddress(lib, name), nullptr) << name;
  // Gives back the reference taken by LoadLibraryA. The addresses were only compared with null, so
  // nothing points into the module afterwards.
  FreeLibrary(lib);
}
