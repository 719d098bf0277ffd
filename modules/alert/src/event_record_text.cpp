/*
 * Turns a raw event record into display texts. The category and description paths first take the
 * source name that follows the fixed part, use it to read the list of message files from the
 * registry, and let FindMessage fetch the text from those files. The description then goes through
 * a second formatting pass that fills in the record's insertion strings. HasFixedPart and the
 * offset checks before TextAt keep reads inside the record.
 */
#include "event_record_text.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "ini_utils.h"

namespace vxalrt {

namespace {

constexpr DWORD kRegistryValueSize = 2048;

// The other header fields may be used only after this test has passed.
bool HasFixedPart(const EVENTLOGRECORD* record) {
  return record != nullptr && record->Length >= sizeof(EVENTLOGRECORD);
}

const char* RecordBytes(const EVENTLOGRECORD* record) { return reinterpret_cast<const char*>(record); }

// The zero-terminated text at `offset`, or the bytes up to the record's end
// when no terminator comes first; `terminated` tells which.
std::string TextAt(const EVENTLOGRECORD* record, DWORD offset, DWORD* next, bool* terminated) {
  const char* base = RecordBytes(record);
  // The caller must have checked that offset lies below Length, or the subtraction wraps.
  const char* end = static_cast<const char*>(memchr(base + offset, 0, record->Length - offset));
  *terminated = end != nullptr;
  // The next offset steps over the terminator: "abc" at offset 56 gives 60. For cut text it lies
  // one past Length and must not be read from.
  size_t length = end ? static_cast<size_t>(end - (base + offset)) : record->Length - offset;
  *next = offset + static_cast<DWORD>(length) + 1;
  return std::string(base + offset, length);
}

// The registry value of the source's key, expanded; false when missing.
bool ReadMessageFileList(const char* log_name, const std::string& source, const char* value, std::string& files) {
  char key[600];
  if (std::snprintf(key, sizeof key, "System\\CurrentControlSet\\Services\\EventLog\\%s\\%s", log_name,
                    source.c_str()) >= static_cast<int>(sizeof key))
    return false;
  // The spare byte leaves room for a terminator, since a registry string may be stored without
  // one.
  char raw[kRegistryValueSize + 1] = "";
  DWORD size = kRegistryValueSize;
  if (ReadRegistryValue(HKEY_LOCAL_MACHINE, key, value, raw, &size) != ERROR_SUCCESS) return false;
  raw[size < kRegistryValueSize ? size : kRegistryValueSize] = 0;
  char expanded[kRegistryValueSize] = "";
  DWORD n = ExpandEnvironmentStringsA(raw, expanded, sizeof expanded);
  // A list whose expansion fails or does not fit is used as registered.
  files = n > 0 && n <= sizeof expanded ? expanded : raw;
  return true;
}

// Takes over a buffer that FormatMessageA allocated: the text is copied and the buffer released,
// so the caller must not touch it afterwards.
std::string TakeFormatted(char* text) {
  std::string out = text ? text : "";
  if (text) LocalFree(text);
  if (out.size() > kEventTextLimit) out.resize(kEventTextLimit);
  return out;
}

// The message of `id` in the first of the ';'-separated files that has it,
// insertion sequences left as they are. The files are mapped as data only:
// a registry value may name any library, and none of its code runs.
bool FindMessage(const std::string& files, DWORD id, std::string& text) {
  size_t begin = 0;
  // Each round moves begin one past a ';' or past the end: "a.dll;b.dll" has 11 characters, so
  // begin runs 0, 6, 12 and the loop stops.
  while (begin <= files.size()) {
    size_t end = files.find(';', begin);
    if (end == std::string::npos) end = files.size();
    std::string file = files.substr(begin, end - begin);
    begin = end + 1;
    if (file.empty()) continue;
    HMODULE library = LoadLibraryExA(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!library) continue;
    char* message = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS |
                                 FORMAT_MESSAGE_ALLOCATE_BUFFER,
                             library, id, 0, reinterpret_cast<char*>(&message), 0, nullptr);
    // The message sits in its own allocated buffer, so the library can be unloaded before the text
    // is used.
    FreeLibrary(library);
    if (n > 0) {
      text = TakeFormatted(message);
      return true;
    }
    if (message) LocalFree(message);
  }
  return false;
}

}  // namespace

