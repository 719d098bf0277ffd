// Row accessors, sums, search details and label helpers of the report
// variables.
#include "table_access.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ascii_case.h"
#include "search_engines.h"
#include "report_writer_pending.h"
#include "safe_numbers.h"
#include "table_memory.h"
#include "vx_ui.h"

// strrchr takes the last bracket, so an earlier '[' in the name does not matter. The cast keeps
// the low 16 bits, so the result is always within 0 to 65535.
uint16_t ParseBracketNumber(const char* text) {
  const char* open = text ? strrchr(text, '[') : nullptr;
  return open ? static_cast<uint16_t>(SafeAtoi(open + 1)) : 0;
}

// The comma is searched only behind the last '[', so for "X[12,3]" parsing starts at the 3, while
// a comma before the bracket is ignored.
uint16_t ParseBracketSecondNumber(const char* text) {
  const char* open = text ? strrchr(text, '[') : nullptr;
  const char* comma = open ? strchr(open, ',') : nullptr;
  return comma ? static_cast<uint16_t>(SafeAtoi(comma + 1)) : 0;
}

int HasPrefix(const char* text, const char* prefix) {
  // The C library's compare looks up the locale on every call: a template's
  // variables times the sections made this a good part of a short run.
  for (;; ++text, ++prefix) {
    // The end of the prefix is tested before the characters are compared, so an empty prefix
    // matches everything. A text that ends early differs at its terminator and stops the loop
    // there: "Sum" against "Summary" leaves at the fourth character.
    if (!*prefix) return 0;
    const int d = AsciiLower(static_cast<unsigned char>(*text)) - AsciiLower(static_cast<unsigned char>(*prefix));
    if (d) return d;
  }
}

// Answers the whole array, not the row: the caller indexes it with the row that was checked here.
// The entry found there may still be null.
NameTable** GetTableRows(const SummaryTable* table, uint32_t row) {
  if (!table || !table->ItemArray || table->vxCount == 0 || row >= table->vxCount) return nullptr;
  return table->ItemArray;
}

const NameTable* TableRow(const SummaryTable* table, int bottom, uint32_t row) {
  // Checked before the subtraction below, which would wrap around for a row beyond the count.
  if (!table || row >= table->vxCount) return nullptr;
  // Counting from the end mirrors the index: with 10 rows, bottom row 0 is index 9 and bottom row
  // 9 is index 0.
  uint32_t at = bottom == 1 ? table->vxCount - row - 1 : row;
  NameTable** rows = GetTableRows(table, at);
  return rows ? rows[at] : nullptr;
}

// vxTopNames is untyped, and what it points to depends on the table: counts per server, bytes per
// slot or pointers to search details. The accessors below cast it without a check, so the caller
// must pick the one that fits the table. This function only rules out tables whose items carry no
// details.
const NameTable* DetailRow(const SummaryTable* table, int bottom, uint32_t row) {
  return TableItemsHaveDetails(table) ? TableRow(table, bottom, row) : nullptr;
}

uint32_t ItemHits(const SummaryTable* t, int b, uint32_t r) {
  const NameTable* i = TableRow(t, b, r);
  return i ? i->vxTotalByHits : 0;
}
uint32_t ItemUsers(const SummaryTable* t, int b, uint32_t r) {
  const NameTable* i = TableRow(t, b, r);
  return i ? i->vxTotalByUsers : 0;
}
uint32_t ItemNonCachedHits(const SummaryTable* t, int b, uint32_t r) {
  const NameTable* i = TableRow(t, b, r);
  return i ? i->vxNonCachedTotalByHits : 0;
}
double ItemBytes(const SummaryTable* t, int b, uint32_t r) {
  const NameTable* i = TableRow(t, b, r);
  return i ? i->vxTotalBytes : 0.0;
}
uint32_t ItemIntervalHits(const SummaryTable* t, int b, uint32_t r, uint32_t slot) {
  const NameTable* i = TableRow(t, b, r);
  return IntervalHits(i, slot);
}
uint32_t ItemIntervalUsers(const SummaryTable* t, int b, uint32_t r, uint32_t slot) {
  const NameTable* i = TableRow(t, b, r);
  return IntervalUsers(i, slot);
}
// Total time divided by its count, with the fraction dropped; either one being zero answers 0,
// which also keeps the division valid.
uint32_t ItemAverageTime(const SummaryTable* t, int b, uint32_t r) {
  const NameTable* i = DetailRow(t, b, r);
  if (!i || !i->vxTimeOnPages || !i->vxTimeOnPagesCount) return 0;
  return i->vxTimeOnPages / i->vxTimeOnPagesCount;
}
uint32_t ItemServerCount(const SummaryTable* t, int b, uint32_t r, uint32_t server) {
  const NameTable* i = DetailRow(t, b, r);
  if (!i || !i->vxTopNames || server >= i->vxTopNamesCount) return 0;
  return static_cast<const uint32_t*>(i->vxTopNames)[server];
}
// The bound is INTERVAL_SLOTS, not vxTopNamesCount: a row read here must have an array of
// INTERVAL_SLOTS doubles behind vxTopNames. The row is always counted from the top.
double ItemSlotBytes(const SummaryTable* t, uint32_t r, uint32_t slot) {
  const NameTable* i = DetailRow(t, 0, r);
  if (!i || !i->vxTopNames || slot >= INTERVAL_SLOTS) return 0.0;
  return static_cast<const double*>(i->vxTopNames)[slot];
}
double ItemSlotBytesTotal(const SummaryTable* t, int b, uint32_t r) {
  const NameTable* i = DetailRow(t, b, r);
  if (!i || !i->vxTopNames) return 0.0;
  const double* slots = static_cast<const double*>(i->vxTopNames);
  double sum = 0.0;
  for (int k = 0; k < INTERVAL_SLOTS; ++k) sum += slots[k];
  return sum;
}

