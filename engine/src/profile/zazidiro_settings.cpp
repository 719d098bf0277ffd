// ZAZidiro blocks: the settings of the ODBC look-ups that enrich the
// visitor and authenticated-user reports. The value buffer and length of a
// data column belong to one look-up run: they are freed with the column and
// never copied.
#include "zazidiro_settings.h"

#include <cstdlib>
#include <cstring>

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
  block->ZAZidiroEnabled = Number(lookup, "ZAZidiroEnabled");
  VXUI_BufCopy(block->ZAZidiroDSN, Text(lookup, "ZAZidiroDSN").c_str(), sizeof block->ZAZidiroDSN);
  VXUI_BufCopy(block->ZAZidiroTable, Text(lookup, "ZAZidiroTable").c_str(), sizeof block->ZAZidiroTable);
  VXUI_BufCopy(block->ZAZidiroKeyColumn, Text(lookup, "ZAZidiroKeyColumn").c_str(), sizeof block->ZAZidiroKeyColumn);
  VXUI_BufCopy(block->ZAZidiroReportTitle, Text(lookup, "ZAZidiroReportTitle").c_str(),
               sizeof block->ZAZidiroReportTitle);
  block->ZAZidiroShowOnlyZAZidiro = Number(lookup, "ZAZidiroShowOnlyZAZidiro");

  ZAZidiroData** tail = &block->lpColumns;
  for (int k = 1;; ++k) {
    const std::string n = std::to_string(k);
    std::string name = Text(lookup, "ZAZidiroDataColumn" + n);
    if (name.empty()) break;
    ZAZidiroData* column = AllocZAZidiroData();
    if (!column) {
      FreeZAZidiro(block);
      return nullptr;
    }
    column->ZAZidiroDataType = Number(lookup, "ZAZidiroDataType" + n);
    VXUI_BufCopy(column->ZAZidiroDataColumn, name.c_str(), sizeof column->ZAZidiroDataColumn);
    column->ZAZidiroColumnNumber = Number(lookup, "ZAZidiroColumnNumber" + n);
    column->ZAZidiroReportSequence = Number(lookup, "ZAZidiroReportSequence" + n);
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
  line("ZAZidiroEnabled", std::to_string(block.ZAZidiroEnabled));
  line("ZAZidiroDSN", block.ZAZidiroDSN);
  line("ZAZidiroTable", block.ZAZidiroTable);
  line("ZAZidiroKeyColumn", block.ZAZidiroKeyColumn);
  line("ZAZidiroReportTitle", block.ZAZidiroReportTitle);
  line("ZAZidiroShowOnlyZAZidiro", std::to_string(block.ZAZidiroShowOnlyZAZidiro));
  int k = 1;
  for (const ZAZidiroData* c = block.lpColumns; c && text.size() <= kSectionColumnLimit; c = c->next, ++k) {
    const std::string n = std::to_string(k);
    line("ZAZidiroDataType" + n, std::to_string(c->ZAZidiroDataType));
    line("ZAZidiroDataColumn" + n, c->ZAZidiroDataColumn);
    line("ZAZidiroColumnNumber" + n, std::to_string(c->ZAZidiroColumnNumber));
    line("ZAZidiroReportSequence" + n, std::to_string(c->ZAZidiroReportSequence));
  }
  return text;
}
