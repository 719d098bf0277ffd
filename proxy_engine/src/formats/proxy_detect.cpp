// Telling a proxy log line's format from the line itself, the first rule
// that holds deciding.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "brokkan_reader.h"
#include "export_barrier.h"
#include "log_file.h"
#include "proxy_formats.h"
#include "text_scan.h"
#include "w3c_directives.h"

namespace {

// 9 or 10 digits, a point and exactly 3 digits among the first 15
// characters: the native log's leading time. The point's offset, or 0 when
// the text does not start so. The text holds at least 16 bytes, read as one
// block: the exits of loops over the digits cost more than the compare.
size_t LeadingSecondsAndMillis(const char* text) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  // Bytes from 0x80 up are negative, so below '0' too.
  const __m128i other = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8('0')), _mm_cmpgt_epi8(v, _mm_set1_epi8('9')));
  const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(other)) | 0x8000u;  // the 16th is not looked at
  const unsigned before = static_cast<unsigned>(__builtin_ctz(stops));
  if ((before != 9 && before != 10) || text[before] != '.') return 0;
  return __builtin_ctz(stops >> (before + 1)) == 3 ? before : 0;
}

bool WeekdayDateAt(const char* p, size_t left) {
  static const char* const kDays[] = {"[Mon,", "[Tue,", "[Wed,", "[Thu,", "[Fri,", "[Sat,", "[Sun,"};
  // Only an opening bracket followed by a weekday and its comma can start one.
  if (left < 5 || p[0] != '[' || p[4] != ',') return false;
  for (const char* d : kDays)
    if (memcmp(p, d, 5) == 0) return true;
  return false;
}

// The directive rule: true for a line with a W3C directive at a line
// start. On the way it notes the end of the line's text when no '#' comes
// before it. Each directive starts with '#', which few data lines hold: one
// quick look (none when the caller's read found the first stop) spares
// three scans of every line.
bool DirectiveLine(const char* text, size_t length, ProxLineMarks* found, size_t firstStop) {
  const size_t stop =
      firstStop < length ? firstStop : textscan::FirstOf(text, length, '#', '\0', '\r', '\n');
  bool hash = stop < length && text[stop] == '#';
  if (!hash) {
    if (found) found->end = stop;
    hash = stop < length && textscan::FirstOf(text + stop, length - stop, '#') < length - stop;
  }
  if (hash)
    for (const char* d : {"#Version: ", "#Date: ", "#Fields: "})
      if (FindDirectiveAtLineStart(text, length, d)) return true;
  return false;
}

// Which bytes the comma and bracket rules stop at besides the commas: a
// '#' too when it stops the look (the directive rule comes first); none of
// the line-end bytes over a text known to hold none.
enum class RuleStops { kWithHash, kWithoutHash, kTextOnly };

template <RuleStops kStops>
unsigned RuleStopMask(__m128i v) {
  if constexpr (kStops == RuleStops::kTextOnly) return textscan::StopMask(v, '"', '[', ']');
  else if constexpr (kStops == RuleStops::kWithHash) return textscan::StopMask(v, '"', '[', ']', '\r', '\n', '\0', '#');
  else return textscan::StopMask(v, '"', '[', ']', '\r', '\n', '\0');
}

template <RuleStops kStops>
bool IsRuleStop(char c) {
  if (c == '"' || c == '[' || c == ']') return true;
  if constexpr (kStops == RuleStops::kTextOnly) return false;
  return c == '\r' || c == '\n' || c == '\0' || (kStops == RuleStops::kWithHash && c == '#');
}

// The comma and bracket rules: the bytes they look at, a block of 16 at a
// time, in line order, until one decides or the line's text ends.
class LineRules {
 public:
  enum Stop { kRanOut, kLineEnd, kDecided, kHash };
  static constexpr size_t kNone = ~size_t{0};

  LineRules(const char* text, size_t length, ProxLineMarks* found)
      : text_(text), length_(length), found_(found), at_(found ? found->comma : unkept_) {}

