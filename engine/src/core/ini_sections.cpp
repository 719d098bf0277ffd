// Ini files read whole and answered key by key; see ini_sections.h.
#include "ini_sections.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "ascii_case.h"
#include "vx_win_handle.h"

namespace {

constexpr LONGLONG kMostRead = 64LL << 20;  // larger files are asked key by key

// The profile calls' blanks: those of ASCII and ^Z, the DOS end of file
// (not the no-break space of the code page).
bool Blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == '\x1a'; }

// The name up to a NUL, in the case names are compared in: the profile
// calls tell only ASCII letters apart by case.
std::string Folded(const char* from, const char* to) {
  std::string out;
  for (; from < to && *from; ++from) out.push_back(static_cast<char>(AsciiLower(static_cast<unsigned char>(*from))));
  return out;
}

const char* SkipBlanks(const char* from, const char* to) {
  while (from < to && Blank(*from)) ++from;
  return from;
}

const char* CutBlanks(const char* from, const char* to) {
  while (to > from && Blank(to[-1])) --to;
  return to;
}

// A name asked for loses its blanks at both ends.
std::string FoldedArgument(const char* name) {
  const char* end = name + strlen(name);
  name = SkipBlanks(name, end);
  return Folded(name, CutBlanks(name, end));
}

// The file is read as the code page's text in UTF-16 and answered in the
// code page again: only a code page of single bytes gives every byte back.
bool SingleByteCodePage() {
  CPINFO info{};
  return GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 1;
}

// The profile call's copy into the caller's buffer: a value enclosed in
// like quotes loses them, and the closing one is cut before the buffer's
// end is.
std::string CopyEntry(const std::string& value, size_t size) {
  const char* text = value.c_str();
  bool quoted = false;
  if ((text[0] == '\'' || text[0] == '"') && text[1] && value.back() == text[0]) {
    quoted = true;
    ++text;
  }
  size_t length = strlen(text);
  std::string out(text, length < size - 1 ? length : size - 1);
  if (quoted && size >= length && !out.empty()) out.pop_back();
  return out;
}

// RtlUnicodeStringToInteger with base 0, as GetPrivateProfileIntA reads a
// value: leading control characters and blanks skipped, a sign, a 0b, 0o or
// 0x prefix, digits up to the first that does not fit; wraps silently.
int ProfileInteger(const std::string& text) {
  const char* p = text.c_str();
  while (*p && static_cast<unsigned char>(*p) <= ' ') ++p;
  bool minus = false;
  if (*p == '+' || *p == '-') minus = *p++ == '-';
  unsigned base = 10;
  if (p[0] == '0' && (p[1] == 'b' || p[1] == 'o' || p[1] == 'x')) {
    base = p[1] == 'b' ? 2 : p[1] == 'o' ? 8 : 16;
    p += 2;
  }
  uint32_t total = 0;
  for (;; ++p) {
    unsigned digit = *p >= '0' && *p <= '9'   ? *p - '0'
                     : *p >= 'A' && *p <= 'Z' ? *p - 'A' + 10
                     : *p >= 'a' && *p <= 'z' ? *p - 'a' + 10
                                              : 99;
    if (digit >= base) break;
    total = total * base + digit;
  }
  return static_cast<int>(minus ? 0u - total : total);
}

