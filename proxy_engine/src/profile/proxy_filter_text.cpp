// Text form of a filter's pattern lists, as the module edits them and the
// profile file stores them: items cut at runs of blanks and commas, joined
// again by single blanks.
#include <cstdlib>
#include <cstring>

#include "export_barrier.h"
#include "proxy_filters.h"

namespace {

bool IsSeparator(char c) { return c == ' ' || c == ','; }

// Appends one item; false when memory ran out (nothing is linked then).
bool Append(FilterString*** tail, const char* start, size_t len) {
  auto* node = static_cast<FilterString*>(calloc(1, sizeof(FilterString)));
  auto* text = static_cast<char*>(malloc(len + 1));
  if (!node || !text) {
    free(node);
    free(text);
    return false;
  }
  memcpy(text, start, len);
  text[len] = '\0';
  node->text = text;
  **tail = node;
  *tail = &node->next;
  return true;
}

}  // namespace

FilterString* CopyStringStruct(const FilterString* list) {
  FilterString* copy = nullptr;
  FilterString** tail = &copy;
  for (; list; list = list->next) {
    const char* text = list->text ? list->text : "";
    if (!Append(&tail, text, strlen(text))) break;
  }
  return copy;
}

extern "C" {

void WINAPI FilterStringToStruct(const char* text, FilterString** list, INT32 split) try {
  if (!list) return;
  *list = nullptr;
  if (!text) return;
  FilterString** tail = list;
  if (!split) {
    if (*text) Append(&tail, text, strlen(text));
    return;
  }
  for (const char* p = text;;) {
    while (IsSeparator(*p)) ++p;
    if (!*p) break;
    const char* start = p;
    while (*p && !IsSeparator(*p)) ++p;
    if (!Append(&tail, start, static_cast<size_t>(p - start))) break;
  }
} QUILLAN_BARRIER()

int WINAPI FilterStructToString(const FilterString* list, char* buffer, INT32 size) try {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  const size_t limit = size >= 2 ? static_cast<size_t>(size - 2) : 0;
  size_t len = 0;
  for (; list; list = list->next) {
    const char* item = list->text ? list->text : "";
    size_t n = strlen(item);
    size_t needed = len + (len ? 1 : 0) + n;
    if (needed > limit) break;
    if (len) buffer[len++] = ' ';
    memcpy(buffer + len, item, n);
    len += n;
    buffer[len] = '\0';
  }
  return static_cast<int>(len);
} QUILLAN_BARRIER(0)

void WINAPI FreeFilterStrings(FilterString* list) try {
  while (list) {
    FilterString* next = list->next;
    free(list->text);
    free(list);
    list = next;
  }
} QUILLAN_BARRIER()

}  // extern "C"
