// The loaded report-language text: entries found by the reader's grammar,
// one value replaced in place, loads and saves of the whole file.
#include "vx_report_language_editor.h"

#include <windows.h>

#include "language_text.h"
#include "report_language_tree.h"
#include "vx_win_file.h"
#include "vx_win_handle.h"

namespace vxh {
namespace {

// Sets *text only after a complete read, so on failure the caller keeps what it had. An empty file
// is a success.
bool read_whole(const std::string& path, std::string* text) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  vxw::FileHandle owner(f);
  LARGE_INTEGER size;
  // The limit of 256 MB also keeps the size within the DWORD that ReadFile takes.
  if (!GetFileSizeEx(f, &size) || size.QuadPart > (256 << 20)) return false;
  std::string out(static_cast<size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  if (!out.empty() && (!ReadFile(f, out.data(), static_cast<DWORD>(out.size()), &got, nullptr) || got != out.size()))
    return false;
  *text = std::move(out);
  return true;
}

// The first entry named by key ("<Name>"), or null.
bool find_entry(const std::string& text, const std::string& key, LanguageEntrySpan* found) {
  // A key without its angle brackets is never found. That covers the empty key of a group.
  if (key.size() < 2 || key.front() != '<' || key.back() != '>') return false;
  // Scanned anew for each lookup, because the spans are offsets into the text and Set may move all
  // that follows a value.
  for (const LanguageEntrySpan& e : ScanReportLanguageText(text))
    if (text.compare(e.name_begin, e.name_end - e.name_begin, key) == 0) {
      *found = e;
      return true;
    }
  return false;
}

}  // namespace

std::vector<LanguageOutlineItem> ReadLanguageOutline(const std::string& template_folder, std::string* why) {
  std::vector<LanguageOutlineItem> items;
  std::string text;
  const std::string path = template_folder + "LANG.TRE";
  if (!read_whole(path, &text)) {
    if (why) *why = "The outline of the entries cannot be read: " + path + " is missing or unreadable.";
    return items;
  }
  // No entry starts out as changed.
  for (const LangTreeNode& n : ParseLangTree(text)) items.push_back({n.label, n.key, n.parent, false});
  // A readable file without entries gets its own reason, so the page can tell the two cases apart.
  if (items.empty() && why) *why = path + " lists no entries.";
  return items;
}

bool ReportLanguageText::Load(const std::string& path) {
  std::string text;
  // After a failed load the old text and its unsaved flag stay as they were.
  if (!read_whole(path, &text)) return false;
  text_ = std::move(text);
  unsaved_ = false;
  return true;
}

bool ReportLanguageText::Save(const std::string& path, std::string* error) {
  vxw::WinError e;
  // The flag is cleared only after the write succeeded, so a failed save can be tried again.
  if (!vxw::ReplaceFileWhole(path, text_, &e)) {
    if (error) *error = e.Text();
    return false;
  }
  unsaved_ = false;
  return true;
}

bool ReportLanguageText::Get(const std::string& key, std::string* value) const {
  LanguageEntrySpan e;
  if (!find_entry(text_, key, &e)) return false;
  value->assign(text_, e.value_begin, e.value_end - e.value_begin);
  return true;
}

ReportLanguageText::SetResult ReportLanguageText::Set(const std::string& key, const std::string& value) {
  // A value ends at the first closing brace in the file, so one inside it would cut the value
  // short and leave the rest outside.
  if (value.find('}') != std::string::npos) return SetResult::kEndsValue;
  LanguageEntrySpan e;
  if (!find_entry(text_, key, &e)) return SetResult::kNotFound;
  // An equal value leaves the unsaved flag alone. Otherwise the new value may differ in length:
  // five characters in place of three move all later entries by two, so e is stale after the
  // replace.
  if (text_.compare(e.value_begin, e.value_end - e.value_begin, value) != 0) {
    text_.replace(e.value_begin, e.value_end - e.value_begin, value);
    unsaved_ = true;
  }
  return SetResult::kDone;
}

}  // namespace vxh
