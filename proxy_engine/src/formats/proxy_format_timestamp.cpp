// Format 7, the native log of caching proxies: a leading time of seconds
// and milliseconds, then blank-separated fields:
//   time elapsed client word/status bytes method URL ident hierarchy type
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "brokkan_reader.h"
#include "common_parsing_functions.h"
#include "format_misc.h"
#include "proxy_formats.h"
#include "text_scan.h"

namespace {

// The blanks of the 64 bytes at an aligned block, as bits; its '%' bytes
// are or'ed into *percents.
uint64_t Blanks64(const char* block, __m128i* percents) {
  uint64_t blanks = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(block + 16 * k));
    blanks |= uint64_t{textscan::StopMask(v, ' ')} << (16 * k);
    *percents = _mm_or_si128(*percents, _mm_cmpeq_epi8(v, _mm_set1_epi8('%')));
  }
  return blanks;
}

// The places in the text [from, end) where a run of blanks starts or ends,
// in order, at most `wanted` of them, into at; how many there are. With
// `from` on a field, they are the blank that ends it, the start of the next
// field, the blank that ends that one, and so on; a run of blanks that
// reaches the text's end ends there, and the end is given when it lies
// among the bytes looked at. The bits of 128 bytes are taken at a time: the
// runs vary in length from line to line, so a byte loop's exit, or a step
// from block to block at each field, would be mispredicted. The loads are
// of aligned blocks, the ones the line's copy was stored by, and reach at
// most 127 bytes past the text's end, inside the record's buffer (its zero
// slack). *percent tells whether any '%' lies among the bytes loaded, which
// hold every byte from `from` to the last place given: a field without
// one needs no look of its own.
int BlankEdges(char* from, const char* end, char** at, int wanted, bool* percent) {
  static_assert(RIR_LINE_SLACK >= 128, "a window's loads stay inside the record's buffer");
  char* window = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(from) & ~uintptr_t{15});
  uint64_t ahead = ~uint64_t{0} << (from - window);  // bytes before `from` count as no blanks
  uint64_t blankBefore = 0;                           // the byte before the window, as bit 0
  int n = 0;
  __m128i percents = _mm_setzero_si128();
  for (;;) {
    uint64_t lo = Blanks64(window, &percents) & ahead;
    uint64_t hi = Blanks64(window + 64, &percents);
    const size_t left = static_cast<size_t>(end - window);
    if (left < 64) {
      lo &= (uint64_t{1} << left) - 1;
      hi = 0;
    } else if (left < 128) {
      hi &= (uint64_t{1} << (left - 64)) - 1;
    }
    for (uint64_t edges = lo ^ (lo << 1 | blankBefore); edges && n < wanted; edges &= edges - 1)
      at[n++] = window + __builtin_ctzll(edges);
    for (uint64_t edges = hi ^ (hi << 1 | lo >> 63); edges && n < wanted; edges &= edges - 1)
      at[n++] = window + 64 + __builtin_ctzll(edges);
    if (n == wanted || left <= 128) {
      *percent = _mm_movemask_epi8(percents) != 0;
      return n;
    }
    blankBefore = hi >> 63;
    ahead = ~uint64_t{0};
    window += 128;
  }
}

// strtol's answer for the line's start, without its locale look-ups on the
// digits every line of this layout starts with.
long LeadingSeconds(const char* text) {
  if (*text < '0' || *text > '9') return strtol(text, nullptr, 10);
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > LONG_MAX) return LONG_MAX;
  }
  return static_cast<long>(value);
}

// The same for a text known to start with `digits` digits, 9 to 16 (the
// leading seconds): the last eight and the ones before them joined from two
// word loads.
long DigitsBefore(const char* text, size_t digits) {
  uint64_t head, tail;
  memcpy(&head, text, sizeof head);
  memcpy(&tail, text + digits - 8, sizeof tail);
  const uint64_t value = ProxDigitsWord(head << (64 - 8 * (digits - 8))) * 100000000 + ProxDigitsWord(tail);
  return value > LONG_MAX ? LONG_MAX : static_cast<long>(value);
}

}  // namespace

DWORD ProxParseTimestampLine(const ProxParseArgs& a) {
  RirRecord* rec = a.record;
  char* b = rec->lpBuffer;
  size_t end = 0;
  const size_t used = ProxEndLine(b, RecordLineLength(rec), a.marks, &end);
  *a.passOver = TRUE;

  // The seconds are taken as the log writes them, without a zone.
  const size_t point = a.marks ? a.marks->point : ProxLineMarks::kUnknown;
  const long seconds = point != ProxLineMarks::kUnknown ? DigitsBefore(b, point) : LeadingSeconds(b);
  if (seconds == 0) return 0;
  rec->tHitTime = static_cast<time_t>(seconds);

  // The point nearly always ends the leading digits.
  char* fraction = b;
  if (point != ProxLineMarks::kUnknown) {
    fraction += point;
  } else {
    while (*fraction >= '0' && *fraction <= '9') ++fraction;
    if (*fraction != '.') fraction = strchr(b, '.');
    if (!fraction) return 0;
  }
  // The seven fields after the fraction, each ended at its first blank:
  // edges 0, 2, ... 12 are those blanks, 1, 3, ... 13 the next fields'
  // starts (after the blanks that pad them).
  constexpr int kEdges = 14;
  char* edge[kEdges];
  bool percent;
  if (BlankEdges(fraction + 1, b + end, edge, kEdges, &percent) < kEdges || ProxIsLineEnd(*edge[13])) return 0;
  char* client = edge[3];
  char* result = edge[5];
  char* bytes = edge[7];
  char* method = edge[9];
  char* url = edge[11];
  // The cache word's '/' and any '%' of the URL are looked for before the
  // fields are ended: a load over bytes stored just before waits until the
  // stores are written out. One block compare for the '/': the word's length
  // varies too much from line to line for a byte loop's exit to be predicted.
  const size_t wordLength = static_cast<size_t>(edge[6] - result);
  const size_t urlLength = static_cast<size_t>(edge[12] - url);
  char* slash = result + textscan::FirstOfTerminated(result, wordLength, '/');
  if (slash == edge[6]) return 0;
  const bool escaped = percent && textscan::FirstOfTerminated(url, urlLength, '%') < urlLength;
  for (int i = 0; i < kEdges; i += 2) *edge[i] = '\0';
  *slash = '\0';
  if (escaped) UnescapeURL(url);
  rec->lpszClientHost = client;
  rec->lpszCacheWord = result;
  rec->lpszStatus = slash + 1;
  rec->lpszBytesSent = bytes;
  rec->lpszMethod = method;
  rec->lpszURL = url;

  if (!ParseHttpMethod(rec, rec->lpszMethod)) return 0;
  RirRecord_FillDefaults(rec, static_cast<size_t>(edge[4] - client));
  rec->lpszReferrer = nullptr;
  rec->lpszCookie = nullptr;
  ProxFinishRecord(rec, static_cast<size_t>(slash - result));
  *a.passOver = FALSE;
  return static_cast<DWORD>(used);
}
