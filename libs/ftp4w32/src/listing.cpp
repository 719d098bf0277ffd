// Pattern matching and listing-line parsing for FtpDir.
#include "listing.h"

namespace ftp4w {

// Holds the text work behind a listing: testing names against a wildcard pattern and cutting the
// name out of a listing line or a path. Nothing here keeps state, and the views returned point
// into the caller's text, which must outlive them.
bool has_wildcards(std::string_view pattern) { return pattern.find_first_of("*?") != std::string_view::npos; }

bool name_matches(std::string_view pattern, std::string_view name) {
  // Greedy match with one backtrack point: linear in practice, no recursion.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      // The last star takes in one more character and matching resumes behind it: for a*c and
      // abcc, the first c fails to end the name, so the star grows to cover "bc".
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

static std::string_view skip_fields(std::string_view line, int count) {
  size_t i = 0;
  for (int f = 0; f < count; ++f) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) return {};
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
  }
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  // The rest is returned whole, so a name keeps its inner spaces.
  return line.substr(i);
}

std::string name_of_listing_line(std::string_view line) {
  if (line.size() > 5 && line[2] == '-' && line[5] == '-') return std::string(skip_fields(line, 3));
  if (line.rfind("total ", 0) == 0) return {};
  std::string_view name = skip_fields(line, 8);
  // Only link lines lose the arrow and target; another file's name may contain an arrow.
  if (!line.empty() && line[0] == 'l') {
    size_t arrow = name.find(" -> ");
    if (arrow != std::string_view::npos) name = name.substr(0, arrow);
  }
  return std::string(name);
}

std::string_view base_name(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace ftp4w
