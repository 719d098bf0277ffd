// Common and combined log lines: client, ident, user, [date], "request",
// status, bytes, then whatever servers append (quoted referrer, browser and
// cookie; an unquoted referrer or virtual host; bracketed extras; a
// "browser | referrer" tail; a second line carrying browser and referrer).
// Fields are cut in place in the record's line buffer.
#include "format_clf.h"

#include <cstring>
#include <new>
#include <string>

#include "common_parsing_functions.h"

namespace {

bool IsEol(char c) { return c == '\r' || c == '\n' || c == '\0'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Letters, digits and punctuation.
bool IsGraphic(char c) { return c > ' ' && c < 127; }

// Index of the first blank at or after i, or of the line end.
int BlankOrEol(const char* b, int i) {
  while (!IsEol(b[i]) && b[i] != ' ') ++i;
  return i;
}

// Index of the first ch on this line at or after i; -1 when the line ends.
int FindOnLine(const char* b, int i, char ch) {
  for (; !IsEol(b[i]); ++i)
    if (b[i] == ch) return i;
  return -1;
}

int LineEnd(const char* b, int i) {
  while (!IsEol(b[i])) ++i;
  return i;
}

// Index of the first byte at or after i that is a CR, LF or zero, or one of
// the two extra bytes; 16 bytes a step while they lie inside [0, limit) (the
// record's counted buffer), then byte by byte as the plain loops do.
int NextStop(const char* b, int i, int limit, char extra1, char extra2) {
  if (i < limit) {
    i += static_cast<int>(textscan::FirstOf(b + i, static_cast<size_t>(limit - i), '\r', '\n', '\0', extra1, extra2));
    if (i < limit) return i;
  }
  while (!IsEol(b[i]) && b[i] != extra1 && b[i] != extra2) ++i;
  return i;
}

// LineEnd over long stretches.
int LineEndFast(const char* b, int i, int limit) { return NextStop(b, i, limit, '\0', '\0'); }

// Index of the first of the stops at or after i (i <= lineEnd), or lineEnd
// when the line holds none. Before lineEnd, the line's first CR, LF or zero,
// the line holds none of those, and a parser writes its terminators behind
// the place it scans from: only the stops need be looked for.
template <typename... C>
int FirstOnLine(const char* b, int i, int lineEnd, C... stops) {
  return i + static_cast<int>(textscan::FirstOf(b + i, static_cast<size_t>(lineEnd - i), stops...));
}

// Whether [from, to) of the line holds c. Reads whole 16-byte blocks, up to
// 15 bytes past `to`: the slack of the record's buffer lies behind the line.
bool HoldsByte(const char* b, int from, int to, char c) {
  for (int i = from; i < to; i += 16) {
    unsigned mask = textscan::StopMaskAt(b + i, c);
    if (to - i < 16) mask &= (1u << (to - i)) - 1;
    if (mask) return true;
  }
  return false;
}

// Start of the line after the break at lineEnd (CR and LF skipped), or
// lineEnd itself at the end of the buffer.
int NextLineStart(const char* b, int lineEnd) {
  if (b[lineEnd] == '\0') return lineEnd;
  int i = lineEnd + 1;
  while (b[i] == '\r' || b[i] == '\n') ++i;
  return i;
}

// Closing quote of a quoted field whose text starts at i; a backslash
// escapes the next character (servers write \" inside the field). An
// unclosed field runs to the line end, whose index is returned.
int ClosingQuote(const char* b, int i, int lineEnd) {
  for (;;) {
    i = FirstOnLine(b, i, lineEnd, '"', '\\');
    if (i == lineEnd || b[i] != '\\') return i;  // the quote or the line end
    i += i + 1 == lineEnd ? 1 : 2;
  }
}

// The blanks, quotes and rarer stops ('\\', '%', ']') of one line, as bits
// found by one pass of 16-byte compares over the whole line before the
// parser writes anything. A parser writes its terminators only behind the
// place it scans from, so the bits ahead stay true while it cuts the fields,
// and each search for the next field reads a word of bits, not the bytes
// again from a call of its own. A line longer than kWords * 64 bytes, or one
// whose buffer ends too soon for the pass, is searched byte by byte instead.
class LineMarks {
 public:
  LineMarks(const char* b, int limit) : b_(b) {
    for (int w = 0; w < kWords && (w + 1) * 64 <= limit; ++w) {
      uint64_t ctrl = 0, blank = 0, quote = 0, rare = 0;
      for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + w * 64 + k * 16));
        // Bytes 0..13 in one compare; the tabs and others among them are
        // weeded out below.
        const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(13)), v);
        ctrl |= uint64_t{static_cast<unsigned>(_mm_movemask_epi8(low))} << (16 * k);
        blank |= uint64_t{textscan::StopMask(v, ' ')} << (16 * k);
        quote |= uint64_t{textscan::StopMask(v, '"')} << (16 * k);
        rare |= uint64_t{textscan::StopMask(v, '\\', '%', ']')} << (16 * k);
      }
      for (; ctrl; ctrl &= ctrl - 1) {
        const int at = w * 64 + __builtin_ctzll(ctrl);
        if (!IsEol(b[at])) continue;
        const uint64_t keep = (uint64_t{1} << (at - w * 64)) - 1;
        blank_[w] = blank & keep;
        quote_[w] = quote & keep;
        rare_[w] = rare & keep;
        end_ = at;
        marked_ = true;
        return;
      }
      blank_[w] = blank;
      quote_[w] = quote;
      rare_[w] = rare;
    }
    end_ = LineEndFast(b, 0, limit);
  }

  // Index of the line's first CR, LF or zero.
  int end() const { return end_; }
  // The first blank at or after i (at most end()), or end().
  int Blank(int i) const { return marked_ ? Next<true, false, false>(i) : Scan(i, ' '); }
  int BlankOrQuote(int i) const { return marked_ ? Next<true, true, false>(i) : Scan(i, ' ', '"'); }
  int Quote(int i) const { return marked_ ? Next<false, true, false>(i) : Scan(i, '"'); }
  // The first ch (one of the rare stops) at or after i, or end().
  int Rare(int i, char ch) const {
    if (!marked_) return Scan(i, ch);
    for (i = Next<false, false, true>(i); i < end_ && b_[i] != ch; i = Next<false, false, true>(i + 1)) {
    }
    return i;
  }
  // Closing quote of a quoted field whose text starts at i, as ClosingQuote.
  int Closing(int i) const {
    if (!marked_) return ClosingQuote(b_, i, end_);
    for (;;) {
      i = Next<false, true, true>(i);
      if (i == end_ || b_[i] == '"') return i;
      if (b_[i] != '\\') ++i;  // a '%' or ']'
      else i += i + 1 == end_ ? 1 : 2;
    }
  }
  // Whether [from, to) holds no rare stop and so, where it is a URL that is
  // no longer than kMaxURLLength, needs no cleaning.
  bool PlainURL(int from, int to) const {
    return marked_ && to - from <= kMaxURLLength && Next<false, false, true>(from) >= to;
  }

 private:
  static constexpr int kWords = 16;

  template <typename... C>
  int Scan(int i, C... stops) const {
    return i < end_ ? FirstOnLine(b_, i, end_, stops...) : end_;
  }

  template <bool kBlank, bool kQuote, bool kRare>
  uint64_t Bits(int w) const {
    return (kBlank ? blank_[w] : 0) | (kQuote ? quote_[w] : 0) | (kRare ? rare_[w] : 0);
  }
  template <bool kBlank, bool kQuote, bool kRare>
  int Next(int i) const {
    if (i >= end_) return end_;
    int w = i >> 6;
    uint64_t bits = Bits<kBlank, kQuote, kRare>(w) & (~uint64_t{0} << (i & 63));
    const int last = end_ >> 6;
    while (!bits) {
      if (++w > last) return end_;
      bits = Bits<kBlank, kQuote, kRare>(w);
    }
    return w * 64 + __builtin_ctzll(bits);
  }

  const char* b_;
  int end_ = 0;
  bool marked_ = false;
  uint64_t blank_[kWords], quote_[kWords], rare_[kWords];
};

