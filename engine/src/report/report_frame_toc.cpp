// The table-of-contents script: chapters and items gathered from the
// anchors of the report's content pages. Anchors look like
//   <a name="Anchor"><!--Chapter::Item--></a>
// and a new chapter starts whenever the chapter text changes.
#include <cstdio>
#include <cstring>

#include "error_display.h"
#include "report_frame.h"

namespace {

constexpr size_t kTocTextMax = 199;

bool ReadPage(const std::string& path, std::string& text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    char message[MAX_PATH + 40];
    snprintf(message, sizeof message, "Cannot Load %s file", path.c_str());
    Engine_ShowErrorOrBox("Load Error", message);
    return false;
  }
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  text.resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  BOOL ok = ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
  CloseHandle(file);
  return ok && read == text.size();
}

std::string Cut(const std::string& text, size_t from, size_t to) {
  std::string part = text.substr(from, to - from);
  if (part.size() > kTocTextMax) part.resize(kTocTextMax);
  return part;
}

}  // namespace

// The texts grow with the report (the chapters, items and the answer are
// not held to fixed sizes).
void BuildTocScript(const std::vector<std::string>& pages, std::string& out) {
  out.clear();
  std::string items, volumes, lastChapter;
  std::vector<unsigned> chapterItems;
  unsigned itemNumber = 0;
  char line[1024];
  for (const std::string& path : pages) {
    std::string text;
    if (!ReadPage(path, text)) return;
    const std::string link = path.substr(path.find_last_of("\\/:") + 1);
    size_t at = 0;
    while ((at = text.find("<a name", at)) != std::string::npos) {
      size_t q1 = text.find('"', at), q2 = q1 == std::string::npos ? q1 : text.find('"', q1 + 1);
      size_t open = q2 == std::string::npos ? q2 : text.find("<!--", q2);
      size_t sep = open == std::string::npos ? open : text.find("::", open);
      size_t close = sep == std::string::npos ? sep : text.find("-->", sep);
      if (close == std::string::npos) break;  // no comment form: the rest of the page is not indexed
      const std::string anchor = Cut(text, q1 + 1, q2);
      const std::string chapter = Cut(text, open + 4, sep);
      const std::string item = Cut(text, sep + 2, close);
      if (chapterItems.empty() || chapter != lastChapter) {
        chapterItems.push_back(0);
        lastChapter = chapter;
        snprintf(line, sizeof line, "VOLUMES[%u] = new anItem(\"%s#%s\",\"%s\")\r\n",
                 static_cast<unsigned>(chapterItems.size()), link.c_str(), anchor.c_str(), chapter.c_str());
        volumes += line;
      }
      ++chapterItems.back();
      snprintf(line, sizeof line, "ITEMS[%u] = new anItem(\"%s#%s\",\"%s\")\r\n", ++itemNumber, link.c_str(),
               anchor.c_str(), item.c_str());
      items += line;
      at = close + 3;
    }
  }
  if (chapterItems.empty()) return;
  for (size_t k = 0; k < chapterItems.size(); ++k) {
    snprintf(line, sizeof line, "CHAPTERS[%u] = %u\r\n", static_cast<unsigned>(k + 1), chapterItems[k]);
    out += line;
  }
  out += "\r\n" + items + "\r\n" + volumes;
}
