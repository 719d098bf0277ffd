// Section and key look-up in profile-file text.
#include "profile_file_text.h"

#include <cstring>

#include "safe_numbers.h"
#include "vx_ui.h"

namespace {

// Longest number text the reader looks at.
constexpr size_t kNumberLimit = 32;

}  // namespace

std::optional<std::string> ProfileSection::Get(std::string_view key) const {
  for (const auto& [k, v] : keys_)
    if (k == key) return v;
  return std::nullopt;
}

std::string ProfileSection::Text(std::string_view key, size_t limit, std::string_view fallback) const {
  // The fallback is for a missing key only. A line "key=" with nothing after it gives an empty
  // text, and in Int it goes to SafeAtoi instead of yielding the fallback.
  std::string value = Get(key).value_or(std::string(fallback));
  if (value.size() > limit) value.resize(limit);
  return value;
}

int ProfileSection::Int(std::string_view key, int fallback) const {
  auto value = Get(key);
  if (!value) return fallback;
  if (value->size() > kNumberLimit) value->resize(kNumberLimit);
  return SafeAtoi(value->c_str());
}

void ProfileSection::Add(std::string key, std::string value) { keys_.emplace_back(std::move(key), std::move(value)); }

ProfileText::ProfileText(std::string_view text) {
  ProfileSection* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) break;  // an unfinished last line holds nothing
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() == '[') {
      size_t close = line.find(']');
      // A line that opens a bracket without closing it is skipped, and the keys after it still go
      // to the section before it.
      if (close == std::string_view::npos) continue;
      sections_.emplace_back(std::string(line.substr(1, close - 1)), ProfileSection{});
      // Adding a section can move the earlier ones in memory, so the pointer is taken afresh each
      // time. Add changes only the section's own list and leaves it valid.
      current = &sections_.back().second;
      continue;
    }
    // The first '=' splits the line, so "ODBCDataSource=DSN=x" keeps "DSN=x" as its value. Keys
    // ahead of the first section are dropped, and blanks around keys or values are kept.
    size_t eq = line.find('=');
    if (!current || eq == std::string_view::npos || eq == 0) continue;
    current->Add(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
  }
}

const ProfileSection* ProfileText::Section(std::string_view name) const {
  // When a section name occurs twice, the first is used and the two are not merged. The pointer is
  // valid only as long as this object.
  for (const auto& [n, section] : sections_)
    if (n == name) return &section;
  return nullptr;
}

namespace {

// "[Profile]" and "Profile" name the same section.
std::string_view SectionName(const char* section) {
  std::string_view name = section ? section : "";
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  return name;
}

}  // namespace

void ProfileText_GetString(const char* section, const char* key, const char* fallback, char* buffer, int size,
                           const char* text) {
  if (!buffer || size <= 0) return;
  // The whole text is parsed again at every call; to read many keys, keep one ProfileText.
  ProfileText parsed(text ? text : "");
  const ProfileSection* s = parsed.Section(SectionName(section));
  auto value = s && key ? s->Get(key) : std::nullopt;
  std::string out = value ? *value : std::string(fallback ? fallback : "");
  // A size of 10 keeps 8 characters. The test for 2 comes first because a negative size - 2 would
  // turn into a huge unsigned limit.
  if (size >= 2 && out.size() > static_cast<size_t>(size - 2)) out.resize(size - 2);
  VXUI_BufCopy(buffer, out.c_str(), size);
}

int ProfileText_GetInt(const char* section, const char* key, int fallback, const char* text) {
  ProfileText parsed(text ? text : "");
  const ProfileSection* s = parsed.Section(SectionName(section));
  return s && key ? s->Int(key, fallback) : fallback;
}
