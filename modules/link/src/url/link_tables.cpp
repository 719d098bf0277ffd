// The classification tables and the content-class lists of DOZAZADO.INI.
#include "link_tables.h"

#include <cstring>

#include "vx_win_text.h"

namespace vxlink {

// Holds the constant tables for schemes, content classes, status codes and HTML entities, and
// fills the caller's file type rows from the INI. The tables are tied together by position: a
// scheme's row number equals its kind, and code elsewhere indexes kSchemeTable by kind, so rows
// must not be reordered. A file type's classId is likewise an index into kContentClassNames. The
// entity rows are built on first use, and LoadFileTypes starts from InitFileTypes before it reads
// the extension lists.
const SchemeRow kSchemeTable[9] = {
    {0, 0, {"undefined://", nullptr, nullptr}, "undefined"},
    {1, 2, {"http://", "//", nullptr}, "website"},
    {2, 1, {"ftp://", nullptr, nullptr}, "ftp site"},
    {3, 3, {"mailto:", nullptr, nullptr}, "e-Mail"},
    {4, 0, {"file://", nullptr, nullptr}, "local file"},
    {5, 0, {"gopher://", nullptr, nullptr}, "gopher"},
    {6, 0, {"news:", "news://", "snews://"}, "news"},
    {7, 0, {"telnet://", nullptr, nullptr}, "telnet"},
    {8, 2, {"https://", nullptr, nullptr}, "secure website"},
};

// Indexed by class id, so the order is fixed: class 8 is "document" and class 13 is "map", as in
// kFileTypeRows.
const char* const kContentClassNames[15] = {
    "undefined", "text/html", "image/gif", "text/plain", "application/octet-stream",
    "compressed", "archived",  "executable", "document", "video",
    "audio",     "Java",      "database",   "map",      "shockwave"};

// LinkStatus_Find scans exactly 59 rows, so a new row needs the array size and that loop changed
// together. Codes from 50000 up are not HTTP replies; the attribute readers, for example, report
// 50010 to 50015.
const LinkStatus kStatusTable[59] = {
    {0, "Unverified"},
    {100, "Continue"},
    {101, "Switching protocols"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-authoritative information"},
    {204, "No content"},
    {205, "Reset content"},
    {206, "Partial content"},
    {300, "Multiple choices"},
    {301, "Moved permanently (redirected)"},
    {302, "Moved temporarily (redirected)"},
    {303, "See other"},
    {304, "Not modified"},
    {305, "Use proxy"},
    {400, "Bad request"},
    {401, "Unauthorized"},
    {402, "Payment forbidden"},
    {403, "Forbidden"},
    {404, "URL not found"},
    {405, "Method not allowed"},
    {406, "Not acceptable"},
    {407, "Proxy authentication required"},
    {408, "Request timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length required"},
    {412, "Precondition failed"},
    {413, "Request entity too large"},
    {414, "Request URI too large"},
    {415, "Unsupported media type"},
    {500, "Internal server error"},
    {501, "Not implemented"},
    {502, "Bad gateway"},
    {503, "Service unavailable"},
    {504, "Gateway timeout"},
    {505, "HTTP version not supported"},
    {50000, "Domain name or IP resolution"},
    {50001, "Invalid socket"},
    {50002, "Unable to connect to the URL"},
    {50003, "Transmit error"},
    {50004, "Receive error"},
    {50005, "Premature disconnect"},
    {50006, "Memory allocation error"},
    {50007, "Malformed e-Mail address detected"},
    {50008, "Asynchronous select error"},
    {50009, "Too many redirects"},
    {50010, "HTML syntax -- no equals sign"},
    {50011, "HTML syntax -- no leading double-quote"},
    {50012, "HTML syntax -- no trailing double-quote"},
    {50013, "HTML syntax -- unexpected character found"},
    {50014, "HTML syntax -- unexpected end of data"},
    {50015, "HTML syntax -- URL too long"},
    {50016, "Aborted"},
    {50017, "Timeout on disconnect"},
    {50018, "Timeout on connect"},
    {50019, "Timeout on transmit"},
    {50020, "Timeout on domain name resolution"},
};

namespace {
// The Latin-1 entities for the codes 160 to 255, in code order.
const char* const kLatin1Names[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// rows point into names of the same object, so a copy would still refer to the original's text.
// The longest names have 6 letters, which with "&", ";" and the terminator take 9 of the 12 bytes.
// Row 4 is "&nbsp;" with code 160, and row 99 is "&yuml;" with 160 + 99 - 4 = 255.
struct EntityTable {
  EntityRow rows[100];
  char names[100][12];
  EntityTable() {
    const char* markup[4] = {"quot", "amp", "lt", "gt"};
    const unsigned char chars[4] = {'"', '&', '<', '>'};
    for (int i = 0; i < 100; ++i) {
      const char* name = i < 4 ? markup[i] : kLatin1Names[i - 4];
      strcpy(names[i], "&");
      strcat(names[i], name);
      strcat(names[i], ";");
      rows[i] = {names[i], i < 4 ? chars[i] : static_cast<unsigned char>(160 + i - 4)};
    }
  }
};
// The static is built once, on the first call, and C++ makes that construction thread-safe.
// Pointers into it stay valid until the program ends.
const EntityTable& Entities() {
  static const EntityTable table;
  return table;
}

// Row order differs from class order: "Map" is row 2 but class 13. Use classId, not the row
// number, to find the class.
struct FileTypeName {
  const char* name;
  const char* key;
  int classId;
};
const FileTypeName kFileTypeRows[LINK_FILE_TYPE_COUNT] = {
    {"HTML Files", "HTML", 1},
    {"Graphics Image Files", "GraphicsImages", 2},
    {"Map Files", "Map", 13},
    {"Document Files", "Documents", 8},
    {"Text Files", "Text", 3},
    {"Database Files", "Database", 12},
    {"Compressed Files", "Compressed", 5},
    {"Archived Files", "Archived", 6},
    {"Binary Files", "Binary", 4},
    {"Executable Files", "Executable", 7},
    {"Video Files", "Video", 9},
    {"Audio Files", "Audio", 10},
    {"Java Files", "Java", 11},
    {"Shockwave Files", "Shockwave", 14},
};
}  // namespace

const EntityRow* EntityRows() { return Entities().rows; }

// Only the count is reset and old extension text stays in place, so readers must stop at count.
void InitFileTypes(LinkFileType rows[LINK_FILE_TYPE_COUNT]) {
  for (int i = 0; i < LINK_FILE_TYPE_COUNT; ++i) {
    rows[i].name = kFileTypeRows[i].name;
    rows[i].key = kFileTypeRows[i].key;
    rows[i].classId = kFileTypeRows[i].classId;
    rows[i].count = 0;
  }
}

// Resetting the rows first makes a second load replace the lists and not add to them.
void LoadFileTypes(LinkFileType rows[LINK_FILE_TYPE_COUNT], const char* ini) {
  InitFileTypes(rows);
  for (int i = 0; i < LINK_FILE_TYPE_COUNT; ++i) {
    char list[4096];
    GetPrivateProfileStringA("FileExtensions", rows[i].key, "", list, sizeof list, ini);
    char* p = list;
    while (rows[i].count < LINK_MAX_EXTENSIONS) {
      while (*p == ' ' || *p == '\t') ++p;
      if (!*p) break;
      char* word = p;
      while (*p && *p != ' ' && *p != '\t') ++p;
      // The word is ended in place for the copy and its separator is then put back. Without that,
      // the test for the end of the list would stop after the first word: "htm html" would give
      // only "htm".
      char kept = *p;
      *p = 0;
      vxw::CopyBounded(rows[i].extensions[rows[i].count++], word);
      *p = kept;
    }
  }
}

// A text shorter than the prefix does not match, because the comparison stops at its terminator.
// An empty prefix matches every text, so callers with a variable prefix must test for that first.
bool StartsWithNoCase(const char* text, const char* prefix) {
  size_t n = strlen(prefix);
  return _strnicmp(text, prefix, n) == 0;
}

}  // namespace vxlink
