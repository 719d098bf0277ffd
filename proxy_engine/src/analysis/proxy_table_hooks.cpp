// The proxy engine's table items: stamped as its 400-byte item, version
// 768, with TopNameTable entries of 32-bit values (item numbers of tables
// that pass 65,535 items). In memory a site item carries its user-site
// link arrays behind the shared part, and is the largest item: users and
// the other tables make shorter ones (proxy_tables.h); a table's arrays
// start with room for 100.
// No section carries other detail arrays.
#include "engine_hooks.h"
#include "proxy_tables.h"

const TableItemStamp& EngineHook_ItemStamp() {
  static const TableItemStamp stamp{kProxItemSize, kProxVersionInMemory};
  return stamp;
}

const TableItemLayout& EngineHook_ItemLayout() {
  static const TableItemLayout layout{sizeof(ProxNameTable), kProxTableChunk};
  return layout;
}

size_t EngineHook_TopNameWidth(uint32_t) { return sizeof(uint32_t); }

void EngineHook_FreeSectionDetailArrays(SummaryTable*, uint32_t) {}
