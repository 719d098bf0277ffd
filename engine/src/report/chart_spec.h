// Chart descriptions as templates write them after "Graph[":
// TYPE[=SIZE], {TITLE}, 3D|2D, Items|Timeline{X TITLE}, VALUE{Y TITLE},
// FIRST-LAST [,COLOUR] [:Total] ]
#pragma once

#include <windows.h>

#include <cstdint>

#include "quillan_report_files.h"

void ChartSpec_SetDefaults(ChartSpec* spec);

// Parses the description in the chart variable of a section into spec.
// text is cut up in place. Log formats 7 and 8 (referrer and agent logs)
// force an items bar chart of hits over rows 0 to 9; then the current
// template's entry "<section>BeginSection" sets graph kind, 3-D and the last
// row. 1 parsed, 0 malformed (spec keeps what was filled before the fault).
int ParseChartSpec(const char* section, char* text, ChartSpec* spec, uint16_t logFormat);
// The same without the template's entry, for the template readers; text is
// not changed.
int ParseSectionChartSpec(const char* text, ChartSpec* spec, uint16_t logFormat);

// The engine's tokenizer: with a text, scanning starts at its beginning;
// with null, where the previous call stopped (one position for the whole
// engine). Answers the text up to the first of the delimiters, which becomes
// a zero byte and is stepped over; a token may be empty. Null when the text
// ends before any delimiter.
char* NextToken(char* text, const char* delimiters);
// Removes blanks and tabs at both ends in place; answers the first kept
// character.
char* TrimBlanks(char* text);

// The engine's current template section list (TemplateSectionEntry records),
// set when a report is created or a real-time report starts; null clears it.
// The handle stays the caller's.
void SetCurrentTemplateSections(HGLOBAL entries, uint16_t count);

// Names used when a chart line is written back: graph kinds 0-7, value
// kinds 0-3.
const char* ChartSpec_GraphKindName(unsigned kind);
const char* ChartSpec_ValueKindName(unsigned kind);
