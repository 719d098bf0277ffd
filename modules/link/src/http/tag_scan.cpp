// The tag scanner the workers parse pages with. Pages are hostile: every
// search is bounded by the page's end, NUL bytes count as blanks, and no
// copy of the page is made (a page of 10,000 links is one pass per row).
#include <cstring>
#include <vector>

#include "spider_http.h"

namespace vxlink {

const LinkTagRow kLinkTagTable[kTagRowCount] = {
    {"<!--", "-->", nullptr, 3, 0},
    {"<COMMENT", "</COMMENT", nullptr, 3, 0},
    {"<APPLET ", "</APPLET", nullptr, 4, 0},
    {"<SCRIPT ", "</SCRIPT", nullptr, 4, 0},
    {" HREF", "</A", nullptr, 0, 0},
    {"IMG ", " SRC", ">", 1, 1},
    {"FRAME ", " SRC", ">", 2, 1},
    {"BODY ", " BACKGROUND", ">", 5, 1},
    {"AREA ", " HREF", ">", 6, 1},
    {"FORM ", " ACTION", ">", 7, 1},
    {"INPUT ", " SRC", ">", 8, 1},
    {"META ", " URL", ">", 9, 1},
    {"TABLE ", " BACKGROUND", ">", 10, 1},
    {"EMBED ", " SRC", ">", 11, 1},
};

namespace {

inline unsigned char Fold(unsigned char c) {
  if (c == 0) return ' ';
  return c >= 'a' && c <= 'z' ? c - 32 : c;
}

// First occurrence of the upper-case needle in [p, end), or null.
const char* Find(const char* p, const char* end, const char* needle) {
  size_t n = strlen(needle);
  if (n == 0 || p >= end || static_cast<size_t>(end - p) < n) return nullptr;
  const unsigned char first = static_cast<unsigned char>(needle[0]);
  for (const char* last = end - n; p <= last; ++p) {
    if (Fold(static_cast<unsigned char>(*p)) != first) continue;
    size_t i = 1;
    while (i < n && Fold(static_cast<unsigned char>(p[i])) == static_cast<unsigned char>(needle[i])) ++i;
    if (i == n) return p;
  }
  return nullptr;
}

// Looking back from at (not before floor): is a "<" met before any ">"?
bool OpensTagBefore(const char* floor, const char* at) {
  for (const char* p = at; p > floor;) {
    --p;
    if (*p == '<') return true;
    if (*p == '>') return false;
  }
  return false;
}

// Looking forward from at: is a ">" met before any "<" and before end?
bool ClosesTagAfter(const char* at, const char* end) {
  for (const char* p = at + 1; p < end; ++p) {
    if (*p == '>') return true;
    if (*p == '<') return false;
  }
  return false;
}

bool HasLess(const char* from, const char* to) { return from < to && memchr(from, '<', to - from) != nullptr; }

// Is `word` followed by "=" (blanks between) somewhere in [from, to)?
bool HasAttribute(const char* from, const char* to, const char* word) {
  size_t n = strlen(word);
  for (const char* p = Find(from, to, word); p; p = Find(p + 1, to, word)) {
    const char* q = p + n;
    while (q < to && (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n' || *q == 0)) ++q;
    if (q < to && *q == '=') return true;
  }
  return false;
}

bool Stopped(const LinkAnalysisDataStruct* data) { return data && (data->flags & LINK_STOP_REQUESTED); }

}  // namespace

const char* LinkScan_TagScan(int nested, const char* start, const char* end, const char* start_text,
                             const char* second_text, const char* terminator, const char** second_pos,
                             const char** terminator_pos, int* length, int* found, int mode) {
  if (found) *found = 0;
  if (second_pos) *second_pos = nullptr;
  if (terminator_pos) *terminator_pos = nullptr;
  if (length) *length = 0;
  if (!start || !end || start >= end || !start_text) return nullptr;
  const char* at = Find(start, end, start_text);
  if (!at) return nullptr;
  const char* after = at + strlen(start_text);
  // Text outside tags is skipped; a start text may open the tag itself.
  if (!nested && !OpensTagBefore(start, at + 1)) return after;
  // The second text may share the start text's last blank ("IMG " and
  // " SRC" in "<img src=").
  const char* second = second_text ? Find(at + 1, end, second_text) : after;
  if (!second) return after;
  if (!nested && second_text && !ClosesTagAfter(second, end)) return after;
  if (second_pos) *second_pos = second;
  if (mode == 0 || !HasLess(after, second)) {
    if (found) *found = 1;
    const char* term = second;
    if (terminator) {
      const char* t = Find(second, end, terminator);
      if (t) term = t;
    }
    if (terminator_pos) *terminator_pos = term;
    if (length) *length = static_cast<int>(term - second);
  }
  return after;
}

int LinkScan_InRegion(const char* position, int count, const LinkRegion* regions) {
  for (int i = 0; i < count; ++i)
    if (position >= regions[i].from && position < regions[i].to) return 1;
  return 0;
}

int LinkScan_FindLinks(LinkAnalysisDataStruct* data, LinkWorkerBlock* block, const char* page, int length,
                       LinkFoundFn found_fn, void* context) {
  if (!page || length <= 0) return 1;
  const char* end = page + length;
  std::vector<LinkRegion> regions;
  int led = kLedWaiting;
  for (const LinkTagRow& row : kLinkTagTable) {
    const bool skip_row = row.kind == 3 || row.kind == 4;
    const char* pos = page;
    const char* second_seen = nullptr;  // a known place of the second text
    for (;;) {
      if (Stopped(data)) return 0;
      const char* second = nullptr;
      const char* term = nullptr;
      int span = 0, found = 0;
      const char* next = LinkScan_TagScan(0, pos, end, row.start, row.second, row.terminator, &second, &term, &span,
                                          &found, row.mode);
      if (!next) break;
      if (block) {
        led = led >= kLedDisconnected ? kLedWaiting : led + 1;
        LinkWorker_SetLed(block, led);
      }
      pos = next;
      if (!found) {
        // The second text appears nowhere past here: the row is done.
        if (!second_seen || second_seen < next) second_seen = Find(next, end, row.second);
        if (!second_seen) break;
        continue;
      }
      if (second >= end) break;
      if (skip_row) {
        if (!LinkScan_InRegion(next, static_cast<int>(regions.size()), regions.data()))
          regions.push_back({next, second});
        continue;
      }
      if (LinkScan_InRegion(next, static_cast<int>(regions.size()), regions.data())) continue;
      const char* attribute = row.mode == 1 ? second : next;
      uint32_t tag_flags = 0;
      if (row.kind == kTagKindImage || row.kind == kTagKindBody || row.kind == kTagKindInput ||
          row.kind == kTagKindTable) {
        // The whole tag: from its "<" to its ">".
        const char* open = next - strlen(row.start);
        while (open > page && *open != '<') --open;
        const char* close = term && term > second ? term : end;
        if (!HasAttribute(open, close, "ALT")) tag_flags |= kTagNoAlt;
        if (!HasAttribute(open, close, "WIDTH")) tag_flags |= kTagNoWidth;
        if (!HasAttribute(open, close, "HEIGHT")) tag_flags |= kTagNoHeight;
      }
      if (!found_fn(context, attribute, static_cast<int>(end - attribute), tag_flags, row.kind)) return 0;
    }
  }
  if (block) LinkWorker_SetLed(block, kLedWaiting);
  return 1;
}

}  // namespace vxlink
