// The report-language editor's core, shared by the program's options page
// (one cartridge per analysis module) and a module's own options page: the
// text of one ".RPL" file held whole, its entries found by the report
// reader's own grammar, the outline from LANG.TRE, find and replace over
// the outline's entries, and the languages of a template folder.
#pragma once

#include <string>
#include <vector>

namespace vxh {

// One line of LANG.TRE: a group (no key) or an entry ("<Name>", brackets
// kept). parent is the index of the group above, -1 at the top.
struct LanguageOutlineItem {
  std::string label;
  std::string key;
  int parent = -1;
  bool changed = false;
};

// LANG.TRE of a template folder; empty with *why set when it is missing or
// unreadable.
std::vector<LanguageOutlineItem> ReadLanguageOutline(const std::string& template_folder, std::string* why);

// The loaded text of one report-language file.
class ReportLanguageText {
 public:
  // Reads the whole file; false (text unchanged) when it cannot be read.
  bool Load(const std::string& path);
  // Writes the text through a temporary file renamed into place; false
  // with the failure in *error. Clears unsaved changes.
  bool Save(const std::string& path, std::string* error);

  // The value of the entry key ("<Name>"): the first entry of that name, as
  // the report reader takes it. False when there is none.
  bool Get(const std::string& key, std::string* value) const;
  enum class SetResult { kDone, kNotFound, kEndsValue };
  // Replaces that entry's value and nothing else. A value holding "}" is
  // refused: the reader would end the value there and lose the rest.
  SetResult Set(const std::string& key, const std::string& value);

  const std::string& text() const { return text_; }
  void set_text(std::string text) { text_ = std::move(text); }
  bool unsaved() const { return unsaved_; }
  void set_unsaved(bool on) { unsaved_ = on; }

 private:
  std::string text_;
  bool unsaved_ = false;
};

// ---- Find and replace ----------------------------------------------------

struct FindOptions {
  std::string what;
  bool in_labels = false;  // search the outline's labels, else the entries' values
  bool match_case = false;
};

bool ContainsText(const std::string& haystack, const std::string& needle, bool match_case);
// Every occurrence of what in value replaced by with (with the same case
// rule); the count of replacements in *count.
std::string ReplaceText(const std::string& value, const std::string& what, const std::string& with, bool match_case,
                        int* count = nullptr);

// The next item after selected (wrapping, the selected item itself never
// tested) that matches; -1 when none. visit is called for every item
// tested and ends the walk when it answers false (the dialog was closed).
template <typename Visit>
int FindNextItem(const std::vector<LanguageOutlineItem>& items, const ReportLanguageText& text, int selected,
                 const FindOptions& o, Visit visit) {
  const int n = static_cast<int>(items.size());
  if (n == 0 || o.what.empty()) return -1;
  const int start = selected < 0 || selected >= n ? n - 1 : selected;
  for (int i = (start + 1) % n; i != start; i = (i + 1) % n) {
    if (!visit(i)) return -1;
    std::string value;
    if (o.in_labels ? ContainsText(items[i].label, o.what, o.match_case)
                    : (!items[i].key.empty() && text.Get(items[i].key, &value) && ContainsText(value, o.what, o.match_case)))
      return i;
  }
  return -1;
}

// Replace All: every entry whose value holds the text gets every
// occurrence replaced and is marked changed. visit(index) is called per
// entry and stops the walk when it answers false. Answers the number of
// entries changed (not of occurrences).
template <typename Visit>
int ReplaceInAllItems(std::vector<LanguageOutlineItem>& items, ReportLanguageText& text, const FindOptions& o,
                      const std::string& with, Visit visit) {
  int changed = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!visit(static_cast<int>(i))) break;
    std::string value;
    if (items[i].key.empty() || !text.Get(items[i].key, &value) || !ContainsText(value, o.what, o.match_case)) continue;
    if (text.Set(items[i].key, ReplaceText(value, o.what, with, o.match_case)) != ReportLanguageText::SetResult::kDone)
      continue;
    items[i].changed = true;
    ++changed;
  }
  return changed;
}

// ---- The languages of a template folder ------------------------------------

struct LanguageList {
  std::vector<std::string> names;  // file names without extension, sorted as the list box sorts
  int default_index = -1;          // -1 when the list is empty
  bool default_missing = false;    // the default had no file: the first became it
};

// The ".RPL" files of the folder, the default language marked; when it has
// no file, the first language becomes the default.
LanguageList ListLanguages(const std::string& template_folder, const std::string& default_language);

// "english.rpl" is never removed, nor the last language.
bool CanRemoveLanguage(const std::string& name, size_t language_count);
// Which language becomes the default after removing the one at index: the
// default itself unless it is the one removed, then the first left.
int DefaultAfterRemoval(const LanguageList& list, int removed);

enum class AddLanguageResult { kDone, kNotPlainName, kExists, kCannotWrite };
// Saves base_text as "<name>.ORG" and "<name>.RPL" in the folder. The name
// must be a plain file name and no language listed already (case aside),
// whose ".ORG" copy it would overwrite.
AddLanguageResult AddLanguage(const std::string& template_folder, const std::string& name,
                              const std::vector<std::string>& existing, const std::string& base_text,
                              std::string* error);

// The ".ORG" copy beside a ".RPL" path.
std::string OriginalCopyPath(const std::string& rpl_path);
// Puts the entry's value from the ".ORG" copy back into text; false when
// the copy or its entry is missing.
bool RestoreEntryFromOriginal(const std::string& rpl_path, const std::string& key, ReportLanguageText& text);
// Replaces the ".RPL" file with its ".ORG" copy and reloads text.
bool RevertToOriginal(const std::string& rpl_path, ReportLanguageText& text, std::string* error);

}  // namespace vxh
