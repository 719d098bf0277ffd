// The page names of a stored path through the site.
#pragma once

#include <string>

#include "analysis_tables.h"

// Page names of a TopPaths row, CR LF between them. The row's label is its
// path codes, each 8 hexadecimal digits (page row in the low 16 bits, 1 in
// the high 16 bits for a form page); a shorter rest is ignored. The text
// ends before the first code whose page is unknown or unnamed, and before a
// page that would take it past kPathTextMax characters.
std::string FormatPathText(AnalysisTables* tables, const NameTable* row);

constexpr size_t kPathTextMax = 4090;
