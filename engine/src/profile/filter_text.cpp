// Text forms of filter pattern lists, return codes, address ranges,
// subnets, days and entry pages. Writers stop before the buffer is full
// (two characters of it stay free) and always terminate it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "filters.h"
#include "safe_numbers.h"
#include "vx_ui.h"
#include "export_barrier.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSeparator(char c) { return IsBlank(c) || c == ','; }
bool IsQuote(char c) { return c == '"' || c == '\''; }

// Returns the address of the null link that ends the list, so appending works the same for an
// empty list and a filled one.
template <typename Node>
Node** Tail(Node** list) {
  while (*list) list = &(*list)->next;
  return list;
}

// Appends one item; false when memory ran out (nothing is linked then).
bool AppendString(FilterString*** tail, const char* start, size_t len) {
  auto* node = static_cast<FilterString*>(calloc(1, sizeof(FilterString)));
  char* text = static_cast<char*>(malloc(len + 1));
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

// Accumulates items separated by blanks within size - 2 characters.
class BoundedText {
 public:
  // With size 10 the limit is 8 characters. A size of 1 still gets its terminator but makes the
  // object unusable, because the limit is then -1.
  BoundedText(char* buffer, int size) : buffer_(buffer), limit_(size - 2) {
    if (buffer_ && size > 0) buffer_[0] = '\0';
  }
  bool usable() const { return buffer_ && limit_ >= 0; }
  // Adds the piece unless it no longer fits; false when it did not.
  bool Add(const std::string& piece) {
    // A piece goes in whole or not at all, so the text never ends in half an item. The blank that
    // callers attach counts towards the limit.
    if (!usable() || len_ + static_cast<int>(piece.size()) > limit_) return false;
    memcpy(buffer_ + len_, piece.data(), piece.size());
    len_ += static_cast<int>(piece.size());
    buffer_[len_] = '\0';
    return true;
  }
  void DropFinalBlank() {
    if (usable() && len_ > 0 && buffer_[len_ - 1] == ' ') buffer_[--len_] = '\0';
  }
  int length() const { return len_; }

 private:
  char* buffer_;
  int limit_;
  int len_ = 0;
};

// One item as the pattern-list reader reads it back.
std::string QuoteItem(const char* text) {
  // A quote matters only at the start, because the split reader takes one inside an unquoted item
  // as an ordinary character. So a b is written as "a b", while a'b stays bare.
  bool needsQuotes = strpbrk(text, " ,\t") != nullptr || IsQuote(text[0]);
  if (!needsQuotes) return text;
  char q = strchr(text, '"') ? '\'' : '"';
  return q + std::string(text) + q;
}

}  // namespace

void AddressRangeStringToStruct(const char* text, FilterAddressRange** list) {
  FilterString* items = nullptr;
  FilterStringToStruct(text, &items, 1);
  FilterAddressRange** tail = Tail(list);
  for (FilterString* s = items; s; s = s->next) {
    VXUI_ADDRESS_PAIR pair;
    if (!s->text || !VXUI_ParseAddressRangeString(s->text, &pair)) continue;
    auto* node = static_cast<FilterAddressRange*>(calloc(1, sizeof(FilterAddressRange)));
    // When memory runs out, the nodes linked so far stay in the caller's list and the temporary
    // items are still freed below.
    if (!node) break;
    node->first = pair.first;
    node->last = pair.second;
    *tail = node;
    tail = &node->next;
  }
  FreeFilterStrings(items);
}

void SubnetStringToStruct(const char* text, FilterSubnet** list) {
  FilterString* items = nullptr;
  FilterStringToStruct(text, &items, 1);
  FilterSubnet** tail = Tail(list);
  for (FilterString* s = items; s; s = s->next) {
    VXUI_ADDRESS_PAIR pair;
    if (!s->text || !VXUI_ParseSubnetString(s->text, &pair)) continue;
    auto* node = static_cast<FilterSubnet*>(calloc(1, sizeof(FilterSubnet)));
    if (!node) break;
    node->address = pair.first;
    node->mask = pair.second;
    *tail = node;
    tail = &node->next;
  }
  FreeFilterStrings(items);
}

