// Company-name file look-ups, record parsing, the file check, and the
// country and US-state names of the report language.
#include "company_names.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "ascii_case.h"
#include "error_display.h"
#include "log_handle.h"
#include "report_language.h"

namespace {

// Below this window the search walks the records one by one.
constexpr int64_t kWalkWindow = 400;
// Lines are shorter than 1024 bytes, so a block of twice that holds the end
// of the line a read starts in and the whole line after it.
constexpr DWORD kBlockSize = 2048;
// The domain key, its NUL, the company name and the final NUL share these bytes, so a longer key
// leaves less room for the name.
constexpr size_t kKeyTextSize = sizeof(CompanyRecord::KeyAndName);

bool is_break(char c) { return c == '\r' || c == '\n'; }

// The cast matters: tolower on a negative char is undefined behaviour.
int lower(char c) { return tolower(static_cast<unsigned char>(c)); }

// Key order of the file: bytes compared as lower case, a key before every
// longer key that it begins.
int compare_key(const char* key, size_t keyLength, const char* domain) {
  // The key is counted and the domain NUL-terminated, so each has its own end test. Key "abc"
  // against domain "abc.com" runs out first and gives -1; key "abc.com" against "abc" gives 1.
  for (size_t i = 0;; ++i) {
    if (i == keyLength) return domain[i] ? -1 : 0;
    if (!domain[i]) return 1;
    int d = lower(key[i]) - lower(domain[i]);
    if (d) return d;
  }
}

// Length of the key at text: it ends at a comma, a line break, a NUL or the end of the bytes. The
// bound is needed because a block read from the file has no terminator.
size_t key_length(const char* text, size_t available) {
  size_t n = 0;
  while (n < available && text[n] && text[n] != ',' && !is_break(text[n])) ++n;
  return n;
}

// Reads up to kBlockSize bytes at pos and lowers them; the count, or 0.
DWORD read_block(HANDLE file, int64_t pos, char* block) {
  LARGE_INTEGER at;
  at.QuadPart = pos;
  DWORD got = 0;
  if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return 0;
  if (!ReadFileChecked(file, block, kBlockSize, &got, nullptr)) return 0;
  LowerCompanyBytes(block, got);
  return got;
}

// Copies as much as fits and terminates the field, so a city of 60 characters keeps its first 49.
// The size must be at least 1, or size - 1 would wrap.
void copy_field(char* out, size_t size, const std::string& text) {
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  memcpy(out, text.data(), n);
  out[n] = '\0';
}

// An unknown code comes back as it was passed, and a null code as "", so the result can be printed
// without a test.
const char* lookup_code(const CountryEntry* entries, uint16_t count, const char* code) {
  const char* found = code ? code : "";
  for (uint16_t i = 0; entries && i < count; ++i)
    if (entries[i].name && AsciiIEquals(entries[i].code, found)) return entries[i].name;
  return found;
}

}  // namespace

void LowerCompanyBytes(char* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    // Line ends (10 and 13) pass unchanged. A stored 0xA1 becomes 0x61, the letter 'a'.
    if (b > 13) bytes[i] = static_cast<char>(b - kCompanyByteShift);
  }
}

int RaiseCompanyBytes(std::string* text) {
  for (char& c : *text) {
    auto b = static_cast<unsigned char>(c);
    if (b <= 13) continue;
    // Raising 192 would give 256, which no byte holds. The characters before the failing one are
    // already raised by then, so after a 0 the text is partly converted.
    if (b > 255 - kCompanyByteShift) return 0;
    c = static_cast<char>(b + kCompanyByteShift);
  }
  return 1;
}

int MatchIntranetCompany(const char* const texts[5], const char* domain, CompanyRecord* out) {
  if (!texts[0] || !domain || _stricmp(texts[0], domain) != 0) return 0;
  auto text = [&](int i) { return std::string(texts[i] ? texts[i] : ""); };
  // An offset of 0 makes KeyAndName + NameOffset point at the company name here too, although no
  // key is stored in front of it.
  out->reserved0 = out->NameOffset = out->reserved2 = 0;
  copy_field(out->KeyAndName, sizeof out->KeyAndName, text(1));
  copy_field(out->City, sizeof out->City, text(2));
  copy_field(out->State, sizeof out->State, text(3));
  copy_field(out->Country, sizeof out->Country, text(4));
  return 1;
}