char* ServerFromIdent(char* ident) {
  if (!*ident || (ident[0] == '-' && !ident[1]) || strchr(ident, '/')) return RirEmpty();
  return ident;
}

char* DashOrText(char* text) {
  char* field = text;
  DashToEmpty(text, &field);
  return field;
}

// Length afterwards.
size_t CleanURL(char* url) {
  // Most URLs are short and hold no escape: one scan settles both steps.
  const size_t stop = textscan::FirstOfTerminated(url, kMaxURLLength + 1, '%');
  if (stop <= static_cast<size_t>(kMaxURLLength) && url[stop] == '\0') return stop;
  LimitURLLength(url);
  return UnescapeURLLength(url);
}

// Cuts a quoted field whose opening quote is at q; returns the index after
// the closing quote (or the line end). *closeAt: where the field ends.
int CutQuoted(char* b, int q, const LineMarks& marks, char** field, int* closeAt = nullptr) {
  int close = marks.Closing(q + 1);
  if (closeAt) *closeAt = close;
  bool atEol = IsEol(b[close]);
  b[close] = '\0';
  *field = b + q + 1;
  return atEol ? close : close + 1;
}

struct LineBounds {
  int end;   // index of the line's CR, LF or terminating zero
  int next;  // start of the following line
};

// "... | referrer" after the fields: a short bracketed text may come first.
void ParsePipeTail(char* b, int from, int lineEnd, RirRecord* record) {
  for (int t = from; t < lineEnd; ++t) {
    if (b[t] == '[') {
      int close = -1;
      for (int k = t + 1; k < lineEnd; ++k)
        if (b[k] == ']') { close = k; break; }
      if (close < 0 || close - t >= 18) return;
      t = close;
      continue;
    }
    if (b[t] == ']') return;
    if (b[t] != '|') continue;
    int s = from;
    while (s < t && b[s] == ' ') ++s;
    int r = t + 1;
    while (r < lineEnd && b[r] == ' ') ++r;
    int re = r;
    while (re < lineEnd && b[re] != '|') ++re;
    b[re] = '\0';
    EndFieldAt(b, t);
    record->lpszUserAgent = b + s;
    record->lpszReferrer = b + r;
    LimitURLLength(record->lpszReferrer);
    return;
  }
}

