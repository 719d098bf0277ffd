// Life of the analysis tables block: allocation, and freeing of everything
// that hangs on it (settings lists, section tables, items and their detail
// arrays).
#include "analysis_tables.h"

#include <stdlib.h>
#include <string.h>

#include "analysis_run_caches.h"
#include "per_hit_analysis.h"
#include "release_entries.h"
#include "report_sections.h"
#include "table_memory.h"
#include "top_lists.h"

// TemplateTable extends the day summary, so it is not standard-layout; its
// offsets are still fixed, and checked here against the record.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(TemplateTableRecord, IntervalVisits) == DAY_SUMMARY_BYTES);
// The day summary takes exactly the first DAY_SUMMARY_BYTES in both layouts, so the first field
// after it starts at the same offset in each.
static_assert(offsetof(TemplateTable, IntervalVisits) == DAY_SUMMARY_BYTES);
static_assert(offsetof(TemplateTable, TopTablesCount) == offsetof(TemplateTableRecord, TopTablesCount),
              "TemplateTable keeps the record layout up to its pointers");
static_assert(offsetof(TemplateTable, IntervalBytes) == offsetof(TemplateTableRecord, IntervalBytes));
// The pointers may sit at other offsets than in the record, but must not begin inside the common
// bytes.
static_assert(offsetof(TemplateTable, TopTablesPtr) >= TEMPLATE_TABLE_COMMON_BYTES);
#pragma GCC diagnostic pop
static_assert(offsetof(SummaryTable, reserved) == offsetof(SummaryTableRecord, reserved));
// An item record opens with the common part both engines store.
static_assert(offsetof(NameTableRecord, vxIntervalUsers) == offsetof(NameTableCommonRecord, vxIntervalUsers) &&
              offsetof(NameTableRecord, vxTotalBytes) == offsetof(NameTableCommonRecord, vxTotalBytes) &&
              offsetof(NameTableRecord, vxString) == sizeof(NameTableCommonRecord));

// Returns the handle unlocked, so callers must lock it to reach the tables. The zeroed memory
// matters: null pointers and zero counts let a block that was never filled, or only partly, go
// through the freeing functions below.
HGLOBAL AllocAnalysisTables() {
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(AnalysisTables));
  if (!handle) return nullptr;
  auto* tables = static_cast<AnalysisTables*>(GlobalLock(handle));
  if (!tables) {
    GlobalFree(handle);
    return nullptr;
  }
  tables->size = ANALYSIS_TABLES_SIZE;
  tables->version = TABLES_VERSION;
  tables->Template.size = TEMPLATE_TABLE_SIZE;
  tables->Template.version = TABLES_VERSION;
  GlobalUnlock(handle);
  return handle;
}

// Each entry owns its texts and its labels, so these go before the entry, and the entries before
// the array. Null slots are passed over. Pointer and count are cleared together, which makes a
// second call do nothing.
static void FreeIntranetList(AnalysisTables* tables) {
  if (tables->Intranet) {
    for (uint16_t i = 0; i < tables->IntranetCount; ++i) {
      IntranetEntry* entry = tables->Intranet[i];
      if (!entry) continue;
      for (char* text : {entry->name, entry->company, entry->city, entry->state, entry->country}) free(text);
      free(entry->labels);
      free(entry);
    }
    free(tables->Intranet);
  }
  tables->Intranet = nullptr;
  tables->IntranetCount = 0;
}

// Frees the settings but keeps the block, its section tables and its run caches. With
// deleteTemplate 0 the template file and its path are left alone; otherwise the file is removed
// from disk too.
void FreeAnalysisSettingsLists(AnalysisTables* tables, int deleteTemplate) {
  if (!tables) return;
  // Page facts were worked out with these lists.
  if (tables->RunCaches) tables->RunCaches->pageFacts.Forget();
  FreeCountedPointerList(tables->FetchTitleTypes, tables->FetchTitleTypesCount);
  FreeCountedPointerList(tables->DocumentTypes, tables->DocumentTypesCount);
  FreeCountedPointerList(tables->DownloadTypes, tables->DownloadTypesCount);
  FreeCountedPointerList(tables->USDomains, tables->USDomainsCount);
  // Keys and names share one count.
  uint16_t suffixes = tables->SuffixCount;
  FreeCountedPointerList(tables->SuffixKeys, tables->SuffixCount);
  FreeCountedPointerList(tables->AdViews, tables->AdViewCount);
  // Uses the count saved before the keys were freed, so it does not depend on what that call left
  // in SuffixCount.
  FreeCountedPointerList(tables->SuffixNames, suffixes);
  // A fresh block holds 0 here, a loaded one without the file the invalid handle.
  if (tables->CompanyFile && tables->CompanyFile != INVALID_HANDLE_VALUE) {
    // The companies cache is emptied while its file is still open; the handle is closed only
    // afterwards.
    if (tables->RunCaches) tables->RunCaches->companies.Forget();
    CloseHandle(tables->CompanyFile);
  }
  // Marks the file as closed, so a repeated call does not close the same handle twice.
  tables->CompanyFile = INVALID_HANDLE_VALUE;
  FreeIntranetList(tables);
  if (deleteTemplate && tables->TemplatePath[0]) {
    DeleteFileA(tables->TemplatePath);
    // Clearing the path keeps a later call from deleting a file that has since been created under
    // the same name.
    tables->TemplatePath[0] = '\0';
  }
  FreeFilterStrings(tables->DefaultPages);
  tables->DefaultPages = nullptr;
}

// Ends the life of the whole block: the handle and every pointer obtained by locking it are
// invalid afterwards. Null is accepted.
void FreeAnalysisTables(HGLOBAL handle) {
  if (!handle) return;
  auto* tables = static_cast<AnalysisTables*>(GlobalLock(handle));
  if (!tables) {
    GlobalFree(handle);
    return;
  }
  // Must run before the run caches are freed, because it still calls into them to forget page
  // facts and companies. The 1 also deletes the template file.
  FreeAnalysisSettingsLists(tables, 1);
  AnalysisRunCaches_Free(tables);
  TemplateTable& summary = tables->Template;
  if (summary.TopTablesPtr) {
    for (uint32_t section = 0; section < summary.TopTablesCount; ++section) {
      // Detail arrays go first, while the items they hang on still exist. The section index is
      // passed along with the table, so the position in TopTablesPtr has to match the section
      // number.
      FreeSectionDetailArrays(&summary.TopTablesPtr[section], section);
      FreeSummaryTableItems(&summary.TopTablesPtr[section]);
    }
    free(summary.TopTablesPtr);
    summary.TopTablesPtr = nullptr;
  }
  // Unlike the section tables this is a single table, so there is no index or count to walk.
  if (summary.TopUsersPtr) {
    FreeSummaryTableItems(summary.TopUsersPtr);
    free(summary.TopUsersPtr);
    summary.TopUsersPtr = nullptr;
  }
  // The lock taken above is given back before the handle is freed; nothing may use tables or
  // summary from here on.
  GlobalUnlock(handle);
  GlobalFree(handle);
}

// Locks the block and at once unlocks it, leaving the lock count as it was. The unlock runs only
// if the lock succeeded, so a failed lock cannot take away one held elsewhere.
void TouchGlobalBlock(HGLOBAL handle) {
  if (!handle) return;
  if (GlobalLock(handle)) GlobalUnlock(handle);
}