  // Over the first `length` bytes (all of them by default). `stop` is the
  // offset where the look stopped (not for kRanOut).
  template <RuleStops kStops>
  Stop Run(size_t length = kNone) {
    if (length > length_) length = length_;
    for (size_t base = 0; base < length; base += 16) {
      unsigned commaMask = 0, mask = 0;
      if (base + 16 <= length) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_ + base));
        commaMask = textscan::StopMask(v, ',');
        mask = RuleStopMask<kStops>(v);
        // A block with commas only (most blocks of a comma line) takes them
        // without looking at each byte again.
        if (!mask) {
          for (; commaMask; commaMask &= commaMask - 1)
            if (Comma(base + static_cast<size_t>(__builtin_ctz(commaMask)))) return kDecided;
          continue;
        }
        mask |= commaMask;
      } else {
        for (size_t k = base; k < length; ++k)
          if (text_[k] == ',' || IsRuleStop<kStops>(text_[k])) mask |= 1u << (k - base);
      }
      for (; mask; mask &= mask - 1) {
        const size_t i = base + static_cast<size_t>(__builtin_ctz(mask));
        const char c = text_[i];
        stop = i;
        if (c == '\0') {
          if (firstZero == kNone) firstZero = i;
          continue;
        }
        if (c == '#') return kHash;
        if (c == '\r' || c == '\n') return kLineEnd;
        if (c == ',') {
          if (Comma(i)) return kDecided;
        } else {
          if (c == '"') quoted_ = true;
          // A weekday date wins over everything after it.
          if (WeekdayDateAt(text_ + i, length_ - i)) {
            weekday_ = true;
            return kDecided;
          }
          code_ = PROXFMT_COMMON;
        }
      }
    }
    return kRanOut;
  }

  // After a comma line's deciding comma, the rest of its commas up to
  // ProxLineMarks::kMostCommas, in the first `length` bytes: the marks then
  // hold every comma of a text that ends there.
  void NoteRestOfCommas(size_t length) {
    if (!found_ || code_ != PROXFMT_COMMA || firstZero != kNone) return;
    for (size_t from = stop + 1; commas_ < ProxLineMarks::kMostCommas && from < length; ++from) {
      from += textscan::FirstOf(text_ + from, length - from, ',');
      if (from >= length) break;
      at_[commas_++] = from;
    }
    found_->commaCount = commas_;
    found_->allCommas = true;
  }

  // The format the rules gave.
  WORD Code() const {
    if (weekday_) return PROXFMT_BRACKET;
    return !quoted_ && code_ == PROXFMT_COMMON ? static_cast<WORD>(PROXFMT_BRACKET) : code_;
  }

  size_t stop = 0;
  size_t firstZero = kNone;  // a zero byte ends the parser's copy of the line

 private:
  // One comma: its offset is noted, and the 21st decides.
  bool Comma(size_t i) {
    stop = i;
    at_[commas_] = i;
    if (++commas_ < ProxLineMarks::kCommas) return false;
    code_ = PROXFMT_COMMA;
    if (found_ && firstZero == kNone) found_->commaCount = ProxLineMarks::kCommas;
    return true;
  }

  const char* text_;
  size_t length_;
  ProxLineMarks* found_;
  size_t unkept_[ProxLineMarks::kMostCommas];
  size_t* at_;
  int commas_ = 0;
  WORD code_ = PROXFMT_NONE;
  bool quoted_ = false;
  bool weekday_ = false;
};

// The set bits of v (the instruction is not in the processors' baseline).
int BitCount(uint64_t v) {
  v -= v >> 1 & 0x5555555555555555ull;
  v = (v & 0x3333333333333333ull) + (v >> 2 & 0x3333333333333333ull);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>(v * 0x0101010101010101ull >> 56);
}

// The comma rule over the first `end` bytes of a text that holds no '#',
// zero byte, CR or LF among them: true when its 21st comma comes before any
// weekday date, the offsets of its commas (up to kMostCommas) then noted in
// found as the rules note them. False leaves the line to the rules. The
// bytes are looked at 64 at a time from a 64-byte boundary, so no load
// reaches a page the text does not, and the commas of 64 bytes are noted
// eight at a time without a test per comma: a line's commas per block vary
// too much for a loop's exit to be predicted.
bool CommaLine(const char* text, size_t length, size_t end, ProxLineMarks* found) {
  const char* chunk = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(text) & ~uintptr_t{63});
  uint64_t keep = ~uint64_t{0} << (text - chunk);  // bytes before the text are not looked at
  size_t* at = found->comma;
  int n = 0;
  for (;;) {
    const __m128i* q = reinterpret_cast<const __m128i*>(chunk);
    const __m128i v0 = _mm_load_si128(q), v1 = _mm_load_si128(q + 1);
    const __m128i v2 = _mm_load_si128(q + 2), v3 = _mm_load_si128(q + 3);
    auto bits = [&](char c) {
      return uint64_t{textscan::StopMask(v0, c)} | uint64_t{textscan::StopMask(v1, c)} << 16 |
             uint64_t{textscan::StopMask(v2, c)} << 32 | uint64_t{textscan::StopMask(v3, c)} << 48;
    };
    const ptrdiff_t base = chunk - text;
    const size_t left = static_cast<size_t>(static_cast<ptrdiff_t>(end) - base);
    if (left < 64) keep &= (uint64_t{1} << left) - 1;
    uint64_t commas = bits(',') & keep;
    // A weekday date is a '[' with a comma four bytes on; one whose comma
    // would lie in the next 64 bytes is looked at all the same.
    uint64_t opens = bits('[') & keep & (commas >> 4 | uint64_t{0xF} << 60);
    // Eight a pass, each without a test; entries past the count are
    // scratch (the bit 63 or'ed in keeps the count of an empty mask
    // defined).
    const int count = n + BitCount(commas);
    for (; commas; n += 8) {
#pragma GCC unroll 8
      for (int k = 0; k < 8; ++k) {
        at[n + k] = static_cast<size_t>(base + __builtin_ctzll(commas | uint64_t{1} << 63));
        commas &= commas - 1;
      }
    }
    n = count;
    // Only a weekday date before the deciding comma decides otherwise.
    if (opens) {
      const size_t before = n >= ProxLineMarks::kCommas ? at[ProxLineMarks::kCommas - 1] : end;
      for (; opens; opens &= opens - 1) {
        const size_t i = static_cast<size_t>(base + __builtin_ctzll(opens));
        if (i < before && WeekdayDateAt(text + i, length - i)) return false;
      }
    }
    if (n >= ProxLineMarks::kMostCommas || left <= 64) break;
    // A comma line has one in its first 64 bytes; other lines are spared
    // the rest of the look.
    if (n == 0 && base >= 0) return false;
    chunk += 64;
    keep = ~uint64_t{0};
  }
  if (n < ProxLineMarks::kCommas) return false;
  found->commaCount = n < ProxLineMarks::kMostCommas ? n : ProxLineMarks::kMostCommas;
  found->allCommas = true;
  return true;
}