// "/path w2 w3 browser words referrer" on the line after the record.
bool ParseSecondLine(char* b, int start, int lineEnd, RirRecord* record) {
  if (b[start] != '/') return false;
  int blanks = 0, fourth = -1, lastBlank = -1;
  for (int k = start; k < lineEnd; ++k) {
    if (b[k] != ' ') continue;
    lastBlank = k;
    if (++blanks == 3) fourth = SkipBlankRun(b, k) + 1;
  }
  if (blanks < 3) return false;
  record->lpszReferrer = b + lastBlank + 1;
  b[lineEnd] = '\0';
  LimitURLLength(record->lpszReferrer);
  if (fourth < lastBlank) {
    EndFieldAt(b, lastBlank);
    record->lpszUserAgent = b + fourth;
  } else {
    b[lastBlank] = '\0';
    record->lpszUserAgent = RirEmpty();
  }
  return true;
}

// Bytes used: up to the start of the next line, never past the line itself.
DWORD BytesUsed(const RirRecord* record, int next) {
  DWORD lineLength = record->dwBufferSize > RIR_LINE_SLACK - 1 ? record->dwBufferSize - (RIR_LINE_SLACK - 1) : 0;
  return static_cast<DWORD>(next) < lineLength ? static_cast<DWORD>(next) : lineLength;
}

}  // namespace

