// Conversion between the in-memory tables and their stored records. The
// leading fields lie alike in both forms (checked in analysis_tables.cpp);
// pointers become the offsets the caller gives, and come back null.
#include <string.h>

#include "analysis_tables.h"
#include "top_lists.h"

void TemplateTableToRecord(const TemplateTable& in, uint32_t topTables, uint32_t topUsers,
                           TemplateTableRecord* out) {
  memcpy(out, &in, TEMPLATE_TABLE_COMMON_BYTES);
  out->TopTablesPtr = topTables;
  out->TopUsersPtr = topUsers;
}

void TemplateTableFromRecord(const TemplateTableRecord& in, TemplateTable* out) {
  memset(out, 0, sizeof(*out));
  memcpy(out, &in, TEMPLATE_TABLE_COMMON_BYTES);
}

void SummaryTableToRecord(const SummaryTable& in, uint32_t items, uint32_t sortIndex, SummaryTableRecord* out) {
  // The sort index goes out with the record; bring it into label order.
  UpdateSortIndex(&in);
  memcpy(out, &in, SUMMARY_TABLE_COMMON_BYTES);
  out->ItemArray = items;
  out->SortIndex = sortIndex;
}

void SummaryTableFromRecord(const SummaryTableRecord& in, SummaryTable* out) {
  memset(out, 0, sizeof(*out));
  memcpy(out, &in, SUMMARY_TABLE_COMMON_BYTES);
}

void NameTableToRecord(const NameTable& in, uint32_t label, uint32_t detail, bool details, NameTableRecord* out) {
  // Straight into the record's common part (same layout, both packed): a
  // day file converts every item of the day here.
  ItemToCommonRecord(in, reinterpret_cast<NameTableCommonRecord*>(out), details);
  out->vxString = label;
  out->vxTopNamesCount = details ? in.vxTopNamesCount : 0;
  out->vxTopNames = detail;
  out->vxBanned = in.vxBanned;
}

void NameTableFromRecord(const NameTableRecord& in, bool details, NameTable* out) {
  memset(out, 0, details ? sizeof(*out) : kCountItemBytes);
  NameTableCommonRecord common;
  memcpy(&common, &in, sizeof common);
  ItemFromCommonRecord(common, out, details);
  if (details) out->vxTopNamesCount = in.vxTopNamesCount;
  out->vxBanned = in.vxBanned;
}

void TopNameTableToRecord(const TopNameTable& in, uint32_t values, TopNameTableRecord* out) {
  out->size = in.size;
  out->version = in.version;
  out->count = in.count;
  out->values = values;
}

void TopNameTableFromRecord(const TopNameTableRecord& in, TopNameTable* out) {
  out->size = in.size;
  out->version = in.version;
  out->count = in.count;
  out->values = nullptr;
}