// A source whose W3C directives were read has W3C data lines, whether or
// not a "#Fields: " line came with them.
WORD Finish(const LogFile* f, WORD code) {
  if (code == PROXFMT_NONE && f && LogFile_GetW3CFields(f)) code = PROXFMT_W3C;
  return code;
}

}  // namespace

WORD DetectProxyLine(const LogFile* f, const char* text, size_t length, ProxLineMarks* found, size_t firstStop) {
  if (found) {
    found->end = ProxLineMarks::kUnknown;
    found->point = ProxLineMarks::kUnknown;
    found->commaCount = 0;
    found->allCommas = false;
  }
  if (length >= 7 && memcmp(text, "format=", 7) == 0) return PROXFMT_NONE;
  if (f && LogFile_GetHeaderFormat(f) == PROXFMT_W3C) return PROXFMT_W3C;
  // The rules in their order: a directive, the native log's leading time,
  // then the comma and bracket rules.
  if (const size_t point = length > 15 ? LeadingSecondsAndMillis(text) : 0) {
    if (DirectiveLine(text, length, found, firstStop)) return PROXFMT_W3C;
    if (found) found->point = point;
    return PROXFMT_NATIVE;
  }

  // A line of a file whose read met no '#' or zero byte before its CR or
  // line feed, nor a '#' after: the rules look at the text before the line
  // end only, and nothing is left to look at after them.
  if (firstStop < length && (text[firstStop] == '\n' || text[firstStop] == '\r') &&
      textscan::FirstOf(text + firstStop, length - firstStop, '#') == length - firstStop) {
    if (found && CommaLine(text, length, firstStop, found)) {
      found->end = firstStop;
      return Finish(f, PROXFMT_COMMA);
    }
    LineRules rules(text, length, found);
    if (rules.Run<RuleStops::kTextOnly>(firstStop) == LineRules::kDecided) rules.NoteRestOfCommas(firstStop);
    if (found) found->end = firstStop;
    return Finish(f, rules.Code());
  }

  // The comma and bracket rules look for a '#' too, so that a line without
  // one is read once for every rule: only the bytes after the place where
  // they decided are left to look at for the end of the text and a '#'.
  LineRules rules(text, length, found);
  const LineRules::Stop stopped = rules.Run<RuleStops::kWithHash>();
  bool hash = stopped == LineRules::kHash;
  size_t end = length;  // the first CR or LF (or zero byte after the rules' stop), or the length
  if (stopped == LineRules::kLineEnd) {
    end = rules.stop;
  } else if (stopped == LineRules::kDecided) {
    const size_t from = rules.stop + 1;
    const size_t next = from + textscan::FirstOf(text + from, length - from, '#', '\0', '\r', '\n');
    // A zero byte there ends the text as a line end does.
    if (next < length && text[next] == '#') hash = true;
    else end = next;
  }
  if (!hash) hash = end < length && textscan::FirstOf(text + end, length - end, '#') < length - end;
  WORD code;
  if (hash) {
    // Rare in data lines: the directive rule decides first, and the other
    // rules look again without stopping at a '#'.
    if (found) found->commaCount = 0;
    if (DirectiveLine(text, length, found, firstStop)) return PROXFMT_W3C;
    LineRules again(text, length, found);
    again.Run<RuleStops::kWithoutHash>();
    code = again.Code();
  } else {
    if (found) found->end = rules.firstZero < end ? rules.firstZero : end;
    code = rules.Code();
  }
  return Finish(f, code);
}

extern "C" BROKKAN_API WORD WINAPI DetectProxyLogFormat(const LogFile* f, const char* text, DWORD start,
                                                        DWORD end) try {
  if (!text || end <= start) return PROXFMT_NONE;
  return DetectProxyLine(f, text + start, end - start);
} QUILLAN_BARRIER(PROXFMT_NONE)