DWORD ParseCommonLine(RirRecord* record, int* badLine, LogDates& dates) {
  int dummy = 0;
  if (!badLine) badLine = &dummy;
  *badLine = 0;
  auto bad = [&]() -> DWORD {
    *badLine = 1;
    return 0;
  };
  if (!record || !record->lpBuffer) return bad();
  char* b = record->lpBuffer;
  const int limit = static_cast<int>(record->dwBufferSize);

  // Where the line ends and its stops, read before any terminator is
  // written into it.
  const LineMarks marks(b, limit);
  LineBounds line;
  line.end = marks.end();
  line.next = NextLineStart(b, line.end);

  // 1-3: client, ident (a virtual host on some servers), user.
  int e = marks.Blank(0);
  if (IsEol(b[e])) return bad();
  record->lpszClientHost = b;
  int blank[3], blanks = 0;
  for (int k = e; blanks < 3 && k < line.end; k = marks.Blank(k + 1)) blank[blanks++] = k;
  int dateOpen;
  size_t clientLength = kClientUnmeasured;
  if (blanks == 3 && b[blank[2] + 1] == '[') {
    for (int k : blank) b[k] = '\0';
    clientLength = static_cast<size_t>(blank[0]);
    record->lpszServer = ServerFromIdent(b + blank[0] + 1);
    char* user = b + blank[1] + 1;
    record->lpszUserName = *user ? DashOrText(user) : RirEmpty();
    dateOpen = blank[2] + 1;
  } else {
    EndFieldAt(b, e);
    int s = SkipBlankRun(b, e) + 1;
    e = BlankOrEol(b, s);
    if (IsEol(b[e])) return bad();
    EndFieldAt(b, e);
    record->lpszServer = ServerFromIdent(b + s);
    s = SkipBlankRun(b, e) + 1;
    if (b[s] != '[') {
      // A user name may hold blanks: it runs to the blank before the '['.
      int k = s;
      for (; !(b[k] == '[' && b[k - 1] == ' ' && k > s); ++k)
        if (IsEol(b[k])) return bad();
      EndFieldAt(b, k - 1);
      record->lpszUserName = DashOrText(b + s);
      s = k;
    }
    dateOpen = s;
  }

  // 4: [date], then perhaps an unquoted virtual host.
  int close = marks.Rare(dateOpen + 1, ']');
  if (close == line.end) return bad();
  EndFieldAt(b, close);
  record->lpszDateTime = b + dateOpen + 1;
  int i = SkipBlankRun(b, close) + 1;
  if (b[i] != '"') {
    e = BlankOrEol(b, i);
    if (IsEol(b[e]) || e == i) return bad();
    EndFieldAt(b, e);
    record->lpszServer = DashOrText(b + i);
    i = SkipBlankRun(b, e) + 1;
  }

  // 5-7: "method URL protocol"
  if (b[i] != '"') return bad();
  int s = i + 1;
  e = marks.Blank(s);
  if (IsEol(b[e])) return bad();
  EndFieldAt(b, e);
  record->lpszMethod = b + s;
  s = SkipBlankRun(b, e) + 1;
  int k = marks.BlankOrQuote(s);
  if (IsEol(b[k])) return bad();
  if (b[k] == ' ' && k > s && b[k - 1] == ',') {
    if (!ParseCommaRequestTail(record, k - 1, s, dates)) return bad();
    return BytesUsed(record, line.next);
  }
  // The ':' (no letter) settles most URLs without the CRT's caseless compare.
  const bool absolute = b[s + 4] == ':' && _strnicmp(b + s, "http://", 7) == 0;
  const bool hasProtocol = b[k] == ' ';
  // The line's own bytes without a '?': the dynamic-page rewrite has nothing
  // to do. Read before the cut, whose byte stores a wide load would wait for.
  const bool plainURL = marks.PlainURL(s, k);
  const bool urlWithoutQuery = plainURL && !HoldsByte(b, s, k, '?');
  EndFieldAt(b, k);
  record->lpszURL = b + s;
  size_t urlLen = plainURL ? static_cast<size_t>(k - s) : CleanURL(record->lpszURL);
  if (urlLen && record->lpszURL[urlLen - 1] == '?') record->lpszURL[urlLen - 1] = '\0';
  if (hasProtocol) {
    s = SkipBlankRun(b, k) + 1;
    for (k = marks.Quote(s);; k = marks.Quote(k + 1)) {
      if (IsEol(b[k])) return bad();
      if (!IsGraphic(b[k + 1])) break;
      s = k + 1;  // a quote inside the request: the protocol starts after it
    }
    EndFieldAt(b, k);
    record->lpszProtocol = b + s;
  }

  // 8-9: status and bytes.
  s = SkipBlankRun(b, k) + 1;
  e = marks.Blank(s);
  if (IsEol(b[e])) return bad();
  EndFieldAt(b, e);
  record->lpszStatus = b + s;
  s = e + 1;
  while (!IsEol(b[s]) && !IsDigit(b[s]) && b[s] != '-') ++s;
  if (IsEol(b[s])) return bad();
  e = marks.Blank(s);
  record->lpszBytesSent = b + s;

  // 10-12: whatever the server appended.
  int fieldsEnd = e;
  enum class Next { Done, Referrer, Browser };
  Next next = Next::Done;
  if (!IsEol(b[e])) {
    EndFieldAt(b, e);
    i = SkipBlankRun(b, e) + 1;
    fieldsEnd = i;
    if (b[i] == '[') {
      // Up to two bracketed extras; an unclosed one spoils the line.
      for (int pair = 0; pair < 2 && b[i] == '['; ++pair) {
        int c = FindOnLine(b, i + 1, ']');
        if (c < 0) return bad();
        i = c + 1;
        while (b[i] == ' ') ++i;
      }
      fieldsEnd = i;
    } else if (b[i] == '"') {
      next = Next::Referrer;
    } else if (!IsEol(b[i])) {
      int we = BlankOrEol(b, i);
      char* word = b + i;
      const bool dash = word[0] == '-' && we == i + 1;
      bool hasColon = false;
      for (int c = i; c < we; ++c) hasColon |= b[c] == ':';
      bool dashReferrer = false;
      if (dash) {
        // "-" then exactly one quoted field that ends the line.
        int quotes = 0, lastQuote = -1;
        for (int c = we; c < line.end; ++c)
          if (b[c] == '"') { ++quotes; lastQuote = c; }
        dashReferrer = quotes == 2 && lastQuote + 1 == line.end;
      }
      enum class Word { Ignored, Referrer, DashReferrer, Server } kind;
      if (absolute || word[0] == '(') kind = Word::Ignored;
      else if (hasColon && !dash) kind = Word::Referrer;
      else if (dashReferrer) kind = Word::DashReferrer;
      else if (FindOnLine(b, i, '|') >= 0) kind = Word::Ignored;  // the start of a "browser | referrer" tail
      else kind = Word::Server;
      if (kind == Word::Ignored) {
        fieldsEnd = i;
      } else {
        const bool eol = IsEol(b[we]);
        if (eol) b[we] = '\0';
        else EndFieldAt(b, we);
        if (kind == Word::Referrer) {
          record->lpszReferrer = word;
          CleanURL(word);
        } else if (kind == Word::DashReferrer) {
          record->lpszReferrer = RirEmpty();
        } else {
          record->lpszServer = DashOrText(word);
        }
        fieldsEnd = eol ? we : SkipBlankRun(b, we) + 1;
        if (!eol && b[fieldsEnd] == '"') next = kind == Word::Server ? Next::Referrer : Next::Browser;
      }
    }
  } else {
    b[e] = '\0';
  }

  if (next == Next::Referrer) {
    int close;
    int after = CutQuoted(b, fieldsEnd, marks, &record->lpszReferrer, &close);
    if (!marks.PlainURL(fieldsEnd + 1, close)) CleanURL(record->lpszReferrer);
    fieldsEnd = after;
    if (after < line.end) {
      fieldsEnd = SkipBlankRun(b, after - 1) + 1;
      if (b[fieldsEnd] == '"') next = Next::Browser;
    }
  }
  if (next == Next::Browser) {
    int after = CutQuoted(b, fieldsEnd, marks, &record->lpszUserAgent);
    fieldsEnd = after;
    if (after < line.end) {
      int q = SkipBlankRun(b, after - 1) + 1;
      if (b[q] == '"') fieldsEnd = CutQuoted(b, q, marks, &record->lpszCookie);
    }
  }

  // A second line carrying browser and referrer, or a "| referrer" tail.
  int used = line.next;
  if (line.next > line.end) {
    int end2 = LineEnd(b, line.next);
    int next2 = NextLineStart(b, end2);
    if (ParseSecondLine(b, line.next, end2, record)) used = next2;
  }
  if (fieldsEnd < line.end) ParsePipeTail(b, fieldsEnd, line.end, record);
  b[line.end] = '\0';

  if (!RirRecord_CommonEnd(record, 2, dates, clientLength, urlWithoutQuery)) return bad();
  return BytesUsed(record, used);
}

