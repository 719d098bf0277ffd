// Cache of engine texts: one slot per id 5500 to 5749, plus slots for the
// two texts above that range (5766, 5767), so every pointer handed out stays
// valid until the cache is cleared. String and TEXT resources share the
// slots; their ids do not overlap.
#include "engine_text_cache.h"

#include <array>
#include <cstring>
#include <memory>

#include "engine_instance.h"
#include "quillan_callbacks.h"
#include "resource_string.h"
#include "export_barrier.h"

namespace {

constexpr UINT kFirstId = 5500;
constexpr UINT kRangeSize = 250;
constexpr UINT kExtraIds[] = {5766, 5767};
constexpr char kNotFound[] = "String Not Found!";

std::array<std::unique_ptr<char[]>, kRangeSize + std::size(kExtraIds)> g_cache;
HINSTANCE g_resources = nullptr;
// Texts outside the cached ids: the next such look-up overwrites it.
char g_uncached[512];
// Changes whenever the texts handed out may change (new resources, cache
// cleared): a text missed before is asked for again.
unsigned g_generation = 0;
// The generation, plus one, in which each slot's string was found missing:
// a missing text (the 404 texts, asked on every such hit) is not asked of
// the resources again until they change.
std::array<unsigned, kRangeSize + std::size(kExtraIds)> g_missedIn{};

std::unique_ptr<char[]>* slot(UINT id) {
  if (id >= kFirstId && id < kFirstId + kRangeSize) return &g_cache[id - kFirstId];
  for (size_t i = 0; i < std::size(kExtraIds); ++i)
    if (kExtraIds[i] == id) return &g_cache[kRangeSize + i];
  return nullptr;
}

}  // namespace

void Engine_SetResourceInstance(HINSTANCE instance) {
  g_resources = instance;
  ++g_generation;
}
HINSTANCE Engine_ResourceInstance() { return g_resources; }
unsigned Engine_TextGeneration() { return g_generation; }

const char* LoadEngineString(UINT id) {
  auto* s = slot(id);
  if (s && *s) return s->get();
  unsigned* missed = s ? &g_missedIn[s - g_cache.data()] : nullptr;
  if (missed && *missed == g_generation + 1) return kNotFound;
  char text[512];
  int n = LoadStringResource(g_resources, id, text, sizeof text);
  if (n <= 0) {
    if (missed) *missed = g_generation + 1;
    return kNotFound;
  }
  if (!s) {
    memcpy(g_uncached, text, n + 1);
    return g_uncached;
  }
  s->reset(new (std::nothrow) char[n + 1]);
  if (!*s) return kNotFound;
  memcpy(s->get(), text, n + 1);
  return s->get();
}

const char* LoadEngineTextResource(UINT id) {
  auto* s = slot(id);
  if (s && *s) return s->get();
  if (!s) return kNotFound;  // TEXT resources all lie in the cached range
  HRSRC found = FindResourceA(g_resources, MAKEINTRESOURCEA(id), "TEXT");
  if (!found) return kNotFound;
  DWORD size = SizeofResource(g_resources, found);
  HGLOBAL loaded = LoadResource(g_resources, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes || size == 0) return kNotFound;
  s->reset(new (std::nothrow) char[size + 2]());
  if (!*s) return kNotFound;
  memcpy(s->get(), bytes, size);
  return s->get();
}

void Engine_ClearTextCache() {
  for (auto& s : g_cache) s.reset();
  ++g_generation;
}

extern "C" QUILLAN_API int WINAPI ADT_GetErrorTxtMsg(UINT id, char* buffer, int size) try {
  if (!buffer || size <= 0) return 0;
  lstrcpynA(buffer, "Undefined Error", size);
  char text[512];
  int n = LoadStringResource(Engine_OwnInstance(), id, text, sizeof text);
  if (n <= 0) return 0;
  lstrcpynA(buffer, text, size);
  return n < size ? n : size - 1;
} QUILLAN_BARRIER(0)