std::string GetEventSourceName(const EVENTLOGRECORD* record) {
  // A record that ends with its fixed part has no byte left for a name.
  if (!HasFixedPart(record) || record->Length == sizeof(EVENTLOGRECORD)) return std::string();
  DWORD next = 0;
  bool terminated = false;
  std::string name = TextAt(record, sizeof(EVENTLOGRECORD), &next, &terminated);
  // A name the record cuts off is damage, not a name.
  return terminated ? name : std::string();
}

std::string FormatEventTime(const EVENTLOGRECORD* record) {
  if (!HasFixedPart(record)) return std::string();
  time_t when = record->TimeWritten;
  struct tm local {};
  if (localtime_s(&local, &when) != 0) return std::string();
  // Midnight and noon give 0 here and print as 12: 00:05 becomes 12:05 with 'a', 13:05 becomes
  // 01:05 with 'p'.
  int hour = local.tm_hour % 12;
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d%c", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900, hour == 0 ? 12 : hour, local.tm_min, local.tm_sec,
                local.tm_hour < 12 ? 'a' : 'p');
  return text;
}

std::string GetEventTypeName(const EVENTLOGRECORD* record) {
  if (!HasFixedPart(record)) return std::string();
  switch (record->EventType) {
    case EVENTLOG_ERROR_TYPE: return "Error";
    case EVENTLOG_WARNING_TYPE: return "Warning";
    case EVENTLOG_INFORMATION_TYPE: return "Information";
    case EVENTLOG_AUDIT_SUCCESS: return "Audit Success";
    case EVENTLOG_AUDIT_FAILURE: return "Audit Failure";
    default: return std::string();
  }
}

std::vector<std::string> GetEventInsertionStrings(const EVENTLOGRECORD* record) {
  std::vector<std::string> strings;
  if (!HasFixedPart(record)) return strings;
  DWORD offset = record->StringOffset;
  for (WORD i = 0; i < record->NumStrings && strings.size() < kEventArgumentCount; ++i) {
    // The offset comes from the record, so it is checked before each read. After a terminator in
    // the last byte the next offset equals Length and ends the loop.
    if (offset < sizeof(EVENTLOGRECORD) || offset >= record->Length) break;
    bool terminated = false;
    strings.push_back(TextAt(record, offset, &offset, &terminated));
    if (!terminated) break;
  }
  return strings;
}

std::string GetEventCategoryText(const EVENTLOGRECORD* record, const char* log_name) {
  if (!HasFixedPart(record) || record->EventCategory == 0) return std::string();
  std::string source = GetEventSourceName(record);
  if (source.empty()) return std::string();
  std::string files;
  // Only a failed registry lookup gives the "Unknown ID" text; a registered list without this
  // message leaves the text empty.
  if (!ReadMessageFileList(log_name, source, "CategoryMessageFile", files)) {
    char text[400];
    std::snprintf(text, sizeof text, "Unknown ID ( %d ) in Source ( %.300s )", record->EventCategory,
                  source.c_str());
    return text;
  }
  std::string text;
  FindMessage(files, record->EventCategory, text);
  return text;
}

std::string GetEventMessageText(const EVENTLOGRECORD* record, const char* log_name) {
  std::string source = GetEventSourceName(record);
  // A non-empty source also proves that the record has its fixed part, so EventID can be read
  // below.
  if (source.empty()) return std::string();
  char fallback[400];
  std::snprintf(fallback, sizeof fallback,
                "The description for Event ID ( %d ) in Source ( %.300s ) could not be found.",
                static_cast<int>(record->EventID), source.c_str());
  std::string files, pattern;
  if (!ReadMessageFileList(log_name, source, "EventMessageFile", files) ||
      !FindMessage(files, record->EventID, pattern))
    return fallback;

  // Every sequence %1 to %99 has an argument: the record's strings, then
  // empty ones, so a template never reads past the array.
  std::vector<std::string> strings = GetEventInsertionStrings(record);
  DWORD_PTR arguments[kEventArgumentCount];
  // The pointers lead into `strings`, which must stay unchanged until FormatMessageA returns. With
  // two strings, %1 and %2 get them and %3 to %99 get empty text.
  for (size_t i = 0; i < kEventArgumentCount; ++i)
    arguments[i] = reinterpret_cast<DWORD_PTR>(i < strings.size() ? strings[i].c_str() : "");
  char* message = nullptr;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY |
                               FORMAT_MESSAGE_ALLOCATE_BUFFER,
                           pattern.c_str(), 0, 0, reinterpret_cast<char*>(&message), 0,
                           reinterpret_cast<va_list*>(arguments));
  if (n == 0) {
    if (message) LocalFree(message);
    return std::string();
  }
  return TakeFormatted(message);
}

}  // namespace vxalrt
