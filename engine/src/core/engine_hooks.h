// What the code both engines share asks of the engine it is built into:
// every function here is defined once by each engine, in its own files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SummaryTable;

// The size and version an engine stamps on a table item, new or freed.
struct TableItemStamp {
  uint32_t size;
  uint32_t version;
};
const TableItemStamp& EngineHook_ItemStamp();
// The bytes of an engine's table item in memory (a NameTable, or a form
// that begins with one) and the room a table's two arrays get first.
struct TableItemLayout {
  size_t itemBytes;
  uint32_t firstChunk;
};
const TableItemLayout& EngineHook_ItemLayout();

// Bytes of each value of entry `entry` of an item's TopNameTable array (the
// web engine keeps 16-bit item numbers, the proxy engine 32-bit values).
size_t EngineHook_TopNameWidth(uint32_t entry);
// Frees the detail arrays, other than TopNameTable entries, that the items
// of section `section` carry; a section whose items carry none is left alone.
void EngineHook_FreeSectionDetailArrays(SummaryTable* table, uint32_t section);

// The module an engine serves: its folder under the program folder, its
// settings file there, and where its reports go. Folder texts end in '\'.
struct EngineIdentity {
  const char* moduleFolder;   // "vxm_log\"
  const char* moduleIni;      // "vxm_log.ini", inside moduleFolder
  const char* reportsFolder;  // "reports\Web Analysis\"
};
const EngineIdentity& EngineHook_Identity();

// The W3C field names an engine knows, each with its field id
// (w3c_directives.h), and how many columns of a "#Fields: " list it keeps:
// names after that many are ignored.
struct W3CKnownField {
  const char* name;
  int32_t id;
};
struct W3CFieldNames {
  const W3CKnownField* fields;
  size_t count;
  uint32_t maxColumns;  // at most kW3CMaxColumns
};
const W3CFieldNames& EngineHook_W3CFieldNames();

// One row of an ODBC log table, its columns taken by position: text[i] is
// column i + 1 ("-" for NULL); the date column (3) already as the engine's
// date and time text; the five numeric columns (7 to 11) in number[6..10].
struct OdbcLogRow {
  const char* text[14];
  int32_t number[14];
};
// Appends the line of the engine's log layout that the row stands for,
// ending in CR LF.
void EngineHook_OdbcRowLine(const OdbcLogRow& row, std::string& line);

// Entries of a DNS cache index when the module INI sets none and the index
// file holds fewer.
int EngineHook_DnsCacheDefaultEntries();

// The keys an engine reads from its module's REPORT.INI: per keyed group its
// rows (key and built-in text) in the order of the report language's slots,
// at most the slots the record has; a group the engine does not use has no
// rows. With languageFileOptional, a report language without its .RPL file
// is no error: no message is shown, and a value that names language
// variables takes the key's built-in text.
struct LanguageKeyRow;
struct LanguageKeyGroup {
  const LanguageKeyRow* rows;
  size_t count;
};
struct ReportLanguageKeys {
  LanguageKeyGroup returnCodes, generic, ipTypes, suffixes, legends, intl, proxyDetailed, proxySummary;
  bool languageFileOptional;
};
const ReportLanguageKeys& EngineHook_ReportLanguageKeys();

// Whether a report may fetch the title of the page at url (a row label that
// came from a log), and whether the analysed site's login may go with the
// request.
struct TitleFetchRule {
  bool allowed;
  bool withLogin;
};
TitleFetchRule EngineHook_TitleFetchRule(const std::string& url);
