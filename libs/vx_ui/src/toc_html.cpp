// The contents page of a framed report: a link per page, and under it a
// link per marked place of the page. Report pages mark a place as
//   <a name="Anchor"><!--Chapter::Item--></a>
// and the contents page groups the items by chapter.
#include <cstdio>
#include <string>
#include <vector>

#include "vx_ui.h"
#include "whole_file.h"

namespace {

// Builds one HTML page that links to a list of report pages and to the places marked in them. Each
// listed page is read whole, page_title supplies its link text and marks_of collects its marks in
// page order. Neighbouring marks of the same chapter share one list. Text from the pages and the
// style settings passes through attribute on its way into a single string, which is written out
// only after the last page has been handled.
struct Mark {
  std::string anchor, chapter, item;
};


// Marks hold text the report already wrote as HTML; what could break out of
// an attribute or element is escaped once more.
std::string attribute(const std::string& text) {
  // An ampersand is left as it is, so an entity already present in the text stays an entity
  // instead of showing up as its spelling.
  std::string out;
  for (char c : text) {
    if (c == '"') out += "&quot;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

std::vector<Mark> marks_of(const std::string& page) {
  std::vector<Mark> marks;
  static const std::string kOpen = "<a name=\"";
  for (size_t at = 0; (at = page.find(kOpen, at)) != std::string::npos;) {
    const size_t name_start = at + kOpen.size();
    const size_t name_end = page.find('"', name_start);
    if (name_end == std::string::npos) break;
    // Moved on before the checks below, because continue resumes the search from here; otherwise
    // the same anchor would be found again without end.
    at = name_end;
    const size_t close = page.find('>', name_end);
    // When the page ends right after the bracket, close + 1 equals its length. compare accepts
    // that position and reports a difference, so the anchor is skipped.
    if (close == std::string::npos || page.compare(close + 1, 4, "<!--") != 0) continue;
    const size_t text_start = close + 5;
    const size_t text_end = page.find("-->", text_start);
    if (text_end == std::string::npos) break;
    const std::string text = page.substr(text_start, text_end - text_start);
    const size_t split = text.find("::");
    Mark m;
    m.anchor = page.substr(name_start, name_end - name_start);
    // The first "::" splits: "Sales::North::May" gives chapter "Sales" and item "North::May".
    // Without one, the whole text is the chapter and the item stays empty, which later yields a
    // chapter link with no list entry.
    m.chapter = split == std::string::npos ? text : text.substr(0, split);
    m.item = split == std::string::npos ? std::string() : text.substr(split + 2);
    marks.push_back(m);
  }
  return marks;
}

std::string page_title(const std::string& page, const std::string& fallback) {
  const size_t start = page.find("<title>");
  // A missing opening tag makes end npos as well, so the one test below covers both tags. The 7
  // further down is the length of the opening tag.
  const size_t end = start == std::string::npos ? start : page.find("</title>", start);
  if (end == std::string::npos) return fallback;
  return page.substr(start + 7, end - start - 7);
}

std::string file_name_of(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

std::string style_value(const char* ini, const char* style, const char* key, const char* fallback) {
  char value[128] = "";
  // Without a file name the call would read WIN.INI, and without a section name it would return
  // the list of sections, so the fallback is copied directly in those cases. Values are cut to 127
  // characters.
  if (ini && *ini && style && *style) GetPrivateProfileStringA(style, key, fallback, value, sizeof value, ini);
  else lstrcpynA(value, fallback, sizeof value);
  return value;
}

}  // namespace

BOOL WINAPI VXUI_GenerateTocHtml(const char* pages, const char* frame, const char* style, const char* style_ini,
                                 const char* out) {
  if (!pages || !*pages || !out || !*out) return FALSE;
  const std::string target = attribute(frame && *frame ? frame : "_self");
  std::string html = "<html>\n<head>\n<title>Contents</title>\n<style type=\"text/css\">\n";
  html += "body { background: " + attribute(style_value(style_ini, style, "TocBackground", "#FFFFFF")) +
          "; color: " + attribute(style_value(style_ini, style, "TocText", "#000000")) +
          "; font-family: " + attribute(style_value(style_ini, style, "TocFont", "Arial, sans-serif")) +
          "; font-size: 9pt; }\n";
  html += "a { color: " + attribute(style_value(style_ini, style, "TocLink", "#003399")) +
          "; text-decoration: none; }\nul { margin: 0 0 0 12px; padding: 0; }\n</style>\n</head>\n<body>\n";
  // The page list: names each ended by a zero, the list by another.
  for (const char* page = pages; *page; page += lstrlenA(page) + 1) {
    std::string text;
    // One page that cannot be read, or is above 64 MB, fails the whole job; the output file has
    // not been touched by then.
    if (!vxui::read_whole_file(page, &text, 64LL << 20)) return FALSE;
    const std::string name = attribute(file_name_of(page));
    html += "<p><b><a href=\"" + name + "\" target=\"" + target + "\">" +
            attribute(page_title(text, file_name_of(page))) + "</a></b></p>\n";
    std::string chapter;
    bool open = false;
    for (const Mark& m : marks_of(text)) {
      // The open flag is needed besides the comparison: a first mark with an empty chapter equals
      // the initial empty string and would otherwise get no list. Only neighbours are grouped, so
      // chapters A, A, B, A give three headings.
      if (!open || m.chapter != chapter) {
        if (open) html += "</ul>\n";
        chapter = m.chapter;
        html += "<p><a href=\"" + name + "#" + attribute(m.anchor) + "\" target=\"" + target + "\">" +
                attribute(chapter) + "</a></p>\n<ul>\n";
        open = true;
      }
      if (!m.item.empty())
        html += "<li><a href=\"" + name + "#" + attribute(m.anchor) + "\" target=\"" + target + "\">" +
                attribute(m.item) + "</a></li>\n";
    }
    if (open) html += "</ul>\n";
  }
  html += "</body>\n</html>\n";
  // Written beside and moved into place, so a failed write keeps the old page.
  const std::string temp = std::string(out) + ".tmp";
  HANDLE f = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return FALSE;
  DWORD written = 0;
  const bool ok = WriteFile(f, html.data(), static_cast<DWORD>(html.size()), &written, nullptr) &&
                  written == html.size();
  // Closed before the move, since the file was opened without sharing and could not be renamed
  // while this handle is open.
  CloseHandle(f);
  if (!ok || !MoveFileExA(temp.c_str(), out, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(temp.c_str());
    return FALSE;
  }
  return TRUE;
}
