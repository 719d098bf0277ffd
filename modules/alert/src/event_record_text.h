// The readable texts of one raw event record (EVENTLOGRECORD layout, ANSI),
// with the category and description looked up in the message files that
// its source registered. `record` points at record->Length readable bytes;
// nothing is read beyond them, so a damaged record gives missing or cut
// texts, never a read past its end. Every routine answers an empty string
// when it has no text.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace vxalrt {

// Insertion-sequence arguments the description template may name: %1 to %99.
constexpr size_t kEventArgumentCount = 99;
// The category and description texts are cut to this many characters.
constexpr size_t kEventTextLimit = 2047;

std::string GetEventSourceName(const EVENTLOGRECORD* record);
// Time written, local: "MM/DD/YYYY hh:mm:ss" on the 12-hour clock and 'a' or 'p'.
std::string FormatEventTime(const EVENTLOGRECORD* record);
std::string GetEventTypeName(const EVENTLOGRECORD* record);
std::string GetEventCategoryText(const EVENTLOGRECORD* record, const char* log_name);
std::string GetEventMessageText(const EVENTLOGRECORD* record, const char* log_name);

// The record's insertion strings, every one counted (empty ones too), at
// most kEventArgumentCount; a string running into the record's end is cut
// there and is the last.
std::vector<std::string> GetEventInsertionStrings(const EVENTLOGRECORD* record);

}  // namespace vxalrt