int ParseCommaRequestTail(RirRecord* record, int comma, int urlStart, LogDates& dates) {
  char* b = record->lpBuffer;
  EndFieldAt(b, comma);
  record->lpszURL = b + urlStart;
  CleanURL(record->lpszURL);

  // browser | referrer ,
  int browser = SkipBlankRun(b, comma) + 1;
  int pipe = FindOnLine(b, browser, '|');
  if (pipe < 0) return 0;
  int referrer = SkipBlankRun(b, pipe) + 1;
  int refEnd = FindOnLine(b, referrer, ',');
  if (refEnd < 0) return 0;
  EndFieldAt(b, pipe);
  EndFieldAt(b, refEnd);
  record->lpszUserAgent = b + browser;
  record->lpszReferrer = b + referrer;
  CleanURL(record->lpszReferrer);

  // [?query] protocol"
  int s = SkipBlankRun(b, refEnd) + 1;
  int quote = FindOnLine(b, s, '"');
  if (quote < 0) return 0;
  int query = -1, protocol = s;
  if (b[s] == '?') {
    query = s;
    int lastBlank = -1;
    for (int k = s; k < quote; ++k)
      if (b[k] == ' ') lastBlank = k;
    if (lastBlank > s) {
      b[lastBlank] = '\0';
      protocol = lastBlank + 1;
    } else {
      protocol = quote;  // the query runs to the quote: no protocol
    }
  }
  EndFieldAt(b, quote);
  record->lpszProtocol = b + protocol;

  // status bytes
  s = SkipBlankRun(b, quote) + 1;
  int e = BlankOrEol(b, s);
  if (IsEol(b[e])) return 0;
  EndFieldAt(b, e);
  record->lpszStatus = b + s;
  s = SkipBlankRun(b, e) + 1;
  e = LineEnd(b, s);
  EndFieldAt(b, e);
  record->lpszBytesSent = b + s;

  if (query >= 0) {
    // URL and query joined; browser and referrer move behind them. The
    // joined texts are never longer than the span they came from.
    UnescapeURL(b + query);
    try {
      std::string agent = record->lpszUserAgent, ref = record->lpszReferrer;
      char* url = record->lpszURL;
      size_t urlLen = strlen(url), queryLen = strlen(b + query);
      char* p = url + urlLen;
      memmove(p, b + query, queryLen + 1);
      p += queryLen + 1;
      memcpy(p, agent.c_str(), agent.size() + 1);
      record->lpszUserAgent = p;
      p += agent.size() + 1;
      memcpy(p, ref.c_str(), ref.size() + 1);
      record->lpszReferrer = p;
      LimitURLLength(url);
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  return RirRecord_CommonEnd(record, 2, dates);
}
