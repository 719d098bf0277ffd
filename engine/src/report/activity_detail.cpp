// The activity-detail text of a session: the report header, the Detailed
// and Standard layouts of a hit, the grouping of hits into view buffers and
// the viewer's paging exports.
#include "activity_detail.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <new>
#include <string>

#include "engine_instance.h"
#include "engine_text_cache.h"
#include "quillan_time.h"
#include "export_barrier.h"

namespace {

// Style marks of the viewer: byte 1 and a style number.
constexpr char kMarkTitle[] = "\x01\x0A";
constexpr char kMarkLabel[] = "\x01\x02";
constexpr char kMarkValue[] = "\x01\x0E";
constexpr char kMarkEvent[] = "\x01\x01";
constexpr char kMarkFailure[] = "\x01\x06";

constexpr UINT kStrTitle = 5520;
constexpr UINT kStrSubtitle = 5521;
constexpr UINT kStrReportOnLog = 5522;   // to 5528, the labelled header lines
constexpr UINT kStrReportTypeBase = 5506;
// The view number is added: view 0 uses 5510 and view 9 uses 5519. A view numbered 10 would run
// into kStrTitle.
constexpr UINT kStrViewNameBase = 5510;
constexpr UINT kStrFailed = 5529;
constexpr UINT kStrSuccess = 5530;
constexpr UINT kStrFailureTexts = 5581;  // 400..404, then 500..503 from 5586
constexpr UINT kStrUnknownFailure = 5590;
constexpr UINT kStrNowFormat = 5666;
constexpr UINT kStrFromFormat = 5667;
constexpr UINT kStrToFormat = 5668;
constexpr UINT kStrDayFormat = 5669;
constexpr UINT kStrHitDateFormat = 5670;

constexpr size_t kTitleChars = 49;
constexpr size_t kFileNameChars = 40;
constexpr size_t kHeaderRuleMax = 59;
constexpr int kTabWidth = 8;

// Appends to a fixed buffer, cutting what does not fit.
class Text {
 public:
  // The capacity must be at least 1, since the terminator is written at once and add() keeps a
  // byte for it.
  Text(char* buffer, size_t capacity) : buf_(buffer), cap_(capacity) { buf_[0] = '\0'; }
  Text& add(const char* s) { return add(s ? s : "", strlen(s ? s : "")); }
  Text& add(const std::string& s) { return add(s.data(), s.size()); }
  Text& add(const char* s, size_t n) {
    // len_ never passes cap_ - 1, so this cannot wrap. With a capacity of 10 and 7 characters
    // held, 2 more fit.
    size_t room = cap_ - 1 - len_;
    if (n > room) n = room;
    memcpy(buf_ + len_, s, n);
    len_ += n;
    buf_[len_] = '\0';
    return *this;
  }
  Text& repeat(char c, size_t n) {
    for (size_t i = 0; i < n; ++i) add(&c, 1);
    return *this;
  }
  Text& endLine() { return add("\r\n", 2); }
  size_t length() const { return len_; }

