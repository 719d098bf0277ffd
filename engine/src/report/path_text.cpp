// Decoding a stored path into the names of its pages.
#include "path_text.h"

#include <cstdlib>
#include <cstring>

#include "report_sections.h"
#include "section_access.h"

namespace {

// Turns a row label of 8-digit codes into page names. For each code, FormatPathText picks a table
// by the high half and finds the row by the low half with RowByOriginalIndex; a failed step ends
// the loop and keeps the names gathered so far.
constexpr size_t kCodeWidth = 8;
constexpr size_t kPageLabelMax = 1023;

// Paths name pages by the row numbers they had before the tables were
// ordered.
const NameTable* RowByOriginalIndex(const SummaryTable* table, uint32_t index) {
  // A full search is needed because a row's place no longer equals its original index; null
  // entries are skipped.
  for (uint32_t r = 0; r < table->vxCount; ++r)
    if (table->ItemArray[r] && table->ItemArray[r]->vxOriginalIndex == index) return table->ItemArray[r];
  return nullptr;
}

}  // namespace

std::string FormatPathText(AnalysisTables* tables, const NameTable* row) {
  std::string out;
  if (!row || !row->vxString) return out;
  const char* codes = row->vxString;
  const size_t count = strlen(codes) / kCodeWidth;
  for (size_t k = 0; k < count; ++k) {
    char hex[kCodeWidth + 1] = {};
    memcpy(hex, codes + k * kCodeWidth, kCodeWidth);
    // For example, 0001000A selects the forms table and original row 10.
    const uint32_t code = static_cast<uint32_t>(strtoul(hex, nullptr, 16));
    const SummaryTable* pages =
        GetSummaryTable(tables, (code >> 16) == PATH_KIND_FORM ? SECTION_TopForms : SECTION_TopDocuments);
    if (!pages || !pages->ItemArray) break;
    const NameTable* page = RowByOriginalIndex(pages, code & 0xFFFF);
    if (!page || !page->vxString || !page->vxString[0]) break;
    const size_t length = strnlen(page->vxString, kPageLabelMax);
    if (out.size() + length > kPathTextMax) break;
    if (!out.empty()) out += "\r\n";
    out.append(page->vxString, length);
  }
  return out;
}
