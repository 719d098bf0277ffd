// Fixed labels of tables read back from the file database (weekday names,
// status-code texts, visitor origins, suffix names, the busiest and
// quietest day) were written in the language of the analysis that stored
// them; these put them into the current report language.
#pragma once

#include <stdint.h>

#include "analysis_tables.h"

struct ReportLanguage;

// Translates tables 16, 0, 17, 18, 19 and 3 and the two day texts from the
// stored record's texts into those of the tables' current record, and makes
// the creation text again. 1 done; 0 when a label could not be copied (the
// labels not yet reached keep the stored language).
int TranslateTableLabels(AnalysisTables* tables, const ReportLanguage* stored);

// Each row whose label equals oldTexts[k] (case ignored; the first k that
// matches) takes a copy of newTexts[k]. 1, or 0 when a copy failed.
int TranslateTableItemLabels(SummaryTable* table, char* const* oldTexts, char* const* newTexts, int count);
// Replaces the label of the table's row by a copy of text. 1, or 0 (label
// unchanged).
int SetItemLabel(SummaryTable* table, NameTable* row, const char* text);
// Replaces the first long month name of the stored record found in the day
// text (a char[60] field) by the current one; the result is cut to the field.
void TranslateMonthNames(char* dayText, const ReportLanguage* current, const ReportLanguage* stored);