 private:
  char* buf_;
  size_t cap_;
  size_t len_ = 0;
};

// Puts the values in place of the "%s" of a text from the language
// library, in order; nothing else of the text is interpreted.
std::string FillIn(const char* format, std::initializer_list<const char*> values) {
  std::string out;
  auto next = values.begin();
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      // A null value is put in as nothing but still uses up its "%s". A "%s" beyond the last value
      // is dropped, and a "%s" inside a value is not filled in, because only the format is
      // scanned.
      if (next != values.end()) out += *next ? *next++ : (++next, "");
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

std::string FormatTime(UINT formatId, const struct tm* tm) {
  char out[128] = {};
  FormatIntlDateTime(out, sizeof out, EngineText(formatId), tm, nullptr);
  return out;
}

// Hit times are kept in local-clock form: broken down as stored.
std::string FormatHitTime(UINT formatId, time_t t) { return FormatTime(formatId, GetGmTm(&t)); }

const char* Or(const char* s) { return s ? s : ""; }
bool Present(const char* s) { return s && *s; }

// Copies at most max characters, and never more than the field holds beside its terminator. A null
// text gives an empty field.
template <size_t N>
void CopyCut(char (&field)[N], const char* text, size_t max = N - 1) {
  size_t len = strnlen(Or(text), max < N - 1 ? max : N - 1);
  memcpy(field, Or(text), len);
  field[len] = '\0';
}

// Status 404 gives string 5585 and 503 gives 5589; the text for an unknown failure, 5590, comes
// straight after.
const char* FailureText(DWORD status) {
  if (status >= 400 && status <= 404) return EngineText(kStrFailureTexts + (status - 400));
  if (status >= 500 && status <= 503) return EngineText(kStrFailureTexts + 5 + (status - 500));
  return EngineText(kStrUnknownFailure);
}

std::string FailureLine(const RirRecord* r) {
  char head[64];
  snprintf(head, sizeof head, "%s, %03ld - ", "Failed", static_cast<long>(r->dwStatus));
  return std::string(head) + FailureText(r->dwStatus);
}

std::string SizeText(const char* format, DWORD bytes) {
  char out[32];
  snprintf(out, sizeof out, format, static_cast<long>(bytes / 1024), static_cast<long>((bytes % 1024) / 10));
  return out;
}

// The group key of a hit under the session's view, and its title when the
// key is empty. False for the views without a key.
bool HitKey(const ReportSession* s, const RirRecord* r, std::string* key, std::string* emptyTitle) {
  static const char* const kEvents[] = {"GET", "PUT", "POST", "HEAD"};
  static const char* const kEventTitles[] = {"Get", "Put", "Post", "Head", "Error"};
  switch (s->detailView) {
    case 1: *key = r->szDomainType; *emptyTitle = EngineText(5534); return true;
    case 2: *key = r->szCountry; *emptyTitle = EngineText(5535); return true;
    case 3: *key = Or(r->lpszProtocol); *emptyTitle = EngineText(5531); return true;
    // The four names are indexed by wMethod, so 2 is POST. From 4 on all methods share one key,
    // and the fifth title stands for them.
    case 4:
      *key = r->wMethod < 4 ? kEvents[r->wMethod] : "Error, Unknown";
      *emptyTitle = kEventTitles[r->wMethod < 4 ? r->wMethod : 4];
      return true;
    case 5: *key = FormatHitTime(kStrDayFormat, r->tHitTime); *emptyTitle = EngineText(5537); return true;
    case 6:
      *key = EngineText(r->bSuccess ? kStrSuccess : kStrFailed);
      *emptyTitle = EngineText(5538);
      return true;
    case 8: *key = r->szHostName; *emptyTitle = EngineText(5532); return true;
    case 9: *key = r->szDomain; *emptyTitle = EngineText(5533); return true;
    default: return false;  // 0 by time, 7 by file: one buffer
  }
}

ViewReportBuffer* WriteView(ReportSession* s) {
  return s->views && s->writeBuffer < s->viewCount ? s->views[s->writeBuffer] : nullptr;
}

// Makes the buffer of the key the write buffer, making one when needed.
// False when no buffer could be had.
bool SelectGroup(ReportSession* s, const std::string& key, const std::string& emptyTitle) {
  ViewReportBuffer* w = WriteView(s);
  if (!w) return false;
  // Cut to the length the buffer can store before any comparison. Otherwise a longer key would
  // never equal its stored form, and each such hit would start another buffer.
  std::string cut = key.substr(0, sizeof w->key - 1);
  // Tests the current buffer first, so a run of hits with the same key needs no search.
  if (w->keySet && cut != w->key) {
    bool found = false;
    for (uint32_t i = 0; i < s->viewCount; ++i) {
      if (s->views[i]->keySet && cut == s->views[i]->key) {
        s->writeBuffer = i;
        found = true;
        break;
      }
    }
    // NewViewBuffer makes the new buffer the write buffer, which is why the header goes there and
    // w is fetched again below.
    if (!found && (NewViewBuffer(s) != 0 || WriteViewHeader(s) != 0)) return false;
    w = WriteView(s);
  }
  if (!w->keySet) {
    CopyCut(w->key, cut.c_str());
    w->keyLength = static_cast<uint32_t>(strlen(w->key) + 1);
    CopyCut(w->title, cut.empty() ? emptyTitle.c_str() : w->key, kTitleChars);
    w->keySet = 1;
  }
  return true;
}

// Visible column of the end of the text's last line (tabs to 8, marks 0).
int LineColumn(const char* text, size_t len) {
  size_t start = len;
  while (start > 0 && text[start - 1] != '\n') --start;
  int col = 0;
  for (size_t i = start; i < len; ++i) {
    if (text[i] == '\x01') {
      ++i;
    } else if (text[i] == '\t') {
      // A tab moves to the next multiple of 8: column 3 goes to 8, and column 8 to 16.
      col = (col / kTabWidth + 1) * kTabWidth;
    } else {
      ++col;
    }
  }
  return col;
}

// The URL column of the Standard layout: the path wraps at the line width,
// indented under the column; the file name follows its mark.
void AddWrappedURL(Text& t, char* text, const char* url, int width, int column) {
  std::string u = Or(url);
  size_t cut = u.find_last_of('/');
  std::string path = cut == std::string::npos ? "" : u.substr(0, cut + 1);
  std::string name = (cut == std::string::npos ? u : u.substr(cut + 1)).substr(0, kFileNameChars);
  while (!path.empty()) {
    // The room is measured afresh on each pass, since the first piece starts after the other
    // columns and later ones after the tabs.
    int room = width - LineColumn(text, t.length());
    if (static_cast<int>(path.size()) <= room) break;
    size_t take = 0;
    // Looks for the last separator that still fits in the room, so that the line breaks after it.
    // One among the first four characters is ignored, as it would leave a very short piece.
    size_t sep = room > 0 ? path.find_last_of("/\\:", static_cast<size_t>(room - 1)) : std::string::npos;
    if (sep != std::string::npos && sep >= 4) {
      take = sep + 1;
    } else {
      // Without a usable separator the piece is cut by length: a room of 30 takes 25 characters.
      // Taking at least 1 keeps the loop moving when the room is 5 or less, or negative.
      take = room > 5 ? static_cast<size_t>(room - 5) : 1;
    }
    // The caller passes column 4, which gives five tabs and starts the next piece at column 40.
    t.add(path.substr(0, take)).endLine().repeat('\t', static_cast<size_t>(column + 1));
    path.erase(0, take);
  }
  t.add(path).add(kMarkTitle).add(name);
}

// Ends a column: a space and a tab after a text shorter than its width.
void EndColumn(Text& t, size_t columnStart, uint32_t width) {
  // The length is in bytes and includes the marks. "GET" between two marks is 7 bytes, so in a
  // column of width 6 it gets the tab alone; the empty column of width 12 gets a space and a tab.
  t.add(t.length() - columnStart < width ? " \t" : "\t");
}

void FormatStandard(ReportSession* s, ViewReportBuffer* w, const RirRecord* r, Text& t, char* text) {
  std::string date = FormatHitTime(kStrDayFormat, r->tHitTime);
  bool changed = false;
  // Cuts the value the way the stored field is cut; a long browser text would otherwise seem to
  // change with each hit.
  auto track = [&changed](auto& field, const char* value) {
    char cut[sizeof field];
    CopyCut(cut, value);
    if (strcmp(cut, field) != 0) {
      memcpy(field, cut, sizeof field);
      changed = true;
    }
  };
  // All five are tracked with no early exit, so that each field holds this hit's value for the
  // next comparison. The fields belong to the buffer, so each group compares with its own last
  // hit.
  track(w->lastAddress, r->szHostName);
  track(w->lastProtocol, r->lpszProtocol);
  track(w->lastUser, r->lpszUserName);
  track(w->lastBrowser, r->lpszUserAgent);
  track(w->lastDate, date.c_str());
  // The block is written when at least one of the five values differs; following hits with the
  // same values add just their own row.
  if (changed) {
    auto line = [&t](const char* label, const char* value) {
      t.add(label).add("\t").add(kMarkValue).add(value).endLine();
    };
    t.endLine().repeat('-', s->lineWidth).endLine();
    line("Address:", r->szHostName);
    if (Present(r->szServerName)) line("Server:", r->szServerName);
    if (Present(r->lpszUserName)) line("Authenticated User:", r->lpszUserName);
    if (Present(r->lpszUserAgent)) line("Browser:", r->lpszUserAgent);
    // The referrer is not tracked, so the block shows that of the hit which opened it, and a
    // change of referrer alone starts no new block.
    if (Present(r->lpszReferrer)) line("Referrer:", r->lpszReferrer);
    line("Protocol:", Or(r->lpszProtocol));
    line("Date:", date.c_str());
    t.repeat('-', s->lineWidth).endLine();
  }

  static const uint32_t kWidths[4] = {9, 6, 12, 9};
  memcpy(s->columnWidths, kWidths, sizeof kWidths);
  size_t start = t.length();
  {
    char clock[32] = {};
    time_t when = r->tHitTime;
    FormatIntlDateTime(clock, sizeof clock, " %T", GetGmTm(&when), nullptr);
    t.add(clock);
  }
  EndColumn(t, start, s->columnWidths[0]);
  start = t.length();
  t.add(kMarkValue).add(Or(r->lpszMethod)).add(kMarkEvent);
  EndColumn(t, start, s->columnWidths[1]);
  start = t.length();
  EndColumn(t, start, s->columnWidths[2]);
  start = t.length();
  t.add(SizeText("%5ld.%1ldK", r->dwBytes));
  EndColumn(t, start, s->columnWidths[3]);
  AddWrappedURL(t, text, r->lpszURL, static_cast<int>(s->lineWidth), 4);
  if (!r->bSuccess) t.endLine().add("\t\t").add(kMarkFailure).add(FailureLine(r));
  t.endLine();
}

void FormatDetailed(const RirRecord* r, Text& t) {
  auto line = [&t](const char* label, const std::string& value) {
    t.add(label).add("\t").add(value).endLine();
  };
  line("Event:", std::string(kMarkValue) + Or(r->lpszMethod));
  line("Date:", FormatHitTime(kStrHitDateFormat, r->tHitTime));
  line("Address:", r->szHostName);
  line("Domain:", r->szDomain);
  line("Suffix:", r->szDomainType);
  line("Country:", r->szCountry);
  if (Present(r->lpszReferrer)) line("Referrer:", r->lpszReferrer);
  if (Present(r->lpszUserAgent)) line("Browser:", r->lpszUserAgent);
  line("Protocol:", Or(r->lpszProtocol));
  std::string url = Or(r->lpszURL);
  size_t cut = url.find_last_of('/');
  // A backslash counts as the path separator only when the URL has no slash.
  if (cut == std::string::npos) cut = url.find_last_of('\\');
  line("File:", cut == std::string::npos ? std::string(kMarkTitle) + url
                                          : url.substr(0, cut + 1) + kMarkTitle + url.substr(cut + 1));
  line("Size:", SizeText("%ld.%1ldK", r->dwBytes));
  if (Present(r->lpszUserName)) line("User:", r->lpszUserName);
  if (Present(r->szServerName)) line("Server:", r->szServerName);
  if (!r->bSuccess) line("Result:", std::string(kMarkFailure) + FailureLine(r));
  t.endLine();
}

uint32_t CountLines(const char* text, size_t len) {
  uint32_t n = 0;
  for (size_t i = 0; i < len; ++i) n += text[i] == '\n';
  return n;
}

// The buffer the viewer has chosen, which is independent of the one hits are written to. Null when
// there is none, and for a null session.
ViewReportBuffer* ShownView(ReportSession* s) {
  return s && s->views && s->shownBuffer < s->viewCount ? s->views[s->shownBuffer] : nullptr;
}

DWORD ShowBuffer(ReportSession* s, uint32_t index) {
  if (!s || !s->views || index >= s->viewCount) return 0;
  s->shownBuffer = index;
  ViewFile_EnsureOpen(s, static_cast<WORD>(index));
  return s->views[index]->attached;
}

}  // namespace

// Returns 0 and makes the new buffer the write buffer, or returns 0xFFFF and leaves viewCount and
// writeBuffer as they were.
WORD NewViewBuffer(ReportSession* s) {
  uint32_t index = s->viewCount;
  SIZE_T bytes = sizeof(ViewReportBuffer*) * (index + 1);
  if (!s->viewHandle) {
    s->viewHandle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  } else {
    GlobalUnlock(s->viewHandle);
    HGLOBAL grown = GlobalReAlloc(s->viewHandle, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT);
    // A failed GlobalReAlloc leaves the old block valid, so its handle is kept and the buffers
    // made so far are not lost.
    if (grown) s->viewHandle = grown;
    s->views = static_cast<ViewReportBuffer**>(GlobalLock(s->viewHandle));
    if (!grown) return 0xFFFF;
  }
  if (!s->viewHandle) return 0xFFFF;
  s->views = static_cast<ViewReportBuffer**>(GlobalLock(s->viewHandle));
  if (!s->views) return 0xFFFF;
  auto* view = new (std::nothrow) ViewReportBuffer;
  if (!view) return 0xFFFF;

  char name[32];
  snprintf(name, sizeof name, "~%03X_%03X.TMP", s->tempSeries & 0xFFFu, index & 0xFFFu);
  std::string path = name;
  // With a text folder set, the file is made beside the engine module and stored by its full path,
  // which ADT_GetReportASCII_Filename relies on. Without one, or when the module path does not
  // fit, the bare name is used and the file lands in the current folder.
  if (s->textFolder[0]) {
    char module[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(Engine_OwnInstance(), module, MAX_PATH);
    std::string folder(module, n < MAX_PATH ? n : 0);
    path = folder.substr(0, folder.find_last_of('\\') + 1) + name;
  }
  CopyCut(view->fileName, path.c_str());
  ViewFile_MakeRoom(s);
  view->file = CreateFileA(view->fileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (view->file == INVALID_HANDLE_VALUE) {
    delete view;
    return 0xFFFF;
  }
  view->openFlag = 1;
  view->lastUse = GetTickCount();
  // The buffer is entered only once its file exists, so a failure above leaves no half-made entry
  // within viewCount.
  s->views[index] = view;
  s->viewCount = index + 1;
  s->writeBuffer = index;
  ++s->openFiles;
  return 0;
}

void FormatDetailHeader(ReportSession* s, uint32_t* length, char* header, uint32_t* lines) {
  // The header buffer must have room for kDetailTextLen bytes; longer text is cut.
  Text t(header, kDetailTextLen);
  t.add(FillIn(EngineText(kStrTitle), {kMarkTitle})).endLine();
  t.add(FillIn(EngineText(kStrSubtitle), {kMarkTitle})).endLine().endLine();
  time_t now = time(nullptr);
  UINT typeId = kStrReportTypeBase + (s->kind == REPORT_KIND_STANDARD ? REPORT_KIND_STANDARD : REPORT_KIND_DETAILED);
  // The order must match strings 5522 to 5528: value 0 goes into 5522 and value 6, the view name,
  // into 5528. The present time is converted to local time, whereas start and end are broken down
  // as stored.
  std::string values[7] = {
      s->firstLogPath,
      s->description,
      FormatTime(kStrNowFormat, GetLocalTm(&now)),
      FormatHitTime(kStrFromFormat, s->startTime),
      FormatHitTime(kStrToFormat, s->endTime),
      EngineText(typeId),
      EngineText(kStrViewNameBase + s->detailView),
  };
  for (UINT i = 0; i < 7; ++i)
    t.add(FillIn(EngineText(kStrReportOnLog + i), {kMarkLabel, kMarkValue, values[i].c_str()})).endLine();
  t.repeat('/', s->lineWidth < kHeaderRuleMax ? s->lineWidth : kHeaderRuleMax).endLine();
  *length = static_cast<uint32_t>(t.length());
  *lines = CountLines(header, t.length());
}

WORD WriteViewHeader(ReportSession* s) {
  ViewReportBuffer* w = WriteView(s);
  if (!w) return 0x8008;
  ViewFile_SeekEnd(s, static_cast<WORD>(s->writeBuffer));
  if (w->headerWritten) return 0;
  w->headerWritten = 1;
  // Built once per session and reused, so all buffers carry the same header with the same time in
  // it.
  if (!s->headerBuilt) {
    FormatDetailHeader(s, &s->headerLength, s->headerText, &s->headerLines);
    s->headerBuilt = 1;
  }
  w->lineCount += s->headerLines;
  return ViewFile_Write(s, static_cast<WORD>(s->writeBuffer), s->headerText, s->headerLength) ? 0 : 0x8008;
}

void FormatDetailRecord(ReportSession* s, const RirRecord* r, char* text, uint32_t* length, uint32_t* lines) {
  Text t(text, kDetailTextLen);
  *length = 0;
  *lines = 0;
  std::string key, emptyTitle;
  // The group must be chosen before formatting, because the Standard layout compares the hit with
  // the last values of the chosen buffer. On failure the length stays 0, and WriteDetailRecord
  // passes over the hit.
  if (HitKey(s, r, &key, &emptyTitle) && !SelectGroup(s, key, emptyTitle)) return;
  ViewReportBuffer* w = WriteView(s);
  if (!w) return;
  if (s->kind == REPORT_KIND_STANDARD)
    FormatStandard(s, w, r, t, text);
  else
    FormatDetailed(r, t);
  *length = static_cast<uint32_t>(t.length());
  *lines = CountLines(text, t.length());
}

int WriteDetailRecord(ReportSession* s, const RirRecord* r) {
  uint32_t length = 0, lines = 0;
  FormatDetailRecord(s, r, s->recordText, &length, &lines);
  if (length == 0) return 1;  // no buffer for it: the run goes on without it
  // Read after formatting, which may have switched the write buffer to another group.
  WORD index = static_cast<WORD>(s->writeBuffer);
  s->views[index]->lineCount += lines;
  ViewFile_SeekEnd(s, index);
  return ViewFile_Write(s, index, s->recordText, length);
}

extern "C" {

DWORD WINAPI ADT_ViewReportCount(ReportSession* s) try { return s ? s->viewCount : 0; } QUILLAN_BARRIER(0)
DWORD WINAPI ADT_GetViewReportBufferNum(ReportSession* s) try { return s ? s->shownBuffer : 0; } QUILLAN_BARRIER(0)

const char* WINAPI ADT_GetViewReportDescPtr(ReportSession* s, DWORD index) try {
  // The description is the group key, not the title. The pointer leads into the buffer itself and
  // must not be freed.
  return s && s->views && index < s->viewCount ? s->views[index]->key : nullptr;
} QUILLAN_BARRIER(nullptr)

DWORD WINAPI ADT_SetViewReportBuffer(ReportSession* s, DWORD index) try {
  return ShowBuffer(s, index);
} QUILLAN_BARRIER(0)

DWORD WINAPI ADT_NextViewReportBuffer(ReportSession* s) try {
  if (!s || !s->viewCount) return 0;
  return ShowBuffer(s, s->shownBuffer + 1 < s->viewCount ? s->shownBuffer + 1 : 0);
} QUILLAN_BARRIER(0)

DWORD WINAPI ADT_PreviousViewReportBuffer(ReportSession* s) try {
  // Guards viewCount - 1 below, which would wrap to a huge index with no buffers. With three
  // buffers, going back from 0 shows 2.
  if (!s || !s->viewCount) return 0;
  return ShowBuffer(s, s->shownBuffer > 0 ? s->shownBuffer - 1 : s->viewCount - 1);
} QUILLAN_BARRIER(0)

DWORD WINAPI ADT_AttachLongToReport(ReportSession* s, DWORD value) try {
  // The value is returned whether or not a buffer was there to take it.
  if (ViewReportBuffer* v = ShownView(s)) v->attached = value;
  return value;
} QUILLAN_BARRIER(0)

HANDLE WINAPI ADT_GetReportASCII_fh(ReportSession* s) try {
  if (!ShownView(s)) return INVALID_HANDLE_VALUE;
  // Comes before the handle is read, since opening the file again may change it.
  ViewFile_EnsureOpen(s, static_cast<WORD>(s->shownBuffer));
  return s->views[s->shownBuffer]->file;
} QUILLAN_BARRIER(nullptr)

char* WINAPI ADT_GetReportASCII_Filename(ReportSession* s, char* buffer) try {
  if (!buffer) return nullptr;
  buffer[0] = '\0';
  ViewReportBuffer* v = ShownView(s);
  if (!v) return buffer;
  // A file made beside the engine is stored by its full path already.
  std::string path = s->textFolder[0] && !strchr(v->fileName, '\\') ? std::string(s->textFolder) + v->fileName
                                                                    : std::string(v->fileName);
  // The buffer must hold MAX_PATH bytes; a longer path is cut.
  snprintf(buffer, MAX_PATH, "%s", path.c_str());
  return buffer;
} QUILLAN_BARRIER(nullptr)

}  // extern "C"
