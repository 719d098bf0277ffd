// Ini sections read whole and answered key by key; see ini_sections.h.
#include "ini_sections.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "ascii_case.h"

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string Lower(const char* text, size_t length) {
  std::string out(text, length);
  for (char& c : out) c = static_cast<char>(AsciiLower(static_cast<unsigned char>(c)));
  return out;
}

std::string Trimmed(const char* from, const char* to) {
  while (from < to && Blank(*from)) ++from;
  while (to > from && Blank(to[-1])) --to;
  return std::string(from, to);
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

}  // namespace

IniSections::IniSections(std::string path)
    : path_(std::move(path)), exists_(true) {
  // A bare file name is looked for in the Windows folder: the profile call
  // settles that one.
  if (path_.find_first_of("\\/") != std::string::npos)
    exists_ = GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES;
}

const IniSections::Values& IniSections::Section(const char* section) {
  std::string name = Lower(section, strlen(section));
  auto at = sections_.find(name);
  if (at != sections_.end()) return at->second;
  Values& values = sections_[name];
  if (!exists_) return values;
  std::vector<char> text(16384);
  DWORD got;
  for (;;) {
    got = GetPrivateProfileSectionA(section, text.data(), static_cast<DWORD>(text.size()), path_.c_str());
    // A full buffer answers its size less two.
    if (got + 2 < text.size()) break;
    text.resize(text.size() * 2);
  }
  for (const char* line = text.data(); line < text.data() + got && *line; line += strlen(line) + 1) {
    const char* eq = strchr(line, '=');
    if (!eq) continue;  // a key without a value reads as missing
    std::string key = Trimmed(line, eq);
    values.emplace(Lower(key.data(), key.size()), Trimmed(eq + 1, eq + 1 + strlen(eq + 1)));
  }
  return values;
}

std::string IniSections::Get(const char* section, const char* key, const char* fallback, size_t size) {
  // The fallback loses its trailing blanks, all but a first one.
  if (!fallback) fallback = "";
  size_t length = strlen(fallback);
  while (length > 1 && fallback[length - 1] == ' ') --length;
  std::string value(fallback, length);
  if (!exists_) return CopyEntry(value, size);
  const Values& values = Section(section);
  auto at = values.find(Lower(key, strlen(key)));
  return CopyEntry(at != values.end() ? at->second : value, size);
}
