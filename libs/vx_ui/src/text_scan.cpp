// Scanning bounded text: finding words without regard to ASCII case (servers
// write "Content-Length:" and pages write "<title>" in any case) and stepping
// over blanks. Nothing at or past the end is ever read.
#include <cstring>

#include "vx_ui.h"
#include "vx_win_barrier.h"

namespace {

// Searches and steps through a range of characters, where a null end means the text runs to its
// terminating zero. The exported functions check their arguments, settle the end through EndOf and
// return pointers into the caller's own text, so nothing is copied or has to be freed.
inline unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* EndOf(const char* text, const char* end) { return end ? end : text + strlen(text); }

const char* Find(const char* text, const char* end, const char* what) {
  size_t n = strlen(what);
  // An empty word matches at the very start. A word longer than the range is turned away here, so
  // the loop begins with at least n characters to look at.
  if (!n || static_cast<size_t>(end - text) < n) return n ? nullptr : text;
  unsigned char first = Lower(static_cast<unsigned char>(what[0]));
  for (const char* p = text; p + n <= end; ++p) {
    if (Lower(static_cast<unsigned char>(*p)) != first) continue;
    size_t i = 1;
    while (i < n && Lower(static_cast<unsigned char>(p[i])) == Lower(static_cast<unsigned char>(what[i]))) ++i;
    if (i == n) return p;
  }
  return nullptr;
}

}  // namespace

extern "C" {

char* WINAPI VXUI_FindString(const char* text, const char* end, const char* what) try {
  if (!text || !what || (end && end < text)) return nullptr;
  return const_cast<char*>(Find(text, EndOf(text, end), what));
} VXW_BARRIER(nullptr)

char* WINAPI VXUI_FindEnclosedString(const char* text, const char* end, const char* open, const char* close,
                                     char** after) try {
  if (after) *after = nullptr;
  if (!text || !open || !close || (end && end < text)) return nullptr;
  end = EndOf(text, end);
  const char* start = Find(text, end, open);
  if (!start) return nullptr;
  // The search goes on after the opening word, so equal opening and closing words still need two
  // occurrences.
  const char* closing = Find(start + strlen(open), end, close);
  if (!closing) return nullptr;
  if (after) *after = const_cast<char*>(closing + strlen(close));
  // The result points at the opening word, not behind it: for "f(x)+1" with "(" and ")" it is
  // "(x)+1", and after is "+1".
  return const_cast<char*>(start);
} VXW_BARRIER(nullptr)

char* WINAPI VXUI_EatWhitespace(const char* text, const char* end) try {
  if (!text) return nullptr;
  end = EndOf(text, end);
  while (text < end && IsBlank(*text)) ++text;
  return const_cast<char*>(text);
} VXW_BARRIER(nullptr)

char* WINAPI VXUI_EatNonWhitespace(const char* text, const char* end) try {
  // Unlike the blank skipper, whose loop ends at a zero by itself, this one has to test for a zero
  // as well as for the end.
  if (!text) return nullptr;
  end = EndOf(text, end);
  while (text < end && *text && !IsBlank(*text)) ++text;
  return const_cast<char*>(text);
} VXW_BARRIER(nullptr)

}  // extern "C"
