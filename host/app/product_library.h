// The binding of PRODUCT.RSL: its entry points and the run-time names it may
// replace.
#pragma once

#include <windows.h>

#include <string>

#include "vx_product.h"

namespace vxh {

struct RunTimeNames {
  std::string main_class = "VEXLANE40:MAIN";
  std::string scheduler_mutex = "VX40_SchedulerMutex";
  std::string service_name = "Vexlane40";
  std::string service_display_name = "Vexlane v4.0 Real-Time Service";
  // Where the panel's feedback mail goes.
  std::string support_address = "vexlane@example.com";
};

struct ProductLibrary {
  HMODULE module = nullptr;
  PRD_GetAboutDLGInfoProc GetAboutDLGInfo = nullptr;
  PRD_GetResourceIDProc GetResourceID = nullptr;
  PRD_DestroySplashProc DestroySplash = nullptr;
  PRD_CreateSplashProc CreateSplash = nullptr;
  PRD_GetSplashTextWndProc GetSplashTextWnd = nullptr;
  PRD_RegisterProc Register = nullptr;
  PRD_UnregisterProc Unregister = nullptr;
  PRD_ShowAboutBoxProc ShowAboutBox = nullptr;
  PRD_GetTitleAndVersionProc GetTitleAndVersion = nullptr;
  PRD_CreateBigBtnToolbarProc CreateBigBtnToolbar = nullptr;
  PRD_DestroyBigBtnToolbarProc DestroyBigBtnToolbar = nullptr;
  PRD_GetWebPageProc GetWebPage = nullptr;
  PRD_GetOptionsTabsProc GetOptionsTabs = nullptr;
  PRD_CreateProdDataProc CreateProdData = nullptr;
  PRD_RunAsUniqueProductProc RunAsUniqueProduct = nullptr;
  PRD_GetSNMPOidProc GetSNMPOid = nullptr;
  PRD_GetProductRegKeyProc GetProductRegKey = nullptr;
  PRD_GetBuildNumberProc GetBuildNumber = nullptr;

  RunTimeNames names;
  char snmp_oid[PRD_TEXT_LEN] = {};
};

// Loads PRODUCT.RSL from the program folder and binds its entries. On a
// missing library or required entry shows "Unable to locate a CURRENT
// product resource support file (.PRD)." and answers false; the library is
// then not kept.
bool bind_product_library(ProductLibrary* product);

// Frees the library (the entries become unusable).
void free_product_library(ProductLibrary* product);

}  // namespace vxh
