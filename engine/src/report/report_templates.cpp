// Report templates: section readers, the template writer and the passes that
// make the working template (see report_templates.h).
#include "report_templates.h"
#include "error_display.h"
#include "file_text.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "chart_spec.h"
#include "language_vars.h"
#include "profile_file.h"
#include "progress_hub.h"
#include "report_language_paths.h"
#include "report_output.h"
#include "safe_numbers.h"
#include "summary_error.h"
#include "vx_win_file.h"
#include "export_barrier.h"

// The records leave this module as plain arrays in global memory blocks, copied byte for byte. A
// changed size would shift every record after the first for a reader that was built with the old
// layout.
static_assert(sizeof(TemplateSectionEntry) == 274, "TemplateSectionEntry is 274 bytes");
static_assert(sizeof(TemplateItem) == 552, "TemplateItem is 552 bytes");

namespace {

// Longest expanded row of a repeat block, counted before its CR LF is added.
constexpr size_t kRepeatLineMax = 10240;
constexpr size_t kLanguageValueMax = 20479;

// ---- small helpers -----------------------------------------------------------

// The window stays live while a long template is expanded; a look at the
// queue per row would cost more than the rows (a trip to the Wine server).
// A process that never loaded the window library has no window to keep
// live, and loading it for the look would cost more than a short run.
void pump_messages() {
  // One time stamp serves all threads, so the interval holds for the process and not per thread.
  // Relaxed order is enough because the value only throttles: two threads passing at once merely
  // look at their own queues twice.
  static std::atomic<ULONGLONG> last{0};  // report threads may expand templates at once
  const ULONGLONG now = GetTickCount64();
  if (now - last.load(std::memory_order_relaxed) < kHubIdleEveryMs) return;
  last.store(now, std::memory_order_relaxed);
  if (!GetModuleHandleW(L"user32.dll")) return;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Cuts text to the field and always ends it with a zero. The size must be at least 1, because size
// - 1 would wrap around for 0.
void copy_field(char* field, size_t size, const std::string& text) {
  size_t n = std::min(text.size(), size - 1);
  memcpy(field, text.data(), n);
  field[n] = '\0';
}

bool ends_with_i(const std::string& word, const char* suffix) {
  size_t n = strlen(suffix);
  return word.size() >= n && _stricmp(word.c_str() + word.size() - n, suffix) == 0;
}

// Finds what in text without regard to case, from the offset given, and returns npos when it is
// not there.
size_t find_i(const std::string& text, const char* what, size_t from = 0) {
  size_t n = strlen(what);
  // A first character without a case (the '<' of a tag) is looked for as
  // it is: a comparison at every offset cost milliseconds per template.
  const unsigned char first = static_cast<unsigned char>(what[0]);
  // Setting bit 0x20 folds capitals onto small letters: 'B' (0x42) becomes 'b' (0x62). Bytes from
  // 0x80 up may have a case in the current locale, so they take the slow path as well.
  const bool letter = ((first | 0x20) >= 'a' && (first | 0x20) <= 'z') || first >= 0x80;
  for (size_t i = from; i + n <= text.size(); ++i) {
    if (n > 0 && !letter && (i = text.find(what[0], i)) == std::string::npos) break;
    // The jump above may have landed too near the end for the whole of what to fit, and the loop
    // condition was tested before that jump.
    if (i + n > text.size()) break;
    if (_strnicmp(text.c_str() + i, what, n) == 0) return i;
  }
  return std::string::npos;
}

size_t line_start(const std::string& text, size_t pos) {
  // The search begins one before pos, so a pos that stands on an LF still belongs to the line this
  // LF ends. In "ab\ncd", pos 4 finds the LF at 2 and gives 3. Position 0 is taken apart because
  // pos - 1 would wrap.
  size_t lf = pos == 0 ? std::string::npos : text.rfind('\n', pos - 1);
  return lf == std::string::npos ? 0 : lf + 1;
}

// End of the line holding pos: just after its LF, or the end of the text.
size_t line_end(const std::string& text, size_t pos) {
  size_t lf = text.find('\n', pos);
  return lf == std::string::npos ? text.size() : lf + 1;
}

using vxw::FileHandle;

// One attempt only, without a message: a missing file and one held by another program both give
// false. TrimSections and ReplaceLanguageVar use open_with_retries instead.
bool read_file(const char* path, std::string& text) {
  FileHandle f(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return f && ReadWholeFile(f.get(), text);
}

bool write_all(HANDLE file, const std::string& text) {
  DWORD put = 0;
  // Empty text succeeds without a call, and a write that stores fewer bytes than asked counts as
  // failed.
  return text.empty() || (WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) && put == text.size());
}

// Opens a template for reading, waiting out another program's hold on it.
HANDLE open_with_retries(const char* path, DWORD access, DWORD* error) {
  // Ten attempts with 250 ms after each make a wait of about 2.5 seconds at most. Only a sharing
  // violation is worth waiting for; any other error ends the loop at once. The error is set only
  // when an attempt fails.
  for (int attempt = 0; attempt < 10; ++attempt) {
    HANDLE h = CreateFileA(path, access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    *error = GetLastError();
    if (*error != ERROR_SHARING_VIOLATION) break;
    Sleep(250);
  }
  return INVALID_HANDLE_VALUE;
}

// The format must hold exactly one %d, which receives the error code.
void show_error(const char* format, DWORD error, const char* caption) {
  char text[128];
  snprintf(text, sizeof text, format, static_cast<int>(error));
  Engine_ShowErrorOrBox(caption, text);
}

// The text between the last <VXHDR> ... </VXHDR> pair.
void copy_header(const std::string& text, char* header) {
  // A caller that does not want the header passes null; otherwise the buffer must have room for
  // kTemplateHeaderSize bytes. Without a complete pair it becomes an empty string.
  if (!header) return;
  std::string found;
  for (size_t pos = 0;;) {
    size_t open = find_i(text, "<VXHDR>", pos);
    if (open == std::string::npos) break;
    size_t close = find_i(text, "</VXHDR>", open + 7);
    if (close == std::string::npos) break;
    // 7 and 8 are the lengths of the opening and closing tags. Each complete pair replaces the one
    // found before.
    found = text.substr(open + 7, close - open - 7);
    pos = close + 8;
  }
  copy_field(header, kTemplateHeaderSize, found);
}

// ---- marker scanning -----------------------------------------------------------

struct Marker {
  std::string word;  // before the first "["
  std::string rest;  // after it
  size_t open;       // offset of the opening "%%"
  size_t close;      // offset of the closing "%%"
  size_t restStart;  // offset of rest in the text
};

// Calls visit for every "%%...%%" marker whose word has at least 10 characters.
template <typename Visit>
void scan_markers(const std::string& text, size_t resume_skip, Visit visit) {
  // Markers are paired strictly from left to right, so one stray "%%" shifts the pairing of all
  // that follow. For "%%%EndRepeat[1,10]%%%" the word is "%EndRepeat" and the rest "1,10]",
  // because the third percent sign falls inside the marker. That is why the visitors test for
  // "%EndRepeat" with one sign.
  size_t pos = 0;
  Marker m;  // one for all: its texts keep their room, not an allocation per marker
  for (;;) {
    size_t open = text.find("%%", pos);
    if (open == std::string::npos) return;
    size_t close = text.find("%%", open + 2);
    if (close == std::string::npos) return;
    // The bracket is looked for within this marker only; a search in the whole text could take one
    // from a later marker, or run to the end of the file for nothing.
    size_t bracket = std::string_view(text).substr(open + 2, close - open - 2).find('[');
    if (bracket != std::string::npos) bracket += open + 2;
    m.word.assign(text, open + 2, (bracket == std::string::npos ? close : bracket) - open - 2);
    if (bracket == std::string::npos)
      m.rest.clear();
    else
      m.rest.assign(text, bracket + 1, close - bracket - 1);
    m.open = open;
    m.close = close;
    m.restStart = bracket == std::string::npos ? close : bracket + 1;
    // Ten characters is the length of "EndSection" and of "%EndRepeat", the shortest full names
    // the visitors look for.
    if (m.word.size() >= 10) visit(m);
    // With resume_skip 1, the third percent sign of a closing "%%%" is passed over too, so it
    // cannot pair with a percent sign right after it.
    pos = close + 2 + resume_skip;
  }
}

// Repeat marker numbers: count; first, count; or first, count, inner.
void repeat_numbers(const std::string& rest, uint16_t* first, uint16_t* count, uint16_t* inner) {
  // "10]" gives count 10 with first and inner 0; "1,10,3]" gives first 1, count 10 and inner 3.
  // Parts beyond the third are ignored, and each number is cut to 16 bits.
  std::string inside = rest.substr(0, rest.find(']'));
  std::vector<std::string> parts;
  size_t pos = 0;
  for (;;) {
    size_t comma = inside.find(',', pos);
    parts.push_back(inside.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  auto num = [](const std::string& s) { return static_cast<uint16_t>(SafeAtoi(s.c_str())); };
  *first = *inner = 0;
  if (parts.size() == 1) {
    *count = num(parts[0]);
  } else {
    *first = num(parts[0]);
    *count = num(parts[1]);
    if (parts.size() > 2) *inner = num(parts[2]);
  }
}

// The text between the first '{' and the next '}', or an empty string when either is missing.
std::string title_of(const std::string& rest) {
  size_t open = rest.find('{');
  if (open == std::string::npos) return std::string();
  size_t close = rest.find('}', open + 1);
  return close == std::string::npos ? std::string() : rest.substr(open + 1, close - open - 1);
}

// Only the word before the first comma decides the kind; without a comma the whole rest, its ']'
// included, is compared.
uint16_t kind_of(const std::string& rest) { return ParseSectionKind(rest.substr(0, rest.find(',')).c_str()); }

// Copies the records into a new movable block that the caller must free. An empty list still gets
// room for one record, so success always yields a handle. The bytes are copied raw, which limits T
// to plain records.
template <typename T>
bool to_global(const std::vector<T>& records, HGLOBAL* block) {
  *block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::max<size_t>(records.size(), 1) * sizeof(T));
  if (!*block) return false;
  void* p = GlobalLock(*block);
  if (!p) {
    GlobalFree(*block);
    *block = nullptr;
    return false;
  }
  if (!records.empty()) memcpy(p, records.data(), records.size() * sizeof(T));
  GlobalUnlock(*block);
  return true;
}

// ---- working template ---------------------------------------------------------

// The working template goes to its file through one buffer that is emptied
// as it fills: the whole text, several times the template once the rows are
// expanded, took fresh pages at every growth, and the first touch of a page
// costs more than the copying.
class TemplateOutput {
 public:
  // The file and the sink are only borrowed, the sink by reference, so both must outlive this
  // object.
  TemplateOutput(HANDLE file, const TemplateTextSink& sink) : file_(file), sink_(sink) {}
  std::string& text() { return text_; }
  // Writes what the buffer holds once it is full (always with all); false
  // once a write failed, with the error in error().
  bool Spill(bool all = false) {
    // A failure is final: later calls write nothing and go on returning false, so a caller may
    // check late without losing the error.
    if (failed_ || (!all && text_.size() < kSpillAt)) return !failed_;
    if (!write_all(file_, text_)) {
      failed_ = true;
      // Kept at once, because later system calls, such as deleting the half-written file, may
      // overwrite the thread's last error.
      error_ = GetLastError();
      return false;
    }
    // The sink gets each piece only after it was written, in file order, so the pieces joined
    // together equal the file.
    if (sink_) sink_(text_);
    text_.clear();
    return true;
  }
  bool failed() const { return failed_; }
  DWORD error() const { return error_; }

 private:
  static constexpr size_t kSpillAt = 64 * 1024;
  HANDLE file_;
  const TemplateTextSink& sink_;
  std::string text_;
  bool failed_ = false;
  DWORD error_ = 0;
};

// Writes text without its trailing CR and LF characters, then CR LF.
void write_template_line(std::string& out, const std::string& text) {
  // Only the line ends at the very end are dropped; those inside text stay as they are. Empty text
  // still gives a blank line.
  size_t n = text.size();
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) --n;
  out.append(text, 0, n);
  out += "\r\n";
}

// Writes a collected chapter and turns each repeat block into one line per row. With first 5,
// count 2 and no inner rows, the body "^:~" becomes "1:5" and "2:6". With 3 inner rows the items
// run "5,0", "5,1", "5,2", "6,0" and so on, while '^' stays at 1 for the first three lines. The
// entry supplies the numbers, not the marker in the chapter.
void expand_repeat_blocks(TemplateOutput& output, const TemplateSectionEntry* entry, const std::string& chapter) {
  std::string& out = output.text();
  static const char kBegin[] = "%%%BeginRepeat%%%";
  static const char kEnd[] = "%%%EndRepeat";
  size_t block = chapter.find(kBegin);
  if (block == std::string::npos) {
    write_template_line(out, chapter);
    return;
  }
  write_template_line(out, chapter.substr(0, block));
  while (block != std::string::npos) {
    size_t body_start = block + strlen(kBegin);
    size_t end = chapter.find(kEnd, body_start);
    if (end == std::string::npos) {  // a block without its end: keep the text as it stands
      write_template_line(out, chapter.substr(block));
      return;
    }
    std::string body;
    // Line ends inside the block are dropped, so a body spread over several lines still makes a
    // single line per row.
    for (size_t i = body_start; i < end; ++i)
      if (chapter[i] != '\r' && chapter[i] != '\n') body += chapter[i];
    // Where the row ('^') and item ('~') marks fall: a row is then a few
    // appends, not one per character (the rows make most of the template).
    std::vector<size_t> marks;
    for (size_t i = body.find_first_of("^~"); i != std::string::npos; i = body.find_first_of("^~", i + 1))
      marks.push_back(i);

    // Without an entry the block yields no rows, but the text around it is still written.
    if (entry) {
      // An inner count of 0 means no inner level, yet the inner loop must run once to produce the
      // row.
      const unsigned inner_rows = entry->repeatInner ? entry->repeatInner : 1;
      std::string line;
      for (unsigned r = 0; r < entry->topCount; ++r) {
        for (unsigned i = 0; i < inner_rows; ++i) {
          pump_messages();
          char row[16], item[32];
          snprintf(row, sizeof row, "%u", r + 1);
          if (entry->repeatInner)
            snprintf(item, sizeof item, "%u,%u", r + entry->repeatFirst, i);
          else
            snprintf(item, sizeof item, "%u", r + entry->repeatFirst);
          line.clear();
          size_t from = 0;
          for (size_t mark : marks) {
            line.append(body, from, mark - from);
            line += body[mark] == '^' ? row : item;
            from = mark + 1;
          }
          line.append(body, from, std::string::npos);
          if (line.size() > kRepeatLineMax) line.resize(kRepeatLineMax);
          write_template_line(out, line);
          // Emptying the buffer between rows keeps it small. After a failed write the rest is
          // pointless; the caller sees the failure at its own Spill.
          if (!output.Spill()) return;
        }
      }
    }
    // Skip the end marker, its numbers, the closing "%%" and one character.
    size_t close = chapter.find("%%", end + strlen(kEnd));
    // The end marker closes with "%%%": close stands on the first sign, so + 3 passes all three.
    // The limit keeps after within the chapter, since substr throws for a start beyond the end.
    size_t after = close == std::string::npos ? chapter.size() : std::min(chapter.size(), close + 3);
    block = chapter.find(kBegin, after);
    if (block == std::string::npos)
      write_template_line(out, chapter.substr(after));
    else
      out.append(chapter, after, block - after);
  }
}

}  // namespace

uint16_t ParseSectionKind(const char* word) {
  if (!word) return kSectionNone;
  // GRAPH and TABLE need only match at the start, so "TABLE]" and "TABLE,{...}" both count.
  // NOEDITTABLE must be the entire word. Case does not matter, and null or anything else gives
  // kSectionNone.
  if (_strnicmp(word, "GRAPH", 5) == 0) return kSectionGraph;
  if (_strnicmp(word, "TABLE", 5) == 0) return kSectionTable;
  if (_stricmp(word, "NOEDITTABLE") == 0) return kSectionTableNoEdit;
  return kSectionNone;
}

// Lists the sections of one template as offsets into its file, which RIR_WriteTemplateItemList
// later uses to copy the text. On success the caller owns the block, even when count is 0; on
// failure items is null and count 0, though header may already be filled.
int LoadTemplateFile(const char* path, uint16_t* count, HGLOBAL* items, char* header) {
  *count = 0;
  *items = nullptr;
  std::string text;
  if (!path || !read_file(path, text)) return 0;
  copy_header(text, header);

  std::vector<TemplateItem> done;
  TemplateItem current;
  bool open = false, fits = true;
  scan_markers(text, 1, [&](const Marker& m) {
    if (ends_with_i(m.word, "EndSection")) {
      if (!open) return;
      size_t lf = text.find('\n', m.close);
      // An EndSection line without its LF does not close the section, so such a section is left
      // out of the list.
      if (lf == std::string::npos) return;
      size_t length = lf + 1 - current.start;
      // One section that does not fit 32 bits fails the whole load, as a shortened offset would
      // make a later write copy the wrong text.
      if (length > 0xFFFFFFFFu || current.start >= 0xFFFFFFFFu) fits = false;  // the record's fields cannot hold it
      current.length = static_cast<uint32_t>(length);
      // Zero tells RIR_WriteTemplateItemList to copy the section unchanged. Every item listed here
      // ends with 0, so it is for the caller to set it after changing one.
      current.edited = 0;
      copy_field(current.sourceFile, sizeof current.sourceFile, path);
      done.push_back(current);
      open = false;
    } else if (ends_with_i(m.word, "BeginSection")) {
      // A new BeginSection discards a section that was still open, and clearing the record keeps
      // values of the previous one out of it.
      memset(&current, 0, sizeof current);
      open = true;
      current.edited = 1;
      current.start = static_cast<uint32_t>(line_start(text, m.open));
      current.kind = kind_of(m.rest);
      copy_field(current.title, sizeof current.title, title_of(m.rest));
    } else if (open && ends_with_i(m.word, "%EndRepeat")) {
      size_t comma = m.rest.find(',');
      size_t bracket = m.rest.find(']');
      if (comma == std::string::npos || bracket == std::string::npos || comma > bracket) return;
      // Marks the part an edit replaces, counted from the section's start. For "1,10]" it is the
      // "10": length 2, rows 10. With only one number there is no comma and nothing is marked.
      current.itemOffset = static_cast<uint32_t>(m.restStart + comma + 1 - current.start);
      current.itemLength = static_cast<uint32_t>(bracket - comma - 1);
      uint16_t rows = static_cast<uint16_t>(SafeAtoi(m.rest.c_str() + comma + 1));
      // A table has no chart, so its row count lies in the first two bytes of the chart member.
      // RIR_WriteTemplateItemList reads it back the same way.
      memcpy(&current.chart, &rows, sizeof rows);
    } else if (open && ends_with_i(m.word, "Graph")) {
      current.itemOffset = static_cast<uint32_t>(m.restStart - current.start);
      std::string line = m.rest;
      // The closing ']' is not part of the replaceable text, so that an edited specification still
      // ends with it.
      if (!line.empty() && line.back() == ']') line.pop_back();
      current.itemLength = static_cast<uint32_t>(line.size());
      ParseSectionChartSpec(m.rest.c_str(), &current.chart, 0);
    }
  });
  if (!fits || !to_global(done, items)) {
    *items = nullptr;
    return 0;
  }
  *count = static_cast<uint16_t>(done.size());
  return 1;
}

// Copies the template to outputPath chapter by chapter, keeping the sections selected in the
// session and expanding their repeat blocks. A kept chapter consists of its head, its selected
// sections and its tail; a chapter with none selected disappears altogether. Sections must have
// been listed before, or it returns 0 without touching the output.
int TrimSections(const char* outputPath, const ReportTemplateSession& session, const char* templateName,
                 const TemplateTextSink& onText) {
  if (!session.sections || session.sectionCount == 0) return 0;
  const auto* entries = static_cast<const TemplateSectionEntry*>(GlobalLock(session.sections));
  if (!entries) return 0;
  struct Unlock {
    HGLOBAL h;
    // Unlocks on every return below; entries, and pointers into it such as repeat_entry, are valid
    // only until then.
    ~Unlock() { GlobalUnlock(h); }
  } unlock{session.sections};

  const std::string path = ReportFiles_TemplateFolder() + templateName;
  DWORD error = 0;
  FileHandle in(open_with_retries(path.c_str(), GENERIC_READ, &error));
  if (!in) {
    show_error("Can't load template file (err = %d)", error, "Load");
    return 0;
  }
  FileHandle out(CreateFileA(outputPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) {
    show_error("Can't Save template file (err = %d)", GetLastError(), "Save");
    return 0;
  }
  std::string text;
  if (!ReadWholeFile(in.get(), text)) {
    show_error("Can't load template file (err = %d)", GetLastError(), "Load");
    // The handle was opened without delete sharing, so it has to be closed before the file can be
    // deleted.
    out.reset();
    DeleteFileA(outputPath);
    return 0;
  }
  in.reset();

  const bool debug_style = session.styleName.find("DebugStats") != std::string::npos;
  auto find_entry = [&](const std::string& name, uint16_t kind) -> const TemplateSectionEntry* {
    // The same marker name may occur once as a graph and once as a table, so both name and kind
    // must agree. The names were stored by RIR_ReadTemplateSectionList together with their
    // "BeginSection" ending, so the name passed in must carry it too.
    for (uint16_t i = 0; i < session.sectionCount; ++i)
      if (_stricmp(entries[i].markerName, name.c_str()) == 0 && entries[i].kind == kind) return &entries[i];
    return nullptr;
  };

  TemplateOutput output(out.get(), onText);
  std::string& result = output.text();
  size_t first = text.find("BeginChapter");
  // Everything before the first chapter's line is copied as it is; without any chapter that is the
  // whole template.
  size_t pos = first == std::string::npos ? text.size() : line_start(text, first);
  write_template_line(result, text.substr(0, pos));

  while (first != std::string::npos) {
    pump_messages();
    const size_t chapter_start = line_start(text, first);
    size_t end_marker = text.find("EndChapter", first);
    // A chapter without its EndChapter reaches to the end of the text, and so becomes the last
    // one.
    const size_t chapter_end = end_marker == std::string::npos ? text.size() : line_end(text, end_marker);
    const std::string chapter = text.substr(chapter_start, chapter_end - chapter_start);

    std::string collected;
    auto add_piece = [&](const std::string& piece) {
      collected += piece;
      // Ends each piece with an LF, so that the next one starts on its own line.
      if (collected.empty() || collected.back() != '\n') collected += '\n';
    };
    bool any_selected = false, any_section = false;
    // Holds the entry of the section looked up last. This single entry numbers all repeat blocks
    // of the chapter, since they are expanded only after its sections were gathered.
    const TemplateSectionEntry* repeat_entry = nullptr;
    size_t cursor = 0;
    for (size_t begin = chapter.find("BeginSection"); begin != std::string::npos;
         begin = chapter.find("BeginSection", cursor)) {
      pump_messages();
      const size_t section_start = line_start(chapter, begin);
      // The head is gathered before it is known whether a section is selected; any_section keeps
      // it from being added twice.
      if (!any_section) add_piece(chapter.substr(0, section_start));  // the chapter head
      any_section = true;
      size_t end_section = chapter.find("EndSection", begin);
      const size_t section_end = end_section == std::string::npos ? chapter.size() : line_end(chapter, end_section);

      size_t name_start = chapter.rfind("%%", begin);
      // The name starts after the marker's "%%", but a "%%" on an earlier line belongs to another
      // marker, in which case the start of this line is used.
      name_start = (name_start == std::string::npos || name_start < section_start) ? section_start : name_start + 2;
      std::string name = chapter.substr(name_start, std::min<size_t>(begin + 12 - name_start, 260));
      // 12 is the length of "BeginSection". The bracket is passed over because ParseSectionKind
      // compares from the first character.
      size_t flag = begin + 12;
      if (flag < chapter.size() && chapter[flag] == '[') ++flag;
      std::string flag_text = chapter.substr(flag, line_end(chapter, flag) - flag);
      while (!flag_text.empty() && (flag_text.back() == '\n' || flag_text.back() == '\r')) flag_text.pop_back();

      bool selected;
      // These sections never appear in the session's list, as RIR_ReadTemplateSectionList leaves
      // them out; the style name decides on them instead.
      if (_strnicmp(name.c_str(), "DebugStats", 10) == 0) {
        selected = debug_style;
      } else {
        repeat_entry = find_entry(name, ParseSectionKind(flag_text.c_str()));
        selected = repeat_entry && repeat_entry->selected;
      }
      if (selected) {
        add_piece(chapter.substr(section_start, section_end - section_start));
        any_selected = true;
      }
      cursor = section_end;
      if (cursor >= chapter.size()) break;
    }
    if (any_selected) {
      add_piece(chapter.substr(cursor));  // the chapter tail through its EndChapter line
      expand_repeat_blocks(output, repeat_entry, collected);
      // Spill is called after each kept chapter but writes only once the buffer is full.
      if (!output.Spill()) break;
    }
    first = text.find("BeginChapter", chapter_end);
    pos = chapter_end;
  }
  // pos stands behind the last chapter handled, so this adds the text after it. The test for a
  // failed write matters because the loop may have been left early by one.
  if (pos < text.size() && !output.failed()) write_template_line(result, text.substr(pos));

  // The file lives for one run of this process and is deleted with it: a
  // flush to the disk would cost more than the whole rest of a short run.
  if (!output.Spill(true)) {
    out.reset();
    DeleteFileA(outputPath);
    show_error("Can't Save template file (err = %d)", output.error(), "Save");
    return 0;
  }
  return 1;
}

// Replaces each LANG_STR<name> in the file with the text of that name and writes the result back
// to the same path. Inserted text goes straight to the result and is not searched again, so a
// reference inside a value stays as it is.
int ReplaceLanguageVar(const char* path, const ReportTemplateSession& session, LanguageNameMapper mapper,
                       std::string* replaced) {
  char rpl[MAX_PATH];
  snprintf(rpl, sizeof rpl, "%s%s.RPL", ReportFiles_TemplateFolder().c_str(), session.languageName.c_str());
  LanguageVars_Load(rpl);

  DWORD error = 0;
  std::string text;
  {
    // The inner scope closes the file before it is replaced further down.
    FileHandle in(open_with_retries(path, GENERIC_READ, &error));
    if (!in || !ReadWholeFile(in.get(), text)) {
      // An open failure was saved in error by open_with_retries; a failed read has its code in the
      // thread's last error.
      show_error("Can't load template file (err = %d)", in ? GetLastError() : error, "Load");
      SetSummaryErrorId(kTextFailedOpen, path);
      return 0;
    }
  }
  static const char kRef[] = "LANG_STR<";
  std::string result, name, value;
  size_t pos = 0;
  for (;;) {
    size_t ref = text.find(kRef, pos);
    if (ref == std::string::npos) break;
    size_t close = text.find('>', ref + strlen(kRef));
    if (close == std::string::npos) break;  // an unended reference stays as it is
    pump_messages();
    result.append(text, pos, ref - pos);
    name = text.substr(ref + strlen(kRef), close - ref - strlen(kRef));
    std::string looked_up = name;
    // The mapper may put another name in place of the one found; without a mapper, or when it
    // changes nothing, the name itself is looked up.
    if (mapper) mapper(session.session, name.c_str(), looked_up);
    LanguageVars_Get(looked_up, value);
    if (value.size() > kLanguageValueMax) value.resize(kLanguageValueMax);
    result += value;
    // Continues after the '>'. In "a LANG_STR<x> b" the pieces "a ", the value of x and " b" are
    // joined.
    pos = close + 1;
  }
  result.append(text, pos, std::string::npos);
  // The working template is the run's own scratch, deleted with the run.
  if (!vxw::ReplaceFileWhole(path, result, nullptr, vxw::Durability::kRunScratch)) {
    show_error("Can't Save template file (err = %d)", GetLastError(), "Save");
    SetSummaryErrorId(kTextFailedWrite);
    return 0;
  }
  // The caller receives the text only once the file holds it; on failure the string is left alone.
  if (replaced) *replaced = std::move(result);
  return 1;
}

extern "C" {

// Returns a constant that the caller must not free. PrepareTempReportFiles uses this name for
// every log format except 7 and 8.
QUILLAN_API const char* WINAPI RIR_GetTemplateFilename(void) try { return "template.var"; } QUILLAN_BARRIER(nullptr)

QUILLAN_API int WINAPI RIR_ReadTemplateSectionList(const char* path, uint16_t* count, HGLOBAL* entries,
                                                   char* header) try {
  if (!count || !entries) return 0;
  *count = 0;
  *entries = nullptr;
  std::string text;
  if (!path || !read_file(path, text)) return 0;
  copy_header(text, header);

  std::vector<TemplateSectionEntry> done;
  TemplateSectionEntry current;
  bool open = false;
  scan_markers(text, 0, [&](const Marker& m) {
    if (_strnicmp(m.word.c_str(), "DebugStats", 10) == 0) return;
    if (ends_with_i(m.word, "EndSection")) {
      // As in LoadTemplateFile, a section counts only when its end marker's line is closed by an
      // LF.
      if (open && text.find('\n', m.close) != std::string::npos) {
        done.push_back(current);
        open = false;
      }
    } else if (ends_with_i(m.word, "BeginSection")) {
      memset(&current, 0, sizeof current);
      open = true;
      copy_field(current.markerName, sizeof current.markerName, m.word);
      current.kind = kind_of(m.rest);
      std::string title = title_of(m.rest);
      size_t lt = title.find('<');
      std::string key;
      // Takes the name between '<' and '>': the title "LANG_STR<Hits>" gives the key "Hits". A
      // title without '<' leaves the key empty.
      if (lt != std::string::npos) key = title.substr(lt + 1, title.find('>', lt + 1) - lt - 1);
      copy_field(current.titleKey, sizeof current.titleKey, key);
    } else if (open && ends_with_i(m.word, "%EndRepeat")) {
      repeat_numbers(m.rest, &current.repeatFirst, &current.topCount, &current.repeatInner);
    } else if (open && ends_with_i(m.word, "Graph")) {
      ChartSpec spec;
      ParseSectionChartSpec(m.rest.c_str(), &spec, 0);
      current.threeD = spec.threeD;
      current.graphKind = spec.graphKind;
      // For a graph the last row serves as the row count, in the same field that a table fills
      // from its repeat marker.
      current.topCount = spec.lastRow;
    }
  });
  // A readable template without sections is a success with count 0 and no block, so the caller
  // must not rely on a handle being there.
  if (done.empty()) return 1;
  if (!to_global(done, entries)) {
    *entries = nullptr;
    return 0;
  }
  *count = static_cast<uint16_t>(done.size());
  return 1;
} QUILLAN_BARRIER(0)

QUILLAN_API int WINAPI RIR_ReadTemplateItemList(const char* basePath, const char* userPath, uint16_t* count,
                                                HGLOBAL* items, char* header) try {
  if (!count || !items) return 0;
  // Loads the base template's items and marks those in use. With a user template, its header
  // replaces the base's, since both loads fill the same buffer.
  if (!LoadTemplateFile(basePath, count, items, header)) return 0;
  auto* base = static_cast<TemplateItem*>(GlobalLock(*items));
  if (!base) {
    GlobalFree(*items);
    *items = nullptr;
    *count = 0;
    return 0;
  }
  if (!userPath) {
    // Without a user template every section is in use except the two kinds that cannot be edited.
    for (uint16_t i = 0; i < *count; ++i)
      base[i].included = (base[i].kind == kSectionGraphNoEdit || base[i].kind == kSectionTableNoEdit) ? 0 : 1;
    GlobalUnlock(*items);
    return 1;
  }
  uint16_t user_count = 0;
  HGLOBAL user_block = nullptr;
  if (!LoadTemplateFile(userPath, &user_count, &user_block, header)) {
    GlobalUnlock(*items);
    GlobalFree(*items);
    *items = nullptr;
    *count = 0;
    return 0;
  }
  const auto* user = static_cast<const TemplateItem*>(GlobalLock(user_block));
  for (uint16_t i = 0; i < *count; ++i) {
    base[i].included = 0;
    for (uint16_t u = 0; user && u < user_count; ++u) {
      if (user[u].kind == kSectionGraphNoEdit || user[u].kind == kSectionTableNoEdit) continue;
      // Items are paired by kind and title, without regard to case in the title, and the first
      // match in the user's file wins.
      if (user[u].kind != base[i].kind || _stricmp(user[u].title, base[i].title) != 0) continue;
      // The whole record is taken over, with its source file and offsets, so a later write copies
      // this section from the user's template. The order remains that of the base list.
      base[i] = user[u];
      base[i].included = 1;
      break;
    }
  }
  if (user) GlobalUnlock(user_block);
  // The user's records were copied by value, so their block can go.
  GlobalFree(user_block);
  GlobalUnlock(*items);
  return 1;
} QUILLAN_BARRIER(0)

QUILLAN_API int WINAPI RIR_WriteTemplateItemList(const char* path, uint16_t count, HGLOBAL items,
                                                 const char* header) try {
  if (!path || !items || count == 0) return 0;  // no first or last item to take head and tail from
  const auto* list = static_cast<const TemplateItem*>(GlobalLock(items));
  if (!list) return 0;
  struct Unlock {
    HGLOBAL h;
    ~Unlock() { GlobalUnlock(h); }
  } unlock{items};

  // Source files are read once each.
  std::vector<std::pair<std::string, std::string>> sources;
  auto source = [&](const char* name, const std::string** text) {
    // The pointer handed out is good only until the next file is added, as the vector may then
    // move its strings. stretch therefore uses it at once and keeps none.
    for (const auto& s : sources)
      if (_stricmp(s.first.c_str(), name) == 0) return (*text = &s.second, true);
    std::string body;
    if (!read_file(name, body)) return false;
    sources.emplace_back(name, std::move(body));
    *text = &sources.back().second;
    return true;
  };
  auto stretch = [&](std::string& out, const char* file, size_t offset, size_t length) {
    const std::string* text = nullptr;
    // Offset and length are checked against the file as it is now; if it has become too short
    // since it was listed, the write fails. A length of npos means up to the end.
    if (!source(file, &text) || offset > text->size()) return false;
    if (length == std::string::npos) length = text->size() - offset;
    if (offset + length > text->size()) return false;
    out.append(*text, offset, length);
    return true;
  };

  std::string result;
  // The text before the first section comes from the first item's file, even when that item is not
  // included.
  if (!stretch(result, list[0].sourceFile, 0, list[0].start)) return 0;
  if (header) {
    size_t open = find_i(result, "<VXHDR>");
    // Only the text between the tags is exchanged; if the pair is missing from the head, the new
    // header is dropped.
    size_t close = open == std::string::npos ? open : find_i(result, "</VXHDR>", open + 7);
    if (close != std::string::npos) result.replace(open + 7, close - open - 7, header);
  }
  for (uint16_t i = 0; i < count; ++i) {
    const TemplateItem& item = list[i];
    if (item.included != 1) continue;
    if (item.edited == 0) {
      if (!stretch(result, item.sourceFile, item.start, item.length)) return 0;
      continue;
    }
    // Added in 64 bits, because the sum of two 32-bit fields could wrap and pass the test. It also
    // keeps item.length - after below from going under zero.
    if (static_cast<uint64_t>(item.itemOffset) + item.itemLength > item.length) return 0;
    if (!stretch(result, item.sourceFile, item.start, item.itemOffset)) return 0;
    char text[600] = "";
    if (item.kind == kSectionGraph || item.kind == kSectionGraphNoEdit) {
      const ChartSpec& c = item.chart;
      // The titles are limited to 99 characters each, which keeps the line within the buffer, and
      // snprintf would cut anything longer.
      snprintf(text, sizeof text, "%s, {%.99s}, %s, %s {%.99s}, %s {%.99s}, %d-%d,%lx%s",
               ChartSpec_GraphKindName(c.graphKind), c.title, c.threeD ? "3D" : "2D",
               c.timeline ? "Timeline" : "Items", c.categoryAxisTitle, ChartSpec_ValueKindName(c.valueKind),
               c.valueAxisTitle, c.firstRow, c.lastRow, static_cast<unsigned long>(c.colour),
               c.total ? ":Total" : "");
    } else if (item.kind == kSectionTable || item.kind == kSectionTableNoEdit) {
      uint16_t rows;
      memcpy(&rows, &item.chart, sizeof rows);
      snprintf(text, sizeof text, "%u", rows);
    }
    result += text;
    size_t after = static_cast<size_t>(item.itemOffset) + item.itemLength;
    // Copies the section's remainder behind the replaced part: with length 200, offset 50 and item
    // length 2, it resumes at 52 and takes 148 bytes. The new text may be of any length, since
    // offsets refer to the source only.
    if (!stretch(result, item.sourceFile, item.start + after, item.length - after)) return 0;
  }
  const TemplateItem& last = list[count - 1];
  // The text behind the last section comes from the last item's file, included or not.
  if (!stretch(result, last.sourceFile, static_cast<size_t>(last.start) + last.length, std::string::npos)) return 0;
  // The target is touched only now, after everything was gathered in memory. An earlier return
  // leaves it as it was, and path may name one of the source files.
  return vxw::ReplaceFileWhole(path, result) ? 1 : 0;
} QUILLAN_BARRIER(0)

}  // extern "C"
