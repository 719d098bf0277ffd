// A log module's texts and dialog templates: strings into five
// module slots or a caller's buffer, and templates through the resource
// cache, all from the language library chosen at start (the module's own
// resources when none could be loaded).
#pragma once

#include <windows.h>

#include "vx_resource_cache.h"

namespace vxlog {

constexpr int kStringSlots = 5;
constexpr int kLngStringSize = 255;  // a string look-up writes at most this, NUL included

// String `id` into slot 0 to 4 (when buffer_or_slot is that small number)
// or into the caller's buffer of kLngStringSize bytes. Returns the text; a
// missing string gives an empty text that is not the caller's buffer.
char* LoadLngString(WORD id, char* buffer_or_slot);
inline char* LoadLngString(WORD id, int slot) {
  return LoadLngString(id, reinterpret_cast<char*>(static_cast<INT_PTR>(slot)));
}

// The cache look-up of a resource of the language library: 1 found (each
// given output filled; `copy` a new NUL-terminated copy), 0 not.
int FindCachedResource(HINSTANCE instance, WORD id, LPCSTR type, HGLOBAL* loaded, const void** data,
                       vxh::ResourceCopy* copy, DWORD* size);

// Dialog template `id` for the indirect dialog functions, or null.
LPCDLGTEMPLATEA GetDialogTemplate(WORD id);
// A private NUL-terminated copy of template `id` for a page that changes it.
vxh::ResourceCopy GetPageTemplateCopy(WORD id, DWORD* size);
// A private NUL-terminated copy of "TEXT" resource `id`.
vxh::ResourceCopy GetTextResource(WORD id, DWORD* size);

// A formatted message box of the module: text and caption by string id.
int MessageBoxById(HWND owner, WORD text_id, WORD caption_id, UINT flags);

}  // namespace vxlog