int ParseCompanyRecord(const char* text, size_t available, CompanyRecord* out, size_t* recordLength) {
  size_t lineLength = 0;
  while (lineLength < available && text[lineLength] && !is_break(text[lineLength])) ++lineLength;
  size_t keyLength = key_length(text, lineLength);
  // Without a comma neither the record nor its length is written, so callers must not use them
  // after a 0.
  if (keyLength == lineLength || text[keyLength] != ',') return 0;

  size_t end = lineLength;
  while (end < available && is_break(text[end])) ++end;
  *recordLength = end;

  // Country, state and city are the last three fields; the company name,
  // which may hold commas, is what lies between them and the key.
  std::string rest(text + keyLength + 1, lineLength - keyLength - 1);
  std::string fields[3];
  // Taken from the right: "Acme, Inc.,Boston,MA,US" yields US, MA and Boston and leaves "Acme,
  // Inc." as the name. With too few commas the loop stops early and the fields not reached stay
  // empty.
  for (std::string& field : fields) {
    size_t comma = rest.rfind(',');
    if (comma == std::string::npos) break;
    field = rest.substr(comma + 1);
    rest.resize(comma);
  }
  // The country code in fields[0] is left as stored. Capitalizing changes letters in place and no
  // lengths, so it can work on the strings' own buffers.
  CapitalizeWords(rest.data());
  CapitalizeWords(fields[1].data());
  CapitalizeWords(fields[2].data());

  // Clearing the record also supplies the NUL behind the key, which the memcpy below does not
  // write.
  memset(out, 0, sizeof *out);
  // A key of 298 characters puts its NUL at 298 and the name at 299, leaving one byte for the
  // terminator of an empty name.
  if (keyLength > kKeyTextSize - 2) keyLength = kKeyTextSize - 2;
  memcpy(out->KeyAndName, text, keyLength);
  out->NameOffset = static_cast<uint16_t>(keyLength + 1);
  copy_field(out->KeyAndName + out->NameOffset, kKeyTextSize - out->NameOffset, rest);
  copy_field(out->Country, sizeof out->Country, fields[0]);
  copy_field(out->State, sizeof out->State, fields[1]);
  copy_field(out->City, sizeof out->City, fields[2]);
  return 1;
}

int LookupCompanyInFile(HANDLE file, int64_t length, const char* domain, CompanyRecord* out) {
  if (!file || file == INVALID_HANDLE_VALUE || !domain || !*domain) return 0;
  char block[kBlockSize];
  int64_t low = 0;
  int64_t high = length;
  // The record sought, if present, starts at or after low and before high. low is 0 or the start
  // of a line whose key sorts before the domain.
  while (high - low > kWalkWindow) {
    int64_t mid = low + (high - low) / 2;
    DWORD got = read_block(file, mid, block);
    if (!got) return 0;
    size_t brk = 0;
    while (brk < got && !is_break(block[brk])) ++brk;
    // Blank lines belong to the line end before them.
    size_t line = brk;
    while (line < got && is_break(block[line])) ++line;
    // No line starts between mid and high: the record sought, if any,
    // starts at or before mid.
    if (brk == got || line >= got || mid + static_cast<int64_t>(line) >= high) {
      // The line that starts exactly at mid was skipped like a partial one, so it has to stay
      // inside the window. The window still shrinks by about half.
      high = mid + 1;
      continue;
    }
    int c = compare_key(block + line, key_length(block + line, got - line), domain);
    if (c < 0) {
      low = mid + line;
    } else if (c > 0) {
      // This line and all later ones sort after the domain. Whatever precedes the break at brk,
      // including the line mid fell into, is still open.
      high = mid + brk;
    } else {
      size_t n;
      return ParseCompanyRecord(block + line, got - line, out, &n);
    }
  }

  // One block is enough for the walk: the window is at most 400 bytes and a line is shorter than
  // 1024. A failed read gives 0 bytes and so ends as not found.
  DWORD got = read_block(file, low, block);
  for (size_t offset = 0; offset < got && low + static_cast<int64_t>(offset) < high;) {
    if (is_break(block[offset])) {
      ++offset;
      continue;
    }
    CompanyRecord record;
    size_t n;
    if (!ParseCompanyRecord(block + offset, got - offset, &record, &n)) return 0;
    int c = compare_key(record.KeyAndName, strlen(record.KeyAndName), domain);
    // The keys are sorted, so the first greater one proves that the domain is absent.
    if (c > 0) return 0;
    if (c == 0) {
      *out = record;
      return 1;
    }
    offset += n;
  }
  return 0;
}

