// The web engine's table items: stamped as its 348-byte item, version 769;
// a visitor's path entry holds 32-bit steps and its other entries 16-bit
// item numbers; server counts, bandwidth values and search details are per
// section.
#include "analysis_tables.h"
#include "engine_hooks.h"
#include "release_entries.h"
#include "report_sections.h"
#include "top_lists.h"

const TableItemStamp& EngineHook_ItemStamp() {
  static const TableItemStamp stamp{NAME_TABLE_SIZE, TABLES_VERSION};
  return stamp;
}

const TableItemLayout& EngineHook_ItemLayout() {
  static const TableItemLayout layout{sizeof(NameTable), TOP_LIST_CHUNK};
  return layout;
}

size_t EngineHook_TopNameWidth(uint32_t entry) {
  return entry == VISITOR_PATH_ENTRY ? sizeof(uint32_t) : sizeof(uint16_t);
}

void EngineHook_FreeSectionDetailArrays(SummaryTable* table, uint32_t section) {
  switch (section) {
    case SECTION_TopCountries: FreeCountryServerCounts(table); break;
    case SECTION_TopServerErrors: FreeServerErrorServerCounts(table); break;
    case SECTION_TopClientErrors: FreeClientErrorServerCounts(table); break;
    case SECTION_Top404Errors: Free404ErrorServerCounts(table); break;
    case SECTION_TopBandwidth: FreeBandwidthItemCounts(table); break;
    case SECTION_TopSearchEngines:
    case SECTION_TopSearchPhraseEngines: FreeEngineDetails(table); break;
    case SECTION_TopSearchKeywords:
    case SECTION_TopSearchKeyPhrases: FreeKeywordDetails(table); break;
    default: break;  // other sections carry no such arrays
  }
}
