/*
 * Fetches strings, dialog templates and text resources through the shared resource cache and gives
 * callers one convention for missing ones. Strings go to a numbered slot or a caller's buffer, and
 * a slot's text lasts only until the slot is used again. The template and text functions all pass
 * through FindCachedResource with the module's language library.
 */
#include "language.h"

#include <cstring>

#include "module_state.h"
#include "vx_language_resources.h"

namespace vxlog {
namespace {
char g_empty_slot[1];
char g_empty_buffer[1];
}  // namespace

char* LoadLngString(WORD id, char* buffer_or_slot) {
  const auto slot = reinterpret_cast<INT_PTR>(buffer_or_slot);
  // The pointer itself carries the slot number, so 0 to 4 are slots and a null pointer means slot
  // 0.
  const bool is_slot = slot >= 0 && slot < kStringSlots;
  char* text = is_slot ? vxh::LoadTextString(id, static_cast<int>(slot)) : vxh::LoadTextString(id, buffer_or_slot);
  if (!text[0]) {
    g_empty_slot[0] = g_empty_buffer[0] = '\0';
    return is_slot ? g_empty_slot : g_empty_buffer;
  }
  // Slots are larger than a look-up may fill; every look-up gives the same
  // length wherever it lands.
  if (strlen(text) >= static_cast<size_t>(kLngStringSize)) text[kLngStringSize - 1] = '\0';
  return text;
}

int FindCachedResource(HINSTANCE instance, WORD id, LPCSTR type, HGLOBAL* loaded, const void** data,
                       vxh::ResourceCopy* copy, DWORD* size) {
  return vxh::FindLanguageResource(instance, id, type, loaded, data, copy, size, 0);
}

LPCDLGTEMPLATEA GetDialogTemplate(WORD id) {
  const void* data = nullptr;
  return FindCachedResource(module().language, id, reinterpret_cast<LPCSTR>(RT_DIALOG), nullptr, &data, nullptr,
                            nullptr)
             ? static_cast<LPCDLGTEMPLATEA>(data)
             : nullptr;
}

vxh::ResourceCopy GetPageTemplateCopy(WORD id, DWORD* size) {
  vxh::ResourceCopy copy;
  // A failed look-up sets the size to 0, so callers need not preset it.
  if (!FindCachedResource(module().language, id, reinterpret_cast<LPCSTR>(RT_DIALOG), nullptr, nullptr, &copy, size) &&
      size)
    *size = 0;
  return copy;
}

vxh::ResourceCopy GetTextResource(WORD id, DWORD* size) {
  vxh::ResourceCopy copy;
  if (!FindCachedResource(module().language, id, "TEXT", nullptr, nullptr, &copy, size) && size) *size = 0;
  return copy;
}

int MessageBoxById(HWND owner, WORD text_id, WORD caption_id, UINT flags) {
  // Caption and text use different slots because both must stay valid during the one MessageBoxA
  // call.
  const char* caption = caption_id ? LoadLngString(caption_id, 1) : kMessageCaption;
  return MessageBoxA(owner, LoadLngString(text_id, 0), caption[0] ? caption : kMessageCaption, flags);
}

}  // namespace vxlog