// Returns a copy, so the text stays valid when the table changes. A missing row and a row without
// a label both give an empty text.
std::string ItemLabel(const SummaryTable* t, int b, uint32_t r) {
  const NameTable* i = TableRow(t, b, r);
  return i && i->vxString ? i->vxString : "";
}

void CopyItemLabel(const SummaryTable* t, int b, uint32_t r, char* out, int size) {
  VXUI_BufCopy(out, ItemLabel(t, b, r).c_str(), size);
}

// A linear search that ignores case and stops at the first match, so of rows with equal labels
// only the first one counts. There is no index, so each look-up can cost a pass over the table.
static const NameTable* RowOfLabel(const SummaryTable* t, const char* text) {
  if (!t || !t->ItemArray || !text) return nullptr;
  for (uint32_t r = 0; r < t->vxCount; ++r) {
    const NameTable* i = t->ItemArray[r];
    if (i && i->vxString && _stricmp(i->vxString, text) == 0) return i;
  }
  return nullptr;
}
uint32_t HitsOfLabel(const SummaryTable* t, const char* text) {
  const NameTable* i = RowOfLabel(t, text);
  return i ? i->vxTotalByHits : 0;
}
uint32_t UsersOfLabel(const SummaryTable* t, const char* text) {
  const NameTable* i = RowOfLabel(t, text);
  return i ? i->vxTotalByUsers : 0;
}

// The one loop behind all the sums. The limit is cut to the row count, and null rows are skipped:
// limit 10 and start 2 on a table of 4 rows add rows 2 and 3. A start at or beyond the end gives
// 0. The callback gets the row number as well, for values that are looked up by row.
template <class T, class F>
static T SumRows(const SummaryTable* t, uint32_t limit, uint32_t start, F value) {
  T sum = 0;
  if (!t || !t->ItemArray) return sum;
  uint32_t end = std::min(limit, t->vxCount);
  for (uint32_t r = start; r < end; ++r)
    if (const NameTable* i = t->ItemArray[r]) sum += value(i, r);
  return sum;
}

