// Key look-up in a profile file held in memory. A section starts at a line
// "[name]"; a key is found only as "key=" at the start of a line of its own
// section, so a key that is part of another key or of a value is never
// taken for it. A line counts only when it ends in a line feed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ProfileSection {
 public:
  // The value after "key=" up to the line end; the first such line wins.
  std::optional<std::string> Get(std::string_view key) const;
  // The value cut to limit characters; fallback when the key is missing.
  std::string Text(std::string_view key, size_t limit, std::string_view fallback = {}) const;
  // The value read as a decimal number; fallback when the key is missing.
  int Int(std::string_view key, int fallback = 0) const;

  void Add(std::string key, std::string value);

 private:
  std::vector<std::pair<std::string, std::string>> keys_;
};

class ProfileText {
 public:
  explicit ProfileText(std::string_view text);
  // The first section of that name (letter case counts), or null.
  const ProfileSection* Section(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, ProfileSection>> sections_;
};

// Look-ups by section and key in a whole text: the value cut to size - 2
// characters, or the default when the section, key or line end is missing.
void ProfileText_GetString(const char* section, const char* key, const char* fallback, char* buffer, int size,
                           const char* text);
int ProfileText_GetInt(const char* section, const char* key, int fallback, const char* text);
