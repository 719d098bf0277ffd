// Filter records: creation with their defaults, deep copies, freeing, and
// the profile's ordered filter list.
#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "filters.h"
#include "quillan_profile.h"
#include "export_barrier.h"

namespace {

// The FilterString members of a Filter, for walks that treat them alike.
constexpr FilterString* Filter::*kStringLists[] = {
    &Filter::Directory, &Filter::Files,   &Filter::Users,          &Filter::AdClick,  &Filter::AdView,
    &Filter::MultiHomeDomain, &Filter::Browser, &Filter::Username, &Filter::SearchKeywords,
    &Filter::Referrer,  &Filter::DominoDb, &Filter::DominoView,    &Filter::DominoDoc, &Filter::DominoCmd,
    &Filter::DominoArg,
};

// A single-item list, or false when memory ran out.
bool SetOneItem(FilterString** list, const char* item) {
  // The list has to be empty on entry: the text reader appends, and only then does a non-null head
  // prove that the node was made.
  FilterStringToStruct(item, list, 0);
  return *list != nullptr;
}

// Copies a chain whose nodes own nothing but their link, so a bytewise copy is enough. On failure
// *dst holds the nodes made so far as a properly ended chain.
template <typename Node>
bool CopyNodes(const Node* src, Node** dst) {
  *dst = nullptr;
  Node** tail = dst;
  for (; src; src = src->next) {
    auto* node = static_cast<Node*>(malloc(sizeof(Node)));
    if (!node) return false;  // the caller frees what was copied
    memcpy(node, src, sizeof(Node));
    // memcpy also brought over the source's link. Without this reset a partly built copy would run
    // into the source chain, and freeing the copy would free the source's nodes.
    node->next = nullptr;
    *tail = node;
    tail = &node->next;
  }
  return true;
}

}  // namespace

