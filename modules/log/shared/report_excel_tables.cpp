// Extraction of a report's marked tables into comma-delimited files, a
// text version and the control file of the Excel macro workbook.
#include "report_excel_tables.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "language.h"
#include "shared_ids.h"
#include "module_state.h"
#include "progress_dialog.h"
#include "quillan_ini.h"
#include "report_handoff.h"
#include "report_loop.h"
#include "vx_file_blocks.h"
#include "vx_handles.h"
#include "vx_messages.h"
#include "vx_paths.h"

namespace vxlog {
namespace {

// Find compares case, so the markers and tags must stand in the report exactly as spelled here.
// kTableEnd and kNoTitles leave off the closing '>'.
constexpr char kStatsOpen[] = "<!-- VX_TABLE_STATS>";
constexpr char kStatsClose[] = "</VX_TABLE_STATS -->";
constexpr char kTableEnd[] = "</TABLE";
constexpr char kNoTitles[] = "<!-- VX_NO_COLUMN_TITLES --";
constexpr char kSheetOpen[] = "<!-- VX_EXCEL_SHEET_NAME>";
constexpr char kSheetClose[] = "</VX_EXCEL_SHEET_NAME -->";
constexpr char kImageOpen[] = "<IMG SRC=\"";
constexpr char kSection[] = "Vexlanes";

enum ItemKind { kImage = 1, kTable = 2 };

// Both pointers lead into the report text that ExtractReportTables holds in memory, and are good
// only until that is freed.
struct Item {
  const char* start;  // the marker
  const char* end;    // just past the table's end, or the image's closing quote
  ItemKind kind;
  size_t length;
};

// strstr bounded by `end`.
const char* Find(const char* from, const char* end, const char* what) {
  const size_t n = strlen(what);
  // A null start is allowed and gives null, so a failed search can be handed straight to the next
  // one.
  if (!from || from >= end) return nullptr;
  const char* at = std::search(from, end, what, what + n);
  return at == end ? nullptr : at;
}

// Gathers tables and WMF images in two passes, each limited to kMaxReportItems, and then sorts
// them together. An item's place in the result, counted from 1, becomes its section number in the
// control file.
std::vector<Item> CollectItems(const char* text, const char* end) {
  std::vector<Item> items;
  int tables = 0, images = 0;
  for (const char* at = Find(text, end, kStatsOpen); at && tables < kMaxReportItems;
       at = Find(at + 1, end, kStatsOpen)) {
    const char* close = Find(at, end, kTableEnd);
    const char* bracket = close ? static_cast<const char*>(memchr(close, '>', end - close)) : nullptr;
    // A table without its end closes the pass: the tables found so far are kept.
    if (!bracket) break;
    items.push_back({at, bracket + 1, kTable, static_cast<size_t>(bracket + 1 - at)});
    ++tables;
    // The search goes on behind this table, so a marker inside it does not start another item.
    at = bracket;
  }
  for (const char* at = Find(text, end, kImageOpen); at && images < kMaxReportItems;
       at = Find(at + 1, end, kImageOpen)) {
    const char* name = at + strlen(kImageOpen);
    // The name ends with its attribute: a chart tag may carry more after it.
    const char* close = Find(name, end, "\"");
    if (!close) break;
    const char* dot = nullptr;
    for (const char* p = name; p < close; ++p)
      if (*p == '.') dot = p;
    // A distance of 4 is the dot and three letters: in "chart.wmf" the dot is at 5 and the closing
    // quote at 9. Other image types are passed over and do not count towards the limit.
    if (dot && close - dot == 4 && _strnicmp(dot + 1, "WMF", 3) == 0) {
      items.push_back({at, close, kImage, static_cast<size_t>(close - at)});
      ++images;
    }
  }
  // An exchange sort keeps the document order stable for equal starts.
  for (size_t i = 0; i < items.size(); ++i)
    for (size_t j = i + 1; j < items.size(); ++j)
      if (items[j].start < items[i].start) std::swap(items[i], items[j]);
  return items;
}

std::string FolderOf(const std::string& path) { return vxh::GetPathFolder(path); }
std::string NameOf(const std::string& path) { return vxh::GetPathFileName(path); }
std::string Stem(std::string path) {
  vxh::StripExtension(path);
  return path;
}

std::string Unsigned(unsigned long value) { return std::to_string(value); }

// Text written to a file we opened; a short write is left to the close.
void Put(HANDLE file, const std::string& text) {
  DWORD put = 0;
  if (file != INVALID_HANDLE_VALUE && !text.empty())
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
}

// Writes the control file for the macro workbook. With an empty path, when Excel was not found,
// each call does nothing, so the extraction runs the same way without it.
class IniWriter {
 public:
  explicit IniWriter(std::string path) : path_(std::move(path)) {}
  bool active() const { return !path_.empty(); }
  void Set(const std::string& section, const char* key, const std::string& value) const {
    if (active()) WritePrivateProfileStringA(section.c_str(), key, value.c_str(), path_.c_str());
  }
  void Clear(const std::string& section) const {
    // A null key removes the whole section, so no keys of an earlier report remain beside the new
    // ones.
    if (active()) WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, path_.c_str());
  }

