// PRODUCT.RSL is bound by name, in a fixed order; some entries are optional.
#include "product_library.h"

#include "vx_handles.h"
#include "vx_program_folder.h"

namespace vxh {

// The record is emptied first, so a library it still holds must be freed beforehand or its handle
// is lost.
bool bind_product_library(ProductLibrary* p) {
  *p = ProductLibrary{};
  HMODULE lib = load_program_library("PRODUCT.RSL");
  if (lib) {
// One name gives the field, its type and the export: VX_BIND(Register) fills p->Register from
// "PRD_Register".
#define VX_BIND(name) p->name = bind<PRD_##name##Proc>(lib, "PRD_" #name)
    VX_BIND(GetAboutDLGInfo);
    VX_BIND(GetResourceID);
    VX_BIND(DestroySplash);
    VX_BIND(CreateSplash);
    VX_BIND(GetSplashTextWnd);
    VX_BIND(Register);
    VX_BIND(Unregister);
    VX_BIND(ShowAboutBox);
    VX_BIND(GetTitleAndVersion);
    VX_BIND(CreateBigBtnToolbar);
    VX_BIND(DestroyBigBtnToolbar);
    VX_BIND(GetWebPage);
    VX_BIND(GetOptionsTabs);
    VX_BIND(CreateProdData);
    VX_BIND(RunAsUniqueProduct);
    VX_BIND(GetSNMPOid);
    VX_BIND(GetProductRegKey);
    VX_BIND(GetBuildNumber);
#undef VX_BIND
  }
  // Either about entry is enough. The entries not tested here, such as GetOptionsTabs and
  // GetSNMPOid, may stay null, so a caller must test them before use.
  bool complete = lib && (p->GetAboutDLGInfo || p->ShowAboutBox) && p->GetResourceID && p->DestroySplash &&
                  p->CreateSplash && p->GetSplashTextWnd && p->Register && p->Unregister &&
                  p->GetTitleAndVersion && p->CreateBigBtnToolbar && p->DestroyBigBtnToolbar &&
                  p->GetBuildNumber && p->GetWebPage;
  if (!complete) {
    if (lib) FreeLibrary(lib);
    *p = ProductLibrary{};
    MessageBoxA(nullptr, "Unable to locate a CURRENT product resource support file (.PRD).", "Error!",
                MB_OK | MB_ICONERROR);
    return false;
  }
  p->module = lib;

  if (p->RunAsUniqueProduct) {
    int count = 0;
    const char* const* names = nullptr;
    p->RunAsUniqueProduct(&count, &names);
    std::string* slots[] = {&p->names.main_class, &p->names.scheduler_mutex, &p->names.service_name,
                            &p->names.service_display_name};
    // Names are taken by position: a count of 2 replaces only the class and the mutex, entries
    // past the fourth are ignored, and a null entry keeps its default.
    for (int i = 0; names && i < count && i < 4; ++i)
      if (names[i]) *slots[i] = names[i];
  }
  if (p->GetSNMPOid) p->GetSNMPOid(p->snmp_oid);
  return true;
}

void free_product_library(ProductLibrary* p) {
  // The reset also nulls the handle, so a second call frees nothing.
  if (p->module) FreeLibrary(p->module);
  *p = ProductLibrary{};
}

}  // namespace vxh