void CapitalizeWords(char* text) {
  if (!text || !*text) return;
  // A text starting with "e.g." keeps its small first letter and skips the pass over dotted
  // initials, which would make it "E.G.".
  bool example = strncmp(text, "e.g.", 4) == 0;
  auto upper = [](char& c) { c = static_cast<char>(toupper(static_cast<unsigned char>(c))); };
  auto is_lower = [](char c) { return c >= 'a' && c <= 'z'; };
  auto is_letter = [](char c) { return isalpha(static_cast<unsigned char>(c)) != 0; };
  if (!example && is_lower(text[0])) upper(text[0]);
  for (size_t i = 1; text[i]; ++i) {
    char before = text[i - 1];
    if (is_lower(text[i]) && (before == ' ' || before == '\t' || before == ',' || before == '-' || before == '&'))
      upper(text[i]);
  }
  if (example) return;
  // The first pass does not treat a dot as a word start, so "u.s.a." arrives as "U.s.a.". Moving
  // one character at a time lets the pairs overlap and gives "U.S.A.".
  for (size_t i = 0; text[i] && text[i + 1] && text[i + 2] && text[i + 3]; ++i) {
    if (is_letter(text[i]) && text[i + 1] == '.' && is_letter(text[i + 2]) && text[i + 3] == '.') {
      upper(text[i]);
      upper(text[i + 2]);
    }
  }
}

int VerifyCompanyFile(HANDLE file, int64_t length, CompanyProgressProc progress) {
  long lines = 0;
  long missing = 0;
  char block[kBlockSize];
  for (int64_t pos = 0; pos < length;) {
    DWORD got = read_block(file, pos, block);
    if (!got) break;
    size_t end = 0;
    while (end < got && !is_break(block[end])) ++end;
    size_t next = end;
    while (next < got && is_break(block[next])) ++next;
    pos += static_cast<int64_t>(next);
    // An empty line still moved pos past its break, so skipping it cannot stall the loop.
    if (!end) continue;

    // The cut keeps key and message together within the 400 bytes of text.
    std::string key(block, key_length(block, end < 299 ? end : 299));
    ++lines;
    char text[400];
    if (progress) {
      snprintf(text, sizeof text, "Looking for: %s of %ld", key.c_str(), lines);
      progress(text);
    }
    CompanyRecord record;
    if (!LookupCompanyInFile(file, length, key.c_str(), &record)) {
      ++missing;
      snprintf(text, sizeof text, "Couldn't find %ld domains. [%s]", missing, key.c_str());
      // Yes ends the check at once, without the closing summary.
      if (MessageBoxA(nullptr, text, "Stop?", MB_YESNO) == IDYES) return 0;
    }
  }
  char text[64];
  snprintf(text, sizeof text, "Couldn't find %ld domains.", missing);
  Engine_ShowError("Vexlanes", text);
  return 1;
}

const char* LookupCountryName(const ReportLanguage* language, const char* code) {
  return language ? lookup_code(language->countries, language->countryCount, code) : lookup_code(nullptr, 0, code);
}

const char* LookupUSStateName(const ReportLanguage* language, const char* code) {
  return language ? lookup_code(language->usStates, language->usStateCount, code) : lookup_code(nullptr, 0, code);
}