uint32_t SumHits(const SummaryTable* t, uint32_t limit, uint32_t start) {
  return SumRows<uint32_t>(t, limit, start, [](const NameTable* i, uint32_t) { return i->vxTotalByHits; });
}
uint32_t SumUsers(const SummaryTable* t, uint32_t limit, uint32_t start) {
  return SumRows<uint32_t>(t, limit, start, [](const NameTable* i, uint32_t) { return i->vxTotalByUsers; });
}
double SumBytes(const SummaryTable* t, uint32_t limit, uint32_t start) {
  return SumRows<double>(t, limit, start, [](const NameTable* i, uint32_t) { return i->vxTotalBytes; });
}
double SumSlotBytesTotals(const SummaryTable* t, uint32_t limit, uint32_t start) {
  // Goes back through the row number because ItemSlotBytesTotal does the details check; bottom is
  // 0 since SumRows counts from the top.
  return SumRows<double>(t, limit, start, [t](const NameTable*, uint32_t r) { return ItemSlotBytesTotal(t, 0, r); });
}
// Selects rows in a but adds the hits that b holds under the same label. Labels missing from b add
// 0. Each row of a searches b from its start, so the cost grows with the product of the two row
// counts.
uint32_t SumHitsByLabel(const SummaryTable* a, uint32_t limit, uint32_t start, const SummaryTable* b) {
  return SumRows<uint32_t>(a, limit, start,
                           [b](const NameTable* i, uint32_t) { return i->vxString ? HitsOfLabel(b, i->vxString) : 0; });
}
uint32_t SumUsersByLabel(const SummaryTable* a, uint32_t limit, uint32_t start, const SummaryTable* b) {
  return SumRows<uint32_t>(a, limit, start,
                           [b](const NameTable* i, uint32_t) { return i->vxString ? UsersOfLabel(b, i->vxString) : 0; });
}
uint32_t SumIntervalHits(const SummaryTable* t, uint32_t slot, uint32_t start) {
  if (slot >= INTERVAL_SLOTS) return 0;
  // UINT32_MAX as the limit means no limit, since SumRows cuts it to the row count.
  return SumRows<uint32_t>(t, UINT32_MAX, start, [slot](const NameTable* i, uint32_t) { return IntervalHits(i, slot); });
}
uint32_t SumIntervalUsers(const SummaryTable* t, uint32_t slot, uint32_t start) {
  if (slot >= INTERVAL_SLOTS) return 0;
  return SumRows<uint32_t>(t, UINT32_MAX, start, [slot](const NameTable* i, uint32_t) { return IntervalUsers(i, slot); });
}

// ---- Search details -------------------------------------------------------

static const SearchDetail* DetailOf(const SummaryTable* t, uint32_t row, uint32_t detail) {
  const NameTable* i = DetailRow(t, 0, row);
  if (!i || !i->vxTopNames || detail >= i->vxTopNamesCount) return nullptr;
  // The array holds pointers to details, not the details themselves, and an entry may be null; the
  // callers below test for that.
  return static_cast<SearchDetail* const*>(i->vxTopNames)[detail];
}

// Both comparators order by hits, larger first; equal hits compare equal.
static int CompareDetails(const void* a, const void* b) {
  // qsort passes the address of each element, and the elements are pointers, hence the double
  // indirection.
  const SearchDetail* x = *static_cast<SearchDetail* const*>(a);
  const SearchDetail* y = *static_cast<SearchDetail* const*>(b);
  uint32_t hx = x ? x->Hits : 0, hy = y ? y->Hits : 0;
  // Compared rather than subtracted, because the difference of two unsigned counts may not fit an
  // int. Null details count as 0 hits and so sort behind every detail that has hits.
  return hx > hy ? -1 : hx < hy ? 1 : 0;
}

// Must run with detail 0 before the details of a row are read in order of hits. That call sorts
// the row's own array in place, so afterwards detail index 0 in the name, hits and users accessors
// is the one with the most hits. Later details answer an empty text and do not sort again, so the
// row label appears only once.
static std::string PrepareDetailRow(SummaryTable* t, uint32_t row, uint32_t detail) {
  if (detail != 0) return "";
  // TableRow rather than DetailRow, so that a table without details still yields its label.
  const NameTable* i = TableRow(t, 0, row);
  if (!i) return "";
  if (TableItemsHaveDetails(t) && i->vxTopNames && i->vxTopNamesCount > 1)
    qsort(i->vxTopNames, i->vxTopNamesCount, sizeof(SearchDetail*), CompareDetails);
  return i->vxString ? i->vxString : "";
}

std::string PrepareEngineDetailRow(SummaryTable* t, uint32_t r, uint32_t d) { return PrepareDetailRow(t, r, d); }
std::string PrepareKeywordDetailRow(SummaryTable* t, uint32_t r, uint32_t d) { return PrepareDetailRow(t, r, d); }
std::string EngineDetailName(const SummaryTable* t, uint32_t r, uint32_t d) {
  const SearchDetail* s = DetailOf(t, r, d);
  return s && s->Text ? s->Text : "";
}
std::string KeywordDetailName(const SummaryTable* t, uint32_t r, uint32_t d) { return EngineDetailName(t, r, d); }
uint32_t EngineDetailHits(const SummaryTable* t, uint32_t r, uint32_t d) {
  const SearchDetail* s = DetailOf(t, r, d);
  return s ? s->Hits : 0;
}
uint32_t KeywordDetailHits(const SummaryTable* t, uint32_t r, uint32_t d) { return EngineDetailHits(t, r, d); }
uint32_t EngineDetailUsers(const SummaryTable* t, uint32_t r, uint32_t d) {
  const SearchDetail* s = DetailOf(t, r, d);
  return s ? s->Sessions : 0;
}
uint32_t KeywordDetailUsers(const SummaryTable* t, uint32_t r, uint32_t d) { return EngineDetailUsers(t, r, d); }