void AddressRangeStructToString(const FilterAddressRange* list, char* buffer, int size) {
  BoundedText out(buffer, size);
  for (; list; list = list->next) {
    VXUI_ADDRESS_PAIR pair{list->first, list->last};
    char item[64];
    VXUI_AddressRangeToString(&pair, item);
    // Stops at the first item that does not fit, so the text holds an unbroken leading part of the
    // list.
    if (!out.Add(std::string(item) + ' ')) break;
  }
  out.DropFinalBlank();
}

void SubnetStructToString(const FilterSubnet* list, char* buffer, int size) {
  BoundedText out(buffer, size);
  for (; list; list = list->next) {
    VXUI_ADDRESS_PAIR pair{list->address, list->mask};
    char item[64];
    VXUI_SubnetToString(&pair, item);
    if (!out.Add(std::string(item) + ' ')) break;
  }
  out.DropFinalBlank();
}

void FreeAddressRanges(FilterAddressRange* list) {
  while (list) {
    FilterAddressRange* next = list->next;
    free(list);
    list = next;
  }
}

void FreeSubnets(FilterSubnet* list) {
  while (list) {
    FilterSubnet* next = list->next;
    free(list);
    list = next;
  }
}

void DayMaskToString(UINT32 mask, char* buffer, int size) {
  BoundedText out(buffer, size);
  if ((mask & FILTER_ALL_DAYS) == FILTER_ALL_DAYS) {
    out.Add("*");
    return;
  }
  // Bit d stands for digit d: a mask of 65 has bits 0 and 6 set and gives "0 6".
  for (int d = 0; d < 7; ++d)
    if (mask & (1u << d)) out.Add(std::string(1, static_cast<char>('0' + d)) + ' ');
  out.DropFinalBlank();
}

UINT32 DayStringToMask(const char* text) {
  if (!text) return 0;
  // A star anywhere wins over the digits. Otherwise each digit from 0 to 6 counts, separated or
  // not, and other characters are ignored: "0 6" and "06" both give 65.
  if (strchr(text, '*')) return FILTER_ALL_DAYS;
  UINT32 mask = 0;
  for (const char* p = text; *p; ++p)
    if (*p >= '0' && *p <= '6') mask |= 1u << (*p - '0');
  return mask;
}

void SplitEntryPagePath(const char* url, char* directory, char* baseName, char* extension) {
  directory[0] = baseName[0] = extension[0] = '\0';
  if (!url || !*url) return;
  const char* slash = strrchr(url, '/');
  const char* name = slash ? slash + 1 : url;
  const char* dot = strrchr(name, '.');
  std::string dir, base, ext;
  // Only a dot in the last segment marks a file. /docs/index.html gives /docs, index and html;
  // /docs/ and /docs have no dot there and both give just the directory /docs.
  if (dot) {
    dir.assign(url, name - url);
    base.assign(name, dot - name);
    ext = dot + 1;
  } else {
    dir = url;
  }
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  auto put = [](char* out, const std::string& part) {
    // The strict comparison leaves room for the terminator. A longer part is not cut; its output
    // stays the empty string set at the top.
    if (part.size() < ENTRYPAGE_PART_LEN) memcpy(out, part.c_str(), part.size() + 1);
  };
  put(directory, dir);
  put(baseName, base);
  put(extension, ext);
}

