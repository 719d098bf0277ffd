// Which libraries language resources come from, and the loaders of dialog
// templates, "TEXT" resources and product menus over the resource cache.
#include "vx_language_resources.h"

namespace vxh {
namespace {
HMODULE g_language_module = nullptr;
LANGID g_language_id = 0;
HMODULE g_product_module = nullptr;

// Asks the lookup for a pointer alone, with no copy and no size. A failed lookup gives null, so
// callers need to test only the result.
const void* find_data(HMODULE module, WORD id, LPCSTR type) {
  const void* data = nullptr;
  return FindLanguageResource(module, id, type, nullptr, &data, nullptr, nullptr, g_language_id) ? data : nullptr;
}

// Asks for a ResourceCopy and its byte count instead of a pointer. After a failed lookup the size
// is reported as 0, and size itself may be null.
ResourceCopy find_copy(WORD id, LPCSTR type, DWORD* size) {
  ResourceCopy copy;
  DWORD bytes = 0;
  if (!FindLanguageResource(g_language_module, id, type, nullptr, nullptr, &copy, &bytes, g_language_id))
    bytes = 0;
  if (size) *size = bytes;
  return copy;
}
}  // namespace

// Module and language are set together because the language lookups pass both. Call this before
// loading dialogs or texts, as each load reads the values current at that moment.
void SetLanguageResources(HMODULE language_module, LANGID language_id) {
  g_language_module = language_module;
  g_language_id = language_id;
}

HMODULE LanguageModule() { return g_language_module; }
LANGID LanguageId() { return g_language_id; }
void SetProductResourceModule(HMODULE product_module) { g_product_module = product_module; }

LPCDLGTEMPLATEA LoadDialogTemplate(WORD id) {
  return static_cast<LPCDLGTEMPLATEA>(find_data(g_language_module, id, reinterpret_cast<LPCSTR>(RT_DIALOG)));
}

ResourceCopy LoadDialogTemplateCopy(WORD id, DWORD* size) {
  return find_copy(id, reinterpret_cast<LPCSTR>(RT_DIALOG), size);
}

ResourceCopy LoadTextResource(WORD id, DWORD* size) { return find_copy(id, "TEXT", size); }

// The menu comes from the product module, but the lookup still uses the language id given to
// SetLanguageResources.
const MENUTEMPLATEA* LoadProductMenu(WORD id) {
  return static_cast<const MENUTEMPLATEA*>(find_data(g_product_module, id, reinterpret_cast<LPCSTR>(RT_MENU)));
}

}  // namespace vxh
