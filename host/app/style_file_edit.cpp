// The two whole-file edits of Style.ini, delete and rename. Each works on
// the file's lines: only the style's own section and the list section's
// entries change, every other byte stays, and the new text replaces the
// file through a temporary file.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "style_settings.h"
#include "vx_win_file.h"

namespace vxh {
namespace {

struct Line {
  std::string text;  // with its line end
  bool header = false;
  std::string name;  // section name of a header, key of a key line (trimmed)
  std::string value;  // value of a key line (trimmed)
};

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool same_name(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

std::vector<Line> split_lines(const std::string& text) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    Line line;
    line.text = text.substr(pos, end - pos);
    std::string t = trim(line.text);
    if (!t.empty() && t[0] == '[') {
      line.header = true;
      size_t close = t.find(']');
      line.name = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    } else if (!t.empty() && t[0] != ';') {
      size_t eq = t.find('=');
      if (eq != std::string::npos) {
        line.name = trim(t.substr(0, eq));
        line.value = trim(t.substr(eq + 1));
      }
    }
    lines.push_back(std::move(line));
    pos = end;
  }
  return lines;
}

// The header index of the first section of that name, or -1.
int find_section(const std::vector<Line>& lines, const std::string& name) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].header && same_name(lines[i].name, name)) return static_cast<int>(i);
  return -1;
}

// One past the last line of the section whose header is at index h.
size_t section_end(const std::vector<Line>& lines, size_t h) {
  size_t i = h + 1;
  while (i < lines.size() && !lines[i].header) ++i;
  return i;
}

std::string list_key(size_t n) {
  char key[32];
  std::snprintf(key, sizeof key, "Style %u", static_cast<unsigned>(n));
  return key;
}

// The list as the readers see it: "Style 1" onwards to the first gap.
std::vector<std::string> list_names(const std::vector<Line>& lines) {
  std::vector<std::string> names;
  int h = find_section(lines, kStyleListSection);
  if (h < 0) return names;
  size_t end = section_end(lines, h);
  for (size_t n = 1;; ++n) {
    std::string key = list_key(n), value;
    bool found = false;
    for (size_t i = h + 1; i < end && !found; ++i)
      if (!lines[i].header && same_name(lines[i].name, key)) {
        value = lines[i].value;
        found = true;
      }
    if (value.empty()) break;
    names.push_back(value);
  }
  return names;
}

// Replaces the list entries 1..old_count by the new names, where the list
// section stands; other lines of the section stay.
void rewrite_list(std::vector<Line>& lines, size_t old_count, const std::vector<std::string>& names,
                  const std::string& line_end) {
  int h = find_section(lines, kStyleListSection);
  if (h < 0) return;
  size_t end = section_end(lines, h);
  std::vector<Line> kept;
  for (size_t i = h + 1; i < end; ++i) {
    bool listed = false;
    for (size_t n = 1; n <= old_count && !listed; ++n) listed = !lines[i].header && same_name(lines[i].name, list_key(n));
    if (!listed) kept.push_back(lines[i]);
  }
  std::vector<Line> entries;
  for (size_t n = 0; n < names.size(); ++n) {
    Line l;
    l.text = list_key(n + 1) + "=" + names[n] + line_end;
    l.name = list_key(n + 1);
    l.value = names[n];
    entries.push_back(l);
  }
  lines.erase(lines.begin() + h + 1, lines.begin() + end);
  lines.insert(lines.begin() + h + 1, kept.begin(), kept.end());
  lines.insert(lines.begin() + h + 1, entries.begin(), entries.end());
}

bool read_file(const std::string& path, std::string* text) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  vxw::FileHandle owner(f);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(f, &size) || size.QuadPart > (64 << 20)) return false;
  text->assign(static_cast<size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  if (!text->empty() && (!ReadFile(f, text->data(), static_cast<DWORD>(text->size()), &got, nullptr) ||
                         got != text->size()))
    return false;
  return true;
}

std::string line_end_of(const std::string& text) {
  return text.find("\r\n") != std::string::npos || text.find('\n') == std::string::npos ? "\r\n" : "\n";
}

template <typename Edit>
StyleEditResult edit_file(const std::string& path, Edit edit) {
  // Writes still held by the profile functions go to the file first, and
  // their cache is dropped so later reads see the new file.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
  std::string text;
  if (!read_file(path, &text)) return StyleEditResult::kCannotRead;
  std::vector<Line> lines = split_lines(text);
  StyleEditResult r = edit(lines, line_end_of(text));
  if (r != StyleEditResult::kDone) return r;
  std::string out;
  out.reserve(text.size() + 64);
  for (const Line& l : lines) out += l.text;
  if (!vxw::ReplaceFileWhole(path, out)) return StyleEditResult::kCannotWrite;
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
  return StyleEditResult::kDone;
}

}  // namespace

StyleEditResult DeleteStyleFromFile(const std::string& style_file, const std::string& name) {
  return edit_file(style_file, [&](std::vector<Line>& lines, const std::string& eol) {
    std::vector<std::string> names = list_names(lines);
    size_t old_count = names.size();
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) {
        names.erase(names.begin() + i);
        break;
      }
    // Every section of that name: the profile functions would read a
    // second one as the style's once the first is gone.
    for (int h; (h = find_section(lines, name)) >= 0 && !same_name(name, kStyleListSection);)
      lines.erase(lines.begin() + h, lines.begin() + section_end(lines, h));
    rewrite_list(lines, old_count, names, eol);
    return StyleEditResult::kDone;
  });
}

StyleEditResult RenameStyleInFile(const std::string& style_file, const std::string& old_name,
                                  const std::string& new_name) {
  if (!IsUsableStyleName(new_name) || same_name(new_name, kStyleListSection)) return StyleEditResult::kNotUsable;
  return edit_file(style_file, [&](std::vector<Line>& lines, const std::string& eol) {
    std::vector<std::string> names = list_names(lines);
    for (const std::string& n : names)
      if (same_name(n, new_name) && !same_name(n, old_name)) return StyleEditResult::kNameUsed;
    if (!same_name(old_name, new_name) && find_section(lines, new_name) >= 0) return StyleEditResult::kNameUsed;
    int h = find_section(lines, old_name);
    if (h >= 0) {
      std::string& t = lines[h].text;
      size_t b = t.find('[');
      size_t e = t.find(']', b);
      t = t.substr(0, b + 1) + new_name + (e == std::string::npos ? "]" + eol : t.substr(e));
      lines[h].name = new_name;
    }
    size_t old_count = names.size();
    for (std::string& n : names)
      if (n == old_name) n = new_name;
    rewrite_list(lines, old_count, names, eol);
    return StyleEditResult::kDone;
  });
}

}  // namespace vxh
