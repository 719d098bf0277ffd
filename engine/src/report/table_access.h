// Read access to the rows of the section tables for the report variables:
// row and sum accessors, the numbers written in variable names, the search
// details of a row, and the label shaping for HTML. A row that does not
// exist answers 0, 0.0, -1 or an empty text; nothing here reports errors.
#pragma once

#include <cstdint>
#include <string>

#include "table_items.h"

// Number after the last '[' of a name (0 without one); the second number
// is the one after the first ',' behind that '['.
uint16_t ParseBracketNumber(const char* text);
uint16_t ParseBracketSecondNumber(const char* text);
// 0 when text begins with prefix (case ignored), nonzero otherwise.
int HasPrefix(const char* text, const char* prefix);

// The item array when row is below the item count; null otherwise.
NameTable** GetTableRows(const SummaryTable* table, uint32_t row);
// The row (bottom 1: counted from the end), or null.
const NameTable* TableRow(const SummaryTable* table, int bottom, uint32_t row);
// The same for reading the row's details: null in a table whose items have
// none (TableItemsHaveDetails).
const NameTable* DetailRow(const SummaryTable* table, int bottom, uint32_t row);

uint32_t ItemHits(const SummaryTable* table, int bottom, uint32_t row);
uint32_t ItemUsers(const SummaryTable* table, int bottom, uint32_t row);
uint32_t ItemNonCachedHits(const SummaryTable* table, int bottom, uint32_t row);
double ItemBytes(const SummaryTable* table, int bottom, uint32_t row);
uint32_t ItemIntervalHits(const SummaryTable* table, int bottom, uint32_t row, uint32_t slot);
uint32_t ItemIntervalUsers(const SummaryTable* table, int bottom, uint32_t row, uint32_t slot);
uint32_t ItemAverageTime(const SummaryTable* table, int bottom, uint32_t row);
uint32_t ItemServerCount(const SummaryTable* table, int bottom, uint32_t row, uint32_t server);
double ItemSlotBytes(const SummaryTable* table, uint32_t row, uint32_t slot);
double ItemSlotBytesTotal(const SummaryTable* table, int bottom, uint32_t row);
void CopyItemLabel(const SummaryTable* table, int bottom, uint32_t row, char* out, int size);
std::string ItemLabel(const SummaryTable* table, int bottom, uint32_t row);
uint32_t HitsOfLabel(const SummaryTable* table, const char* text);
uint32_t UsersOfLabel(const SummaryTable* table, const char* text);

// Sums over rows [start, min(limit, count)).
uint32_t SumHits(const SummaryTable* table, uint32_t limit, uint32_t start);
uint32_t SumUsers(const SummaryTable* table, uint32_t limit, uint32_t start);
double SumBytes(const SummaryTable* table, uint32_t limit, uint32_t start);
double SumSlotBytesTotals(const SummaryTable* table, uint32_t limit, uint32_t start);
uint32_t SumHitsByLabel(const SummaryTable* a, uint32_t limit, uint32_t start, const SummaryTable* b);
uint32_t SumUsersByLabel(const SummaryTable* a, uint32_t limit, uint32_t start, const SummaryTable* b);
// Sums of one interval slot over rows [start, count).
uint32_t SumIntervalHits(const SummaryTable* table, uint32_t slot, uint32_t start);
uint32_t SumIntervalUsers(const SummaryTable* table, uint32_t slot, uint32_t start);

// Search details: the engine and keyword variants are the same code.
std::string PrepareEngineDetailRow(SummaryTable* table, uint32_t row, uint32_t detail);
std::string PrepareKeywordDetailRow(SummaryTable* table, uint32_t row, uint32_t detail);
std::string EngineDetailName(const SummaryTable* table, uint32_t row, uint32_t detail);
std::string KeywordDetailName(const SummaryTable* table, uint32_t row, uint32_t detail);
uint32_t EngineDetailHits(const SummaryTable* table, uint32_t row, uint32_t detail);
uint32_t KeywordDetailHits(const SummaryTable* table, uint32_t row, uint32_t detail);
uint32_t EngineDetailUsers(const SummaryTable* table, uint32_t row, uint32_t detail);
uint32_t KeywordDetailUsers(const SummaryTable* table, uint32_t row, uint32_t detail);
// Server index with the n-th largest count of the row (ties: higher index
// first); -1 when there is none.
int NthLargestServer(const SummaryTable* table, uint32_t row, int bottom, uint32_t n);

void LabelBeforeTab(const char* text, char* out);
void LabelAfterTab(const char* text, char* out);
// Inserts "<WBR>" after '/', '?' and '&' (but not inside "</") in place.
// Reads at most 1023 characters; the result is cut to size - 1.
void InsertWordBreaks(char* text, size_t size);

// HTML text of a label: element text escaped; with wordBreaks a "<WBR>"
// after each '/', '?' and '&'.
std::string HtmlText(const std::string& text, bool wordBreaks = false);
// The same for an attribute value.
std::string HtmlAttribute(const std::string& text);

int FileExists(const char* path);