 private:
  std::string path_;
};

// The COLSPAN of a cell's opening tag [tag, tag_end), 1 when it has none.
unsigned long CellSpan(const char* tag, const char* tag_end) {
  static const char kSpan[] = "COLSPAN";
  const size_t n = sizeof kSpan - 1;
  for (const char* p = tag; p + n <= tag_end; ++p) {
    if (_strnicmp(p, kSpan, n) != 0) continue;
    p += n;
    while (p < tag_end && (*p == ' ' || *p == '=' || *p == '"' || *p == '\'')) ++p;
    unsigned long span = 0;
    // The loop ends once the value reaches 1000, so a long row of digits cannot overflow; 9999 is
    // the largest result. ExtractTable cuts it to the row.
    for (; p < tag_end && isdigit(static_cast<unsigned char>(*p)) && span < 1000; ++p) span = span * 10 + (*p - '0');
    return span ? span : 1;
  }
  return 1;
}

void ShowCreateFailure(HWND progress, const std::string& file) {
  char text[MAX_PATH + 200];
  snprintf(text, sizeof text, LoadLngString(IDS_CREATE_FAILED, 0), file.c_str());
  MessageBoxA(progress, text, kMessageCaption, MB_OK | MB_ICONERROR);
}

// One table into its .CMA file and the text version; false when the
// .CMA file could not be made.
bool ExtractTable(HWND progress, const Item& item, int n, const std::string& report, HANDLE text,
                  const IniWriter& ini) {
  char suffix[8];
  snprintf(suffix, sizeof suffix, "%02d.CMA", n);
  // Six characters of the report's name and the two-digit number: "REPORT1.HTM" with n = 3 gives
  // "REPORT03.CMA".
  const std::string cma_name = NameOf(Stem(report)).substr(0, 6) + suffix;
  const std::string cma_path = FolderOf(report) + cma_name;
  vxh::FileHandle cma(CreateFileA(cma_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!cma) {
    ShowCreateFailure(progress, cma_path);
    return false;
  }
  const std::string section = std::to_string(n);
  const char* stats = item.start + strlen(kStatsOpen);
  const char* stats_end = Find(stats, item.end, kStatsClose);
  const std::string widths = stats_end ? std::string(stats, stats_end) : std::string();
  ini.Set(section, "File", cma_name);
  ini.Set(section, "ColumnWidths", widths);
  const char* p = widths.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  // The widths text begins with the number of columns. The digit test comes first because strtoul
  // also takes a sign, and "-1" would become a huge count.
  const unsigned long columns = isdigit(static_cast<unsigned char>(*p)) ? strtoul(p, nullptr, 10) : 0;
  ini.Set(section, "NumColumns", Unsigned(columns));
  unsigned long rows = 0;
  // With no columns the .CMA file stays empty and NumRows is 0, but the table still counts as
  // extracted.
  if (columns) {
    const char* body = stats_end ? stats_end + strlen(kStatsClose) : stats;
    const bool titles = Find(body, item.end, kNoTitles) == nullptr;
    ini.Set(section, "BoldFaceHeader", titles ? "1" : "0");
    if (const char* sheet = Find(body, item.end, kSheetOpen)) {
      sheet += strlen(kSheetOpen);
      const char* sheet_end = Find(sheet, item.end, kSheetClose);
      const std::string name = sheet_end ? std::string(sheet, sheet_end) : std::string();
      Put(text, "-------->> " + name + " <<--------\r\n");
      // Cutting the name to 24 keeps "12 - " and the name at 29 characters, within the 31 Excel
      // allows for a sheet name.
      ini.Set(section, "Table", section + " - " + name.substr(0, 24));
      char status[600];
      snprintf(status, sizeof status, LoadLngString(IDS_TABLE_STATUS, 2), cma_name.c_str(), name.c_str());
      SetStatusDialogText(status);
    }
    // `at` only moves forward. The title loop leaves it behind the last title, and the rows are
    // read from there.
    const char* at = body;
    if (titles) {
      std::string line;
      for (unsigned long c = 0; c < columns; ++c) {
        // The titles are the first bold texts of the table, one for each column; when there are
        // fewer the line is just shorter.
        const char* b = Find(at, item.end, "<B>");
        if (!b) break;
        b += 3;
        const char* b_end = Find(b, item.end, "</B>");
        if (!b_end) break;
        if (c) line += ", ";
        line += ConvertTableCell(b, b_end);
        at = b_end + 4;
      }
      line += "\r\n";
      Put(cma.get(), line);
      Put(text, line);
    }
    Put(text, std::string(60, '-') + "\r\n");
    // Rows are cut by counting cells up to `columns`, not by row tags. The loop ends when no cell
    // is left; a last row that is too short is still written but not counted in NumRows.
    for (;;) {
      std::string line;
      unsigned long cells = 0;
      while (cells < columns) {
        const char* cell = Find(at, item.end, "<TD");
        const char* open_end = cell ? static_cast<const char*>(memchr(cell, '>', item.end - cell)) : nullptr;
        const char* cell_end = open_end ? Find(open_end, item.end, "</TD>") : nullptr;
        if (!cell_end) break;
        if (cells) line += ", ";
        line += ConvertTableCell(open_end + 1, cell_end);
        at = cell_end + 5;
        // A cell spanning columns (the Total label) keeps the columns after
        // it in place: the spanned ones follow it empty.
        const unsigned long span = std::min(CellSpan(cell, open_end), columns - cells);
        // In a table of 5 columns a Total cell with COLSPAN=3 gives "Total, , , x, y", so x stays
        // in the fourth column.
        for (unsigned long k = 1; k < span; ++k) line += ", ";
        cells += span;
      }
      if (!cells) break;
      line += "\r\n";
      Put(cma.get(), line);
      Put(text, line);
      if (cells == columns) ++rows;
      else break;
    }
  }
  ini.Set(section, "NumRows", Unsigned(rows));
  return true;
}

}  // namespace

// Reduces a cell to plain text on one line. Tags, tabs and line breaks go, and commas too because
// the comma separates the fields: "1,234" becomes "1234". A tag still open at `end` is dropped.
std::string ConvertTableCell(const char* begin, const char* end) {
  std::string out;
  bool in_tag = false;
  const char* tag_start = nullptr;
  for (const char* p = begin; p < end; ++p) {
    const char c = *p;
    if (in_tag) {
      if (c == '>') {
        in_tag = false;
        // In "<BR>" the '>' is 3 behind the '<', so only the bare tag, in either case, becomes " -
        // ". Tags with more in them just vanish.
        if (p - tag_start == 3 && _strnicmp(tag_start, "<BR", 3) == 0) out += " - ";
      }
      continue;
    }
    if (c == '<') {
      in_tag = true;
      tag_start = p;
    } else if (c == '&' && end - p >= 6 && strncmp(p, "&nbsp;", 6) == 0) {
      out += ' ';
      // The loop's own step passes the sixth character of "&nbsp;".
      p += 5;
    } else if (c != '\t' && c != '\n' && c != '\r' && c != ',') {
      out += c;
    }
  }
  return out;
}

// Returns `type` when all items were extracted. kDocOther means the report could not be read or
// has no items, a file could not be made, or the user cancelled. `ini_path_out` needs MAX_PATH
// bytes and stays empty when Excel is not found.
WORD ExtractReportTables(HWND progress, const char* path, WORD type, WORD view, char* ini_path_out) {
  if (ini_path_out) ini_path_out[0] = '\0';
  const std::string report = path ? path : "";
  HGLOBAL memory = nullptr;
  DWORD size = 0;
  // The whole text stays in memory until the function returns, so the items remain good while the
  // report file itself is renamed below.
  const char* text = vxh::ReadWholeFile(report.c_str(), &memory, true, FILE_SHARE_READ, &size);
  if (!text) return kDocOther;
  struct Freer {
    HGLOBAL* m;
    ~Freer() { vxh::FreeGlobalText(m); }
  } freer{&memory};
  const std::vector<Item> items = CollectItems(text, text + size);
  if (items.empty()) return kDocOther;

  char excel[MAX_PATH];
  std::string ini_path;
  if (FindExcelProgram(excel)) {
    ini_path = FolderOf(excel) + "VX_EXCEL.INI";
    if (ini_path_out) lstrcpynA(ini_path_out, ini_path.c_str(), MAX_PATH);
  }
  const IniWriter ini(ini_path);
  ini.Set(kSection, "Output", report);
  ini.Set(kSection, "fViewIt", Unsigned(view));
  ini.Set(kSection, "HWND", Unsigned(LOWORD(reinterpret_cast<UINT_PTR>(progress))));
  ini.Set(kSection, "STATIC",
          Unsigned(LOWORD(reinterpret_cast<UINT_PTR>(progress ? GetDlgItem(progress, IDT_PROGRESS_STATUS) : nullptr))));
  ini.Set(kSection, "NumTables", Unsigned(static_cast<unsigned long>(items.size())));
  ini.Set(kSection, "Graphs", Unsigned(static_cast<unsigned long>(GetModuleProfileInt("Defaults", "ExcelGraphs", 1))));
  std::string reports_dir = FolderOf(report);
  // A drive root such as "C:\" has 3 characters and keeps its backslash, as "C:" would mean the
  // current folder of that drive.
  if (reports_dir.size() > 3 && reports_dir.back() == '\\') reports_dir.pop_back();
  ini.Set(kSection, "ReportsDir", reports_dir);

  // The HTML stays beside the extracted files.
  const std::string html = Stem(report) + ".HTM";
  // MoveFileA fails when the new name exists, so an older .HTM is deleted first. A report already
  // named .HTM, in any case, must skip this or it would delete itself.
  if (_stricmp(html.c_str(), report.c_str()) != 0) {
    DeleteFileA(html.c_str());
    MoveFileA(report.c_str(), html.c_str());
  }
  const std::string text_path = Stem(report) + ".TXT";
  vxh::FileHandle text_file(CreateFileA(text_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!text_file) {
    ShowCreateFailure(progress, text_path);
    return kDocOther;
  }
  SetStatusDialogCaption(LoadLngString(type == kDocText ? IDS_TEXT_REPORT : IDS_COMMA_REPORT, 2));
  // A 3 left by an earlier run would stop the loop at its first item.
  SetProgressResult(0);

  bool all_done = true;
  const int count = static_cast<int>(items.size());
  for (int n = 1; n <= count; ++n) {
    // The loop holds the GUI thread, so a click on Cancel is handled only here. It sets the result
    // to 3, which the next line tests.
    vxh::PumpMessages();
    if (ProgressResult() == 3) {
      all_done = false;
      break;
    }
    const Item& item = items[n - 1];
    const std::string section = std::to_string(n);
    ini.Clear(section);
    if (item.kind == kImage) {
      const char* name = item.start + strlen(kImageOpen);
      // An image gets only its file name in the control file; the text version shows just the
      // blank lines written below.
      ini.Set(section, "Image", NameOf(std::string(name, item.end)));
    } else if (!ExtractTable(progress, item, n, report, text_file.get(), ini)) {
      all_done = false;
      break;
    }
    Put(text_file.get(), "\r\n\r\n");
    // A full bar would end the dialog's wait: that is the final message's job.
    const WPARAM percent = std::min<WPARAM>(99, static_cast<WPARAM>(n) * 100 / count);
    if (progress) PostMessageA(progress, kMsgWordPercent, percent, 0);
  }
  // The text version is closed before the final message, so it is complete when the dialog is told
  // of the end.
  text_file.reset();
  // Sent, not posted, so the dialog has set its result (2 for lParam 1, 3 for 0) before the next
  // line puts it back to 0. Posted, it would arrive later and leave that result standing.
  if (progress) SendMessageA(progress, kMsgWordPercent, 100, all_done ? 1 : 0);
  SetProgressResult(0);
  return all_done ? type : WORD{kDocOther};
}

void ShowInvalidDateMessage(HWND owner) {
  MessageBoxA(owner, LoadLngString(IDS_DATE_INVALID, 0), LoadLngString(IDS_DATE_INVALID_CAPTION, 1),
              MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace vxlog
