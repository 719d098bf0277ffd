// ZAZidiro blocks: the settings of the ODBC look-ups that enrich the
// visitor and authenticated-user reports. The value buffer and length of a
// data column belong to one look-up run: they are freed with the column and
// never copied.
#include "zazidiro_settings.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "password_scramble.h"
#include "safe_numbers.h"
#include "vx_ui.h"
#include "export_barrier.h"

namespace {

constexpr size_t kTextReadLimit = 298;
constexpr size_t kSectionColumnLimit = 3996;

std::string Text(const SectionLookup& lookup, const std::string& key) {
  std::string value = lookup(key).value_or("");
  if (value.size() > kTextReadLimit) value.resize(kTextReadLimit);
  return value;
}

int Number(const SectionLookup& lookup, const std::string& key) {
  auto value = lookup(key);
  return value ? SafeAtoi(value->c_str()) : 0;
}

// The keys of a block and of each of its data columns, in the order they
// are written; the reader and the writer both walk these. A text is a
// char field, a number an INT32.
struct ZKey {
  const char* key;
  bool text;
  size_t offset;
  size_t size;
  bool secret = false;  // a connection text, which may hold PWD=: stored scrambled
};

#define Z_TEXT(type, field) {#field, true, offsetof(type, field), sizeof(type::field)}
#define Z_SECRET(type, field) {#field, true, offsetof(type, field), sizeof(type::field), true}
#define Z_NUMBER(type, field) {#field, false, offsetof(type, field), sizeof(type::field)}

const ZKey kBlockKeys[] = {
    Z_NUMBER(ZAZidiro, ZAZidiroEnabled),     Z_SECRET(ZAZidiro, ZAZidiroDSN),
    Z_TEXT(ZAZidiro, ZAZidiroTable),         Z_TEXT(ZAZidiro, ZAZidiroKeyColumn),
    Z_TEXT(ZAZidiro, ZAZidiroReportTitle),   Z_NUMBER(ZAZidiro, ZAZidiroShowOnlyZAZidiro),
};
// Keys of the k-th column end in k; a column without a name ends the list.
const ZKey kColumnKeys[] = {
    Z_NUMBER(ZAZidiroData, ZAZidiroDataType),       Z_TEXT(ZAZidiroData, ZAZidiroDataColumn),
    Z_NUMBER(ZAZidiroData, ZAZidiroColumnNumber),   Z_NUMBER(ZAZidiroData, ZAZidiroReportSequence),
};

static_assert(sizeof(ZAZidiro::ZAZidiroEnabled) == sizeof(INT32) &&
              sizeof(ZAZidiroData::ZAZidiroDataType) == sizeof(INT32));

template <size_t N>
void ReadKeys(const SectionLookup& lookup, const ZKey (&keys)[N], const std::string& suffix, void* record) {
  for (const ZKey& k : keys) {
    char* field = static_cast<char*>(record) + k.offset;
    if (k.text) {
      std::string value = Text(lookup, k.key + suffix);
      if (k.secret) value = ReadScrambledOrClear(std::move(value));
      VXUI_BufCopy(field, value.c_str(), static_cast<int>(k.size));
      SecureZeroMemory(value.data(), value.size());
    } else {
      INT32 value = Number(lookup, k.key + suffix);
      memcpy(field, &value, sizeof value);
    }
  }
}

template <size_t N, class Line>
void WriteKeys(const ZKey (&keys)[N], const std::string& suffix, const void* record, Line line) {
  for (const ZKey& k : keys) {
    const char* field = static_cast<const char*>(record) + k.offset;
    if (k.text) {
      std::string value(field, strnlen(field, k.size));
      if (k.secret) {
        for (char& c : value)
          if (c == '\r' || c == '\n') c = ' ';
        ScrambleProfileString(value.data());
      }
      line(k.key + suffix, value);
      SecureZeroMemory(value.data(), value.size());
    } else {
      INT32 value;
      memcpy(&value, field, sizeof value);
      line(k.key + suffix, std::to_string(value));
    }
  }
}

}  // namespace

extern "C" {

ZAZidiro* WINAPI AllocZAZidiro(void) try {
  return static_cast<ZAZidiro*>(calloc(1, sizeof(ZAZidiro)));
} QUILLAN_BARRIER(nullptr)

ZAZidiroData* WINAPI AllocZAZidiroData(void) try {
  return static_cast<ZAZidiroData*>(calloc(1, sizeof(ZAZidiroData)));
} QUILLAN_BARRIER(nullptr)

void WINAPI FreeZAZidiroColumns(ZAZidiroData* first) try {
  while (first) {
    ZAZidiroData* next = first->next;
    free(first->lpValue);
    free(first);
    first = next;
  }
} QUILLAN_BARRIER()

void WINAPI FreeZAZidiro(ZAZidiro* block) try {
  if (!block) return;
  FreeZAZidiroColumns(block->lpColumns);
  free(block);
} QUILLAN_BARRIER()

ZAZidiro* WINAPI MakeCopyOfZAZidiro(const ZAZidiro* block) try {
  ZAZidiro* copy = AllocZAZidiro();
  if (!copy || !block) return copy;
  memcpy(copy, block, sizeof *copy);
  copy->lpColumns = nullptr;
  ZAZidiroData** tail = &copy->lpColumns;
  for (const ZAZidiroData* c = block->lpColumns; c; c = c->next) {
    ZAZidiroData* column = AllocZAZidiroData();
    if (!column) {
      FreeZAZidiro(copy);
      return nullptr;
    }
    memcpy(column, c, sizeof *column);
    column->lpValue = nullptr;
    column->ValueLength = 0;
    column->next = nullptr;
    *tail = column;
    tail = &column->next;
  }
  return copy;
} QUILLAN_BARRIER(nullptr)

}  // extern "C"

ZAZidiro* ZAZidiro_ReadSection(const SectionLookup& lookup) {
  ZAZidiro* block = AllocZAZidiro();
  if (!block) return nullptr;
  ReadKeys(lookup, kBlockKeys, "", block);

  ZAZidiroData** tail = &block->lpColumns;
  for (int k = 1;; ++k) {
    const std::string n = std::to_string(k);
    if (Text(lookup, "ZAZidiroDataColumn" + n).empty()) break;
    ZAZidiroData* column = AllocZAZidiroData();
    if (!column) {
      FreeZAZidiro(block);
      return nullptr;
    }
    ReadKeys(lookup, kColumnKeys, n, column);
    *tail = column;
    tail = &column->next;
  }
  return block;
}

std::string ZAZidiro_SectionText(const ZAZidiro& block, const char* sectionName) {
  std::string text = std::string("[") + sectionName + "]\r\n";
  // A line break inside a value would start a key of its own.
  auto line = [&text](const std::string& key, std::string value) {
    for (char& c : value)
      if (c == '\r' || c == '\n') c = ' ';
    text += key + "=" + value + "\r\n";
  };
  WriteKeys(kBlockKeys, "", &block, line);
  int k = 1;
  for (const ZAZidiroData* c = block.lpColumns; c && text.size() <= kSectionColumnLimit; c = c->next, ++k)
    WriteKeys(kColumnKeys, std::to_string(k), c, line);
  return text;
}
