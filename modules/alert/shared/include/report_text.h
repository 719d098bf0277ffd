// Small text and file helpers of the report code.
#pragma once

#include <windows.h>

#include <string>

#include "report_module.h"

namespace vxrep {

// The URL without a leading "http://", "//" or "https://" (letter case
// aside).
std::string StripHttpPrefix(const std::string& url);
// name with its extension replaced by "." and extension; an empty extension
// leaves the name as it is.
std::string ChangeFileExtension(const std::string& name, const char* extension);

// Separators of the tokenizer: tab, LF, CR, blank, ",", ":", ";", "=", "[",
// "]".
bool IsSeparatorChar(char c);
// The first character at or after text that is not a separator, counting
// the remaining length down; null when the length runs out first.
const char* SkipWhitespace(const char* text, int* remaining);
// From text, moves to the next "[" or ",", skips separators and reads at
// most four digits ("*" after them reads as 0). The position after them, or
// null when no number of at most four digits is there.
const char* ReadBracketNumber(const char* text, int* value, int* remaining);

// Removes every part of the file from "<!-- STRIP -->" up to and with the
// next "<!-- END STRIP -->" (an unclosed marker keeps the rest), replacing
// the file whole. False for an empty or unreadable file or a failed write.
bool StripMarkedSections(const char* path);

// Writes all size bytes; on failure tells the user the disk may be full and
// answers false.
bool WriteFileChecked(const ReportModule& module, HWND owner, HANDLE file, const void* data, DWORD size);

// The entry of a table of three-word entries (ended by an entry whose first
// word is 0) whose second word is id; null when there is none.
const int* FindRangeTableEntry(int id, const int (*table)[3]);

// Moves dialog item `item_id` onto the client rectangle of control
// `control_id`, keeping its Z order.
void PlaceWindowOverControl(HWND dialog, int control_id, int item_id);

}  // namespace vxrep
