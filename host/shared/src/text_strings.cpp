// String look-ups of the language library: five static slots the caller
// names, or the caller's own buffer.
#include <cstring>
#include <string>

#include "vx_language_resources.h"

namespace vxh {
namespace {
char g_slots[kTextSlots][kTextSlotSize];
char g_empty[1];

// A string block holds 16 strings, each a length and that many UTF-16
// characters. Null when the block lacks string `id` or is damaged.
const WORD* string_in_block(HMODULE module, HRSRC found, UINT id, int* length) {
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const WORD* p = loaded ? static_cast<const WORD*>(LockResource(loaded)) : nullptr;
  if (!p) return nullptr;
  const WORD* end = p + SizeofResource(module, found) / sizeof(WORD);
  for (UINT i = 0; i < (id & 15); ++i) {
    if (p >= end) return nullptr;
    p += 1 + *p;
  }
  if (p >= end || *p == 0 || p + 1 + *p > end) return nullptr;
  *length = *p;
  return p + 1;
}

// String `id` in the chosen language, else in the library's own: a
// translation that lacks a string shows the original rather than nothing.
const WORD* find_string(HMODULE module, UINT id, int* length) {
  LPCSTR block = MAKEINTRESOURCEA((id >> 4) + 1);
  LPCSTR type = reinterpret_cast<LPCSTR>(RT_STRING);
  if (LanguageId())
    if (const WORD* text = string_in_block(module, FindResourceExA(module, type, block, LanguageId()), id, length))
      return text;
  return string_in_block(module, FindResourceA(module, block, type), id, length);
}

char* load_into(UINT id, char* buffer, int size) {
  buffer[0] = '\0';
  HMODULE module = LanguageModule();
  int length = 0;
  const WORD* text = module ? find_string(module, id, &length) : nullptr;
  if (!text) return buffer;
  auto wide = reinterpret_cast<LPCWCH>(text);
  int needed = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string whole(needed > 0 ? needed : 0, '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, length, whole.data(), needed, nullptr, nullptr);
  size_t n = whole.size() < static_cast<size_t>(size - 1) ? whole.size() : static_cast<size_t>(size - 1);
  memcpy(buffer, whole.data(), n);
  buffer[n] = '\0';
  return buffer;
}
}  // namespace

char* LoadTextString(UINT id, int slot) {
  if (slot < 0 || slot >= kTextSlots) slot = 0;
  return load_into(id, g_slots[slot], kTextSlotSize);
}

char* LoadTextString(UINT id, char* buffer) {
  if (!buffer) {
    g_empty[0] = '\0';
    return g_empty;
  }
  return load_into(id, buffer, kCallerTextSize);
}

char* MakeFilterString(char* text) {
  if (!text) return text;
  for (char* p = text; *p; ++p)
    if (*p == '\1') *p = '\0';
  return text;
}

}  // namespace vxh
