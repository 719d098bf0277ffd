// The proxy engine's table items: stamped as its 400-byte item, version
// 768, with TopNameTable entries of 32-bit values (item numbers of tables
// that pass 65,535 items). No section carries other detail arrays.
#include "engine_hooks.h"

const TableItemStamp& EngineHook_ItemStamp() {
  static const TableItemStamp stamp{400, 768};
  return stamp;
}

size_t EngineHook_TopNameWidth(uint32_t) { return sizeof(uint32_t); }

void EngineHook_FreeSectionDetailArrays(SummaryTable*, uint32_t) {}
