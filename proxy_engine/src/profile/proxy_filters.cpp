// Proxy filter records: blank, include and exclude filters, copies and
// release.
#include <cstdlib>
#include <cstring>

#include "export_barrier.h"
#include "proxy_filters.h"

namespace {

// Each list of a new include filter lets everything through.
bool SetEverything(FilterString** list) {
  FilterStringToStruct("*", list, 0);
  return *list != nullptr;
}

}  // namespace

ProxyFilter* CopyProxyFilterList(const ProxyFilter* first) {
  ProxyFilter* copy = nullptr;
  ProxyFilter** tail = &copy;
  for (const ProxyFilter* f = first; f; f = f->next) {
    auto* node = static_cast<ProxyFilter*>(malloc(sizeof(ProxyFilter)));
    if (!node) break;
    memcpy(node, f, sizeof *node);
    node->UsersByIP = CopyStringStruct(f->UsersByIP);
    node->Sites = CopyStringStruct(f->Sites);
    node->Keywords = CopyStringStruct(f->Keywords);
    node->AuthUsers = CopyStringStruct(f->AuthUsers);
    node->next = nullptr;
    *tail = node;
    tail = &node->next;
  }
  return copy;
}

extern "C" {

ProxyFilter* WINAPI AllocateBlankFilter(void) try {
  return static_cast<ProxyFilter*>(calloc(1, sizeof(ProxyFilter)));
} QUILLAN_BARRIER(nullptr)

ProxyFilter* WINAPI CreateNewIncludeFilter(void) try {
  ProxyFilter* filter = AllocateBlankFilter();
  if (!filter) return nullptr;
  filter->FilterType = PROXY_FILTER_INCLUDE;
  // A filter missing one of its "*" lists would let through less than
  // everything, so a short allocation gives no filter at all.
  if (!SetEverything(&filter->UsersByIP) || !SetEverything(&filter->Sites) || !SetEverything(&filter->Keywords) ||
      !SetEverything(&filter->AuthUsers)) {
    FreeOneFilter(filter);
    return nullptr;
  }
  return filter;
} QUILLAN_BARRIER(nullptr)

ProxyFilter* WINAPI CreateNewExcludeFilter(void) try {
  ProxyFilter* filter = AllocateBlankFilter();
  if (filter) filter->FilterType = PROXY_FILTER_EXCLUDE;
  return filter;
} QUILLAN_BARRIER(nullptr)

void WINAPI FreeOneFilter(ProxyFilter* filter) try {
  if (!filter) return;
  FreeFilterStrings(filter->UsersByIP);
  FreeFilterStrings(filter->Sites);
  FreeFilterStrings(filter->Keywords);
  FreeFilterStrings(filter->AuthUsers);
  free(filter);
} QUILLAN_BARRIER()

void WINAPI FreeFilters(ProxyFilter* first) try {
  while (first) {
    ProxyFilter* next = first->next;
    FreeOneFilter(first);
    first = next;
  }
} QUILLAN_BARRIER()

void WINAPI FreeFiltersForProfile(ProxyProfile* profile) try {
  if (!profile) return;
  FreeFilters(profile->Filters);
  profile->Filters = nullptr;
} QUILLAN_BARRIER()

}  // extern "C"
