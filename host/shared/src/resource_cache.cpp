// The language-resource cache: a fixed table searched in order, filled
// until full and emptied only as a whole.
#include "vx_resource_cache.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace vxh {
namespace {

struct Entry {
  HMODULE module = nullptr;  // null: the entry is free
  WORD id = 0;
  ULONG_PTR type_value = 0;  // an integer type
  std::string type_name;     // or a named one, compared without regard to case
  HRSRC found = nullptr;
  HGLOBAL loaded = nullptr;
  const void* data = nullptr;
  ResourceCopy copy;  // made the first time a caller asks for one
  DWORD size = 0;
};

struct Cache {
  std::array<Entry, kResourceCacheSize> entries;
  uint16_t count = 0;
};

Cache& cache() {
  static Cache c;
  return c;
}

void box_sink(const char* text, const char* caption, UINT icon) {
  MessageBoxA(nullptr, text, caption, MB_OK | icon);
}
ResourceMessageSink g_sink = box_sink;

bool same_type(const Entry& e, LPCSTR type) {
  if (IS_INTRESOURCE(type)) return e.type_name.empty() && e.type_value == reinterpret_cast<ULONG_PTR>(type);
  return !e.type_name.empty() && lstrcmpiA(e.type_name.c_str(), type) == 0;
}

ResourceCopy copy_of(const void* data, DWORD size) {
  ResourceCopy copy(new char[size + 1]);
  if (size) memcpy(copy.get(), data, size);
  copy[size] = '\0';
  return copy;
}

void report_missing(DWORD error) {
  char text[512] = {};
  if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                      MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), text, sizeof text, nullptr))
    wsprintfA(text, "Error %lu.", error);
  g_sink(text, "GetLastError", MB_ICONINFORMATION);
}

// The chosen language first. A library that lacks it still serves its own,
// so the program never goes without its panel in a language the library
// was not made for.
HRSRC find(HMODULE module, WORD id, LPCSTR type, LANGID language) {
  if (!language) return FindResourceA(module, MAKEINTRESOURCEA(id), type);
  HRSRC found = FindResourceExA(module, type, MAKEINTRESOURCEA(id), language);
  if (found) return found;
  SetLastError(0);
  found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
  if (!found) {
    if (DWORD error = GetLastError()) report_missing(error);
  }
  return found;
}

int answer(Entry& e, HGLOBAL* loaded, const void** data, ResourceCopy* copy, DWORD* size) {
  if (loaded) *loaded = e.loaded;
  if (data) *data = e.data;
  if (copy) {
    if (!e.copy) e.copy = copy_of(e.data, e.size);
    *copy = copy_of(e.copy.get(), e.size);
  }
  if (size) *size = e.size;
  return 1;
}

}  // namespace

void SetResourceMessageSink(ResourceMessageSink sink) { g_sink = sink ? sink : box_sink; }

int FindLanguageResource(HMODULE module, WORD id, LPCSTR type, HGLOBAL* loaded, const void** data,
                         ResourceCopy* copy, DWORD* size, LANGID language) {
  if (!module || !type) return 0;
  Cache& c = cache();
  Entry* free_entry = nullptr;
  for (Entry& e : c.entries) {
    if (!e.module) {  // entries fill in order and never leave one by one
      free_entry = &e;
      break;
    }
    if (e.module == module && e.id == id && same_type(e, type)) return answer(e, loaded, data, copy, size);
  }
  if (!free_entry) return 0;

  HRSRC found = find(module, id, type, language);
  if (!found) return 0;
  DWORD bytes = SizeofResource(module, found);
  HGLOBAL handle = bytes ? LoadResource(module, found) : nullptr;
  const void* locked = handle ? LockResource(handle) : nullptr;
  if (!locked) return 0;

  Entry& e = *free_entry;
  e.module = module;
  e.id = id;
  e.type_value = IS_INTRESOURCE(type) ? reinterpret_cast<ULONG_PTR>(type) : 0;
  e.type_name = IS_INTRESOURCE(type) ? std::string() : std::string(type);
  e.found = found;
  e.loaded = handle;
  e.data = locked;
  e.size = bytes;
  ++c.count;
  return answer(e, loaded, data, copy, size);
}

void ClearResourceCache() {
  Cache& c = cache();
  for (Entry& e : c.entries) e = Entry();
  c.count = 0;
}

int ResourceCacheCount() { return cache().count; }

}  // namespace vxh
