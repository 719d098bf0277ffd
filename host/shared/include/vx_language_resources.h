// The one way to the texts, dialog templates and menus the user sees: the
// language library (BASE.RSL, or a module's own) chosen at start, and the
// product library's menus. Loaders go through the resource cache.
#pragma once

#include <windows.h>

#include "vx_resource_cache.h"

namespace vxh {

// The language library and the language its resources are looked up in;
// set at start, and again at shutdown when the library goes.
void SetLanguageResources(HMODULE language_module, LANGID language_id);
HMODULE LanguageModule();
LANGID LanguageId();
// The product library whose menus LoadProductMenu gives.
void SetProductResourceModule(HMODULE product_module);

constexpr int kTextSlots = 5;
constexpr int kTextSlotSize = 400;    // bytes of a static slot, NUL included
constexpr int kCallerTextSize = 255;  // bytes a caller's buffer must hold

// String `id` of the language library into static slot 0 to 4 (any other
// number uses slot 0); the text stays until the next load into that slot.
// A missing string gives an empty text, never null.
char* LoadTextString(UINT id, int slot);
// The same into the caller's buffer of kCallerTextSize bytes; returns it.
char* LoadTextString(UINT id, char* buffer);

// Dialog template `id` of the language library, or null. Pass it to the
// dialog functions with LanguageModule() as instance.
LPCDLGTEMPLATEA LoadDialogTemplate(WORD id);
// A private copy of it, or null; `size` (may be null) gets its bytes.
ResourceCopy LoadDialogTemplateCopy(WORD id, DWORD* size);
// A private NUL-terminated copy of "TEXT" resource `id`, or null.
ResourceCopy LoadTextResource(WORD id, DWORD* size);
// Menu template `id` of the product library, for LoadMenuIndirect, or null.
const MENUTEMPLATEA* LoadProductMenu(WORD id);

// Turns every character 1 of a loaded string into a NUL: file-dialog
// filter lists are kept in strings with 1 where the NULs go. Returns text.
char* MakeFilterString(char* text);

}  // namespace vxh
