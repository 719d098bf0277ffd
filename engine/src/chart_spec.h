// Chart specifications as templates write them after "Graph[":
// TYPE[=SIZE], {TITLE}, 3D|2D, Items|Timeline{X TITLE}, VALUE{Y TITLE},
// FIRST-LAST [,COLOUR] [:Total] ]
#pragma once

#include <cstdint>

#include "quillan_report_files.h"

void ChartSpec_SetDefaults(ChartSpec* spec);

// Parses a specification into spec (the template readers' form, without the
// current template's override). Log formats 7 and 8 force an items bar chart
// of hits over rows 0 to 9. 1 parsed, 0 malformed (spec keeps what was
// filled before the fault).
int ParseSectionChartSpec(const char* text, ChartSpec* spec, uint16_t logFormat);

// Names used when a chart line is written back: graph kinds 0-7, value
// kinds 0-3.
const char* ChartSpec_GraphKindName(unsigned kind);
const char* ChartSpec_ValueKindName(unsigned kind);