// Whether the system answers for files of this name from the registry,
// in part or whole (win.ini's [intl], say), whatever their folder.
bool MappedToRegistry(const std::string& path) {
  size_t slash = path.find_last_of("\\/:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return true;
  HKEY key;
  const std::string mapping = "Software\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping\\" + name;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, mapping.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

bool AllAscii(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  return true;
}

}  // namespace

IniSections::IniSections(std::string path) : path_(std::move(path)) {}

void IniSections::Load() {
  if (loaded_) return;
  loaded_ = true;
  std::string full = path_;
  if (full.find_first_of("\\/:") == std::string::npos) {
    char folder[MAX_PATH];
    UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
      keyByKey_ = true;
      return;
    }
    full = std::string(folder) + "\\" + full;
  }
  if (full.size() >= MAX_PATH || MappedToRegistry(full)) {
    keyByKey_ = true;
    return;
  }
  vxw::FileHandle file(CreateFileA(full.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    // A missing file answers the fallbacks; the profile call copies them
    // unchanged (quotes and all) when the file cannot be opened otherwise.
    keyByKey_ = GetLastError() != ERROR_FILE_NOT_FOUND;
    return;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > kMostRead) {
    keyByKey_ = true;
    return;
  }
  std::vector<char> text(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  if (!text.empty() && !ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &got, nullptr)) {
    keyByKey_ = true;
    return;
  }
  const char* start = text.data();
  size_t length = got;
  const auto* bytes = reinterpret_cast<const unsigned char*>(start);
  if (length >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    keyByKey_ = true;  // UTF-16
    return;
  }
  const bool utf8 = length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
  if (utf8) {
    start += 3;
    length -= 3;
  }
  if ((utf8 || !SingleByteCodePage()) && !AllAscii(start, length)) {
    keyByKey_ = true;
    return;
  }
  Parse(start, length);
}

void IniSections::Parse(const char* text, size_t length) {
  // Lines before the first section header sit in a section without a name.
  Keys* keys = &sections_[std::string()];
  bool afterKey = false, afterNamedKey = false;
  const char* end = text + length;
  for (const char* next = text; next < end;) {
    // A line ends at a carriage return or a line feed alike.
    const char* start = next;
    while (next < end && *next != '\n' && *next != '\r') ++next;
    const char* stop = next;
    while (next < end && (*next == '\n' || *next == '\r')) ++next;
    start = SkipBlanks(start, stop);
    stop = CutBlanks(start, stop);
    if (start == stop) continue;

    if (*start == '[') {
      // The name runs to the last ']' of the line, without blanks at its
      // ends; a header without one is read as a key.
      const char* close = stop;
      while (close > start && close[-1] != ']') --close;
      if (close > start) {
        const char* name = SkipBlanks(start + 1, close - 1);
        auto added = sections_.try_emplace(Folded(name, CutBlanks(name, close - 1)));
        // Only the first section of a name is ever read.
        keys = added.second ? &added.first->second : nullptr;
        afterKey = false;
        continue;
      }
    }

    const char* nameEnd = stop;
    const char* eq = static_cast<const char*>(memchr(start, '=', stop - start));
    const char* valueStart = stop;
    if (eq) {
      nameEnd = CutBlanks(start, eq);
      valueStart = SkipBlanks(eq + 1, stop);
    }
    // Of lines with an empty name in a row, only the first is kept.
    if (nameEnd == start && afterKey && !afterNamedKey) continue;
    std::string name = Folded(start, nameEnd);
    afterKey = true;
    afterNamedKey = !name.empty();
    if (!keys) continue;
    std::string value(valueStart, stop);
    value.resize(strlen(value.c_str()));
    keys->try_emplace(std::move(name), Entry{std::move(value), eq != nullptr});
  }
}

const IniSections::Entry* IniSections::Find(const char* section, const char* key) const {
  auto at = sections_.find(FoldedArgument(section));
  if (at == sections_.end()) return nullptr;
  auto entry = at->second.find(FoldedArgument(key));
  return entry == at->second.end() ? nullptr : &entry->second;
}

std::string IniSections::Get(const char* section, const char* key, const char* fallback, size_t size) {
  Load();
  if (keyByKey_) {
    std::vector<char> buffer(size, '\0');
    GetPrivateProfileStringA(section, key, fallback, buffer.data(), static_cast<DWORD>(size), path_.c_str());
    return buffer.data();
  }
  // The fallback loses its trailing blanks, all but a first one.
  if (!fallback) fallback = "";
  size_t length = strlen(fallback);
  while (length > 1 && fallback[length - 1] == ' ') --length;
  const Entry* entry = Find(section, key);
  return CopyEntry(entry && entry->hasValue ? entry->value : std::string(fallback, length), size);
}

int IniSections::GetInt(const char* section, const char* key, int fallback) {
  Load();
  if (keyByKey_) return static_cast<int>(GetPrivateProfileIntA(section, key, fallback, path_.c_str()));
  // The profile call reads the value into 30 characters first.
  std::string text = Get(section, key, "", 30);
  return text.empty() ? fallback : ProfileInteger(text);
}