extern "C" {

void WINAPI FilterStringToStruct(const char* text, FilterString** list, INT32 split) try {
  if (!text || !list) return;
  // New items go behind those already in the list, so a caller who wants a fresh list must pass an
  // empty one.
  FilterString** tail = Tail(list);
  // Without split the whole text is one item: leading blanks go, one pair of matching outer quotes
  // is removed, and commas and blanks inside are kept.
  if (!split) {
    while (IsBlank(*text)) ++text;
    size_t len = strlen(text);
    if (len >= 2 && IsQuote(text[0]) && text[len - 1] == text[0]) {
      ++text;
      len -= 2;
    }
    if (len) AppendString(&tail, text, len);
    return;
  }
  const char* p = text;
  for (;;) {
    while (IsSeparator(*p)) ++p;
    if (!*p) break;
    const char *start, *end;
    if (IsQuote(*p)) {
      start = p + 1;
      end = strchr(start, *p);
      // An unclosed quote runs to the end of the text. The next line tests *end so that p does not
      // step over the terminator in that case.
      if (!end) end = start + strlen(start);
      p = *end ? end + 1 : end;
    } else {
      start = p;
      while (*p && !IsSeparator(*p)) ++p;
      end = p;
    }
    // Empty quotes give no item. A failed allocation ends the reading but keeps the items already
    // linked.
    if (end > start && !AppendString(&tail, start, end - start)) break;
  }
} QUILLAN_BARRIER()

void WINAPI FilterStructToString(const FilterString* list, char* buffer, INT32 size) try {
  BoundedText out(buffer, size);
  for (; list; list = list->next) {
    if (!list->text) continue;
    if (!out.Add(QuoteItem(list->text) + ' ')) break;
  }
  out.DropFinalBlank();
} QUILLAN_BARRIER()

void WINAPI ReturnCodeStringToStruct(const char* text, Filter* filter) try {
  if (!filter) return;
  // Zeroing first makes every slot after the last code an end mark, and null text gives an empty
  // list.
  memset(filter->ReturnCodes, 0, sizeof filter->ReturnCodes);
  if (!text) return;
  while (IsSeparator(*text)) ++text;
  if (strchr(text, '*')) {
    filter->ReturnCodes[0] = -1;
    return;
  }
  int slot = 0;
  const char* p = text;
  // One slot is held back so that a 0 always follows the codes; codes beyond that are dropped.
  while (*p && slot < FILTER_RETURNCODE_SLOTS - 1) {
    while (IsSeparator(*p)) ++p;
    if (!*p) break;
    const char* start = p;
    while (*p && !IsSeparator(*p)) ++p;
    char piece[20];
    VXUI_BufCopy(piece, start, static_cast<int>(std::min<size_t>(p - start + 1, sizeof piece)));
    // A 0 slot ends the list, so a piece that is not a number must not
    // hide the codes after it.
    if (int code = SafeAtoi(piece)) filter->ReturnCodes[slot++] = code;
  }
} QUILLAN_BARRIER()

void WINAPI ReturnCodeStructToString(const Filter* filter, char* buffer, INT32 size) try {
  BoundedText out(buffer, size);
  if (!filter) return;
  if (filter->ReturnCodes[0] == -1) {
    out.Add("*");
    return;
  }
  // The slot number is checked before the slot is read, so an array without a 0 stops at its end.
  for (int i = 0; i < FILTER_RETURNCODE_SLOTS && filter->ReturnCodes[i]; ++i)
    if (!out.Add(std::to_string(filter->ReturnCodes[i]) + ' ')) break;
  out.DropFinalBlank();
} QUILLAN_BARRIER()

void WINAPI UserFilterStringToStruct(FilterString** users, FilterAddressRange** ranges, FilterSubnet** subnets) try {
  if (!users || !ranges || !subnets) return;
  FilterAddressRange** rangeTail = Tail(ranges);
  FilterSubnet** subnetTail = Tail(subnets);
  // link is the address of the pointer that leads to the current node, so unlinking needs no
  // special case for the head. After a removal it stays put, because it already leads to the next
  // node.
  for (FilterString** link = users; *link;) {
    FilterString* node = *link;
    VXUI_ADDRESS_PAIR pair;
    bool moved = false;
    // Ranges are tried before subnets. Text that fits neither, or whose new node cannot be
    // allocated, stays in users as a pattern.
    if (node->text && VXUI_IsAddressRangeString(node->text) && VXUI_ParseAddressRangeString(node->text, &pair)) {
      if (auto* r = static_cast<FilterAddressRange*>(calloc(1, sizeof(FilterAddressRange)))) {
        r->first = pair.first;
        r->last = pair.second;
        *rangeTail = r;
        rangeTail = &r->next;
        moved = true;
      }
    } else if (node->text && VXUI_IsSubnetString(node->text) && VXUI_ParseSubnetString(node->text, &pair)) {
      if (auto* s = static_cast<FilterSubnet*>(calloc(1, sizeof(FilterSubnet)))) {
        s->address = pair.first;
        s->mask = pair.second;
        *subnetTail = s;
        subnetTail = &s->next;
        moved = true;
      }
    }
    if (moved) {
      *link = node->next;
      FreeOneFilterString(node);
    } else {
      link = &node->next;
    }
  }
} QUILLAN_BARRIER()

void WINAPI UserFiltersStructsToString(const Filter* filter, char* buffer, INT32 size) try {
  if (!buffer || size <= 0) return;
  buffer[0] = '\0';
  if (!filter) return;
  FilterStructToString(filter->Users, buffer, size);
  // Each further part goes after a blank, into what is left of the buffer.
  auto appendPart = [&](auto writer) {
    int len = static_cast<int>(strlen(buffer));
    // The part starts one character past the present text, whose terminator stays until something
    // has been written; only then does a blank replace it. With "ann" in the buffer, len is 3,
    // offset is 4 and the blank goes to index 3.
    int offset = len ? len + 1 : 0;
    // A room of 2 or less leaves BoundedText no character to write.
    if (size - offset <= 2) return;
    writer(buffer + offset, size - offset);
    if (len && buffer[offset]) buffer[len] = ' ';
  };
  appendPart([&](char* out, int room) { AddressRangeStructToString(filter->AddressRanges, out, room); });
  appendPart([&](char* out, int room) { SubnetStructToString(filter->Subnets, out, room); });
} QUILLAN_BARRIER()

void WINAPI UpdateUserFilters(Filter* filter) try {
  if (!filter) return;
  // Both lists are rebuilt solely from Users, so an entry that is no longer there as text is gone
  // afterwards. The pointers must be nulled, because the reader follows them to find the end of
  // each list.
  FreeAddressRanges(filter->AddressRanges);
  FreeSubnets(filter->Subnets);
  filter->AddressRanges = nullptr;
  filter->Subnets = nullptr;
  UserFilterStringToStruct(&filter->Users, &filter->AddressRanges, &filter->Subnets);
} QUILLAN_BARRIER()

EntryPageFilter* WINAPI EntryPageFilter_New(const char* text) try {
  FilterString* items = nullptr;
  FilterStringToStruct(text, &items, 1);
  EntryPageFilter* first = nullptr;
  EntryPageFilter** tail = &first;
  for (FilterString* s = items; s; s = s->next) {
    auto* node = static_cast<EntryPageFilter*>(calloc(1, sizeof(EntryPageFilter)));
    if (!node) break;
    SplitEntryPagePath(s->text, node->directory, node->baseName, node->extension);
    *tail = node;
    tail = &node->next;
  }
  FreeFilterStrings(items);
  return first;
} QUILLAN_BARRIER(nullptr)

void WINAPI EntryPageFilter_ToString(const EntryPageFilter* list, char* buffer, INT32 size) try {
  // Building a pattern list first lets FilterStructToString do the quoting and keep to the buffer
  // size.
  FilterString* items = nullptr;
  FilterString** tail = &items;
  for (; list; list = list->next) {
    std::string item = list->directory;
    // Puts back the slash dropped on splitting: /docs, index and html become /docs/index.html. A
    // directory alone is written as /docs/, which splits into the same record again.
    if (!item.empty() && item != "/") item += '/';
    item += list->baseName;
    if (list->extension[0]) item += std::string(".") + list->extension;
    if (!AppendString(&tail, item.data(), item.size())) break;
  }
  FilterStructToString(items, buffer, size);
  FreeFilterStrings(items);
} QUILLAN_BARRIER()

void WINAPI EntryPageFilter_Free(EntryPageFilter* list) try {
  while (list) {
    EntryPageFilter* next = list->next;
    free(list);
    list = next;
  }
} QUILLAN_BARRIER()

}  // extern "C"