extern "C" {

Filter* WINAPI AllocateBlankFilter(void) try {
  return static_cast<Filter*>(calloc(1, sizeof(Filter)));
} QUILLAN_BARRIER(nullptr)

Filter* WINAPI CreateNewIncludeFilter(void) try {
  Filter* f = AllocateBlankFilter();
  if (!f) return nullptr;
  f->FilterType = FILTER_INCLUDE;
  f->IncludeSubDirs = 1;
  f->ReturnCodes[0] = -1;
  f->DayMask = FILTER_ALL_DAYS;
  f->HourAllNone = 1;
  f->HourBegin = 8;
  f->HourEnd = 17;
  bool ok = SetOneItem(&f->Directory, "/") && SetOneItem(&f->Files, "*.*");
  // Once ok is false the && stops any further list from being filled. The Domino lists stay null.
  for (FilterString** list : {&f->Users, &f->MultiHomeDomain, &f->Referrer, &f->AdView, &f->AdClick, &f->Username,
                              &f->Browser, &f->SearchKeywords})
    ok = ok && SetOneItem(list, "*");
  if (!ok) {
    FreeOneFilter(f);
    return nullptr;
  }
  return f;
} QUILLAN_BARRIER(nullptr)

Filter* WINAPI CreateNewExcludeFilter(void) try {
  Filter* f = AllocateBlankFilter();
  if (!f) return nullptr;
  // Unlike a new include filter, this one starts with no patterns, return codes or days; the
  // allocation left them all zero.
  f->FilterType = FILTER_EXCLUDE;
  f->IncludeSubDirs = 1;
  f->HourAllNone = 1;
  f->HourBegin = 8;
  f->HourEnd = 17;
  return f;
} QUILLAN_BARRIER(nullptr)

void WINAPI FreeOneFilter(Filter* filter) try {
  // Frees the record and the lists it owns but does not follow filter->next, so a record in a
  // chain must be unlinked first or freed through FreeFilters.
  if (!filter) return;
  for (auto member : kStringLists) FreeFilterStrings(filter->*member);
  FreeAddressRanges(filter->AddressRanges);
  FreeSubnets(filter->Subnets);
  EntryPageFilter_Free(filter->EntryPage);
  free(filter);
} QUILLAN_BARRIER()

void WINAPI FreeFilters(Filter* first) try {
  while (first) {
    Filter* next = first->next;
    FreeOneFilter(first);
    first = next;
  }
} QUILLAN_BARRIER()

void WINAPI FreeFiltersForProfile(AnalysisProfile* profile) try {
  if (!profile) return;
  FreeFilters(profile->lpFilters);
  profile->lpFilters = nullptr;
} QUILLAN_BARRIER()

Filter* WINAPI MakeCopyOfFilter(const Filter* filter) try {
  if (!filter) return nullptr;
  Filter* copy = AllocateBlankFilter();
  if (!copy) return nullptr;
  // Brings over the plain fields such as type, day mask and hours. The pointers copied with them
  // still belong to the source until they are cleared below.
  memcpy(copy, filter, sizeof *copy);
  copy->next = nullptr;
  // Clear every list first so a failed copy frees only what it made.
  for (auto member : kStringLists) copy->*member = nullptr;
  copy->AddressRanges = nullptr;
  copy->Subnets = nullptr;
  copy->EntryPage = nullptr;
  bool ok = true;
  for (auto member : kStringLists) {
    if (!ok) break;
    copy->*member = CopyStringStruct(filter->*member);
    // A null copy is a failure only when the source list has something in it, since
    // CopyStringStruct returns null for an empty list as well.
    ok = !(filter->*member) || copy->*member;
  }
  ok = ok && CopyNodes(filter->AddressRanges, &copy->AddressRanges) && CopyNodes(filter->Subnets, &copy->Subnets) &&
       CopyNodes(filter->EntryPage, &copy->EntryPage);
  if (!ok) {
    FreeOneFilter(copy);
    return nullptr;
  }
  return copy;
} QUILLAN_BARRIER(nullptr)

Filter* WINAPI MakeCopyOfFilterList(const Filter* first) try {
  // Null comes back both for an empty source and for a failed copy.
  Filter* head = nullptr;
  Filter** tail = &head;
  for (; first; first = first->next) {
    Filter* copy = MakeCopyOfFilter(first);
    if (!copy) {
      FreeFilters(head);
      return nullptr;
    }
    *tail = copy;
    tail = &copy->next;
  }
  return head;
} QUILLAN_BARRIER(nullptr)

void WINAPI AddFilterToProfile(Filter* filter, AnalysisProfile* profile, INT32 position) try {
  // The filter is linked in, not copied, so FreeFiltersForProfile later frees it with the rest.
  if (!filter || !profile) return;
  Filter** link = &profile->lpFilters;
  // A negative position appends and 0 puts the filter first. A position past the end appends too:
  // with two filters, position 5 stops at the final null link.
  if (position < 0) {
    while (*link) link = &(*link)->next;
  } else {
    for (INT32 i = 0; i < position && *link; ++i) link = &(*link)->next;
  }
  filter->next = *link;
  *link = filter;
} QUILLAN_BARRIER()

FilterString* WINAPI CopyStringStruct(const FilterString* list) try {
  FilterString* head = nullptr;
  FilterString** tail = &head;
  for (; list; list = list->next) {
    auto* node = static_cast<FilterString*>(calloc(1, sizeof(FilterString)));
    char* text = list->text ? _strdup(list->text) : nullptr;
    // The new node is not linked yet, so freeing head would miss it. free accepts null, so one
    // exit serves both failures.
    if (!node || (list->text && !text)) {
      free(node);
      free(text);
      FreeFilterStrings(head);
      return nullptr;
    }
    node->text = text;
    *tail = node;
    tail = &node->next;
  }
  return head;
} QUILLAN_BARRIER(nullptr)

void WINAPI FreeOneFilterString(FilterString* node) try {
  if (!node) return;
  free(node->text);
  free(node);
} QUILLAN_BARRIER()

void WINAPI FreeFilterStrings(FilterString* list) try {
  while (list) {
    FilterString* next = list->next;
    FreeOneFilterString(list);
    list = next;
  }
} QUILLAN_BARRIER()

FilterString* WINAPI SearchFilterStrings(FilterString* list, const char* key, FilterStringCompare compare) try {
  for (; list; list = list->next) {
    // A null key finds an item without text. With a key such items are skipped, so compare never
    // receives null.
    if (!key) {
      if (!list->text) return list;
    } else if (list->text && (compare ? compare(list->text, key) : strcmp(list->text, key)) == 0) {
      return list;
    }
  }
  return nullptr;
} QUILLAN_BARRIER(nullptr)

}  // extern "C"