// Sorts only as far as needed: after pass k, position k holds its final count, so the loop stops
// at n. For counts 5, 9, 7 and n = 1 the order becomes 9, 7, 5 with indexes 1, 2, 0, and the
// answer is server 2. The row's array stays untouched because the work is done on copies.
int NthLargestServer(const SummaryTable* t, uint32_t row, int bottom, uint32_t n) {
  const NameTable* i = DetailRow(t, bottom, row);
  if (!i || !i->vxTopNames) return -1;
  // The local arrays hold 256 entries, so only the first 256 servers take part.
  const uint32_t count = std::min<uint32_t>(i->vxTopNamesCount, 256);
  if (n >= count) return -1;
  uint32_t counts[256];
  int index[256];
  const uint32_t* values = static_cast<const uint32_t*>(i->vxTopNames);
  for (uint32_t k = 0; k < count; ++k) {
    counts[k] = values[k];
    index[k] = static_cast<int>(k);
  }
  for (uint32_t k = 0; k <= n; ++k)
    for (uint32_t j = count - 1; j > k; --j)
      if (counts[j] > counts[k]) {
        std::swap(counts[j], counts[k]);
        std::swap(index[j], index[k]);
      }
  return index[n];
}

// ---- Text helpers ------------------------------------------------------------

void LabelBeforeTab(const char* text, char* out) {
  if (!text || !out) return;
  const char* tab = strchr(text, '\t');
  // Without a tab the whole text is the label. The caller must provide room for it and the
  // terminator, as no size is passed.
  size_t n = tab ? static_cast<size_t>(tab - text) : strlen(text);
  // memmove lets out be the same buffer as text.
  memmove(out, text, n);
  out[n] = '\0';
}

void LabelAfterTab(const char* text, char* out) {
  if (!text || !out) return;
  const char* tab = strchr(text, '\t');
  if (!tab) {
    out[0] = '\0';
    return;
  }
  // The extra 1 carries the terminator along. Source and target overlap when a label is shortened
  // in place.
  memmove(out, tab + 1, strlen(tab + 1) + 1);
}

void InsertWordBreaks(char* text, size_t size) {
  if (!text || size == 0) return;
  // Works from a copy because the longer result is written back over the same buffer.
  std::string in(text, strnlen(text, 1023));
  std::string out;
  for (size_t k = 0; k < in.size(); ++k) {
    char c = in[k];
    // The slash of a closing tag is consumed together with its '<', so no break lands inside the
    // tag. Elsewhere "a/b" becomes "a/<WBR>b".
    if (c == '<' && k + 1 < in.size() && in[k + 1] == '/') {
      out += "</";
      ++k;
      continue;
    }
    out += c;
    if (c == '/' || c == '?' || c == '&') out += "<WBR>";
  }
  size_t n = std::min(out.size(), size - 1);
  memcpy(text, out.data(), n);
  text[n] = '\0';
}

// Handles one source character at a time, so the '&' of an entity just added is never escaped
// again.
static void AppendEscaped(std::string& out, char c) {
  switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    // Quotes are escaped in element text too: a template may put any
    // answer into an attribute.
    case '"': out += "&quot;"; break;
    case '\'': out += "&#39;"; break;
    default: out += c;
  }
}

std::string HtmlText(const std::string& text, bool wordBreaks) {
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    AppendEscaped(out, c);
    // The test looks at the source character, after its escaped form is complete: "a&b" becomes
    // "a&amp;<WBR>b", and the break never splits an entity. Here "</" is plain text and does get a
    // break, unlike in InsertWordBreaks.
    if (wordBreaks && (c == '/' || c == '?' || c == '&')) out += "<WBR>";
  }
  return out;
}

// Takes no word breaks, since a tag inside an attribute value would be read as text.
std::string HtmlAttribute(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) AppendEscaped(out, c);
  return out;
}

// Only asks whether attributes can be read, so an existing folder answers 1 as well.
int FileExists(const char* path) { return path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES ? 1 : 0; }
