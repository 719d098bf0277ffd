// The languages of a report-language template folder, and the find and
// replace rules of the editor.
#include <windows.h>

#include <algorithm>

#include "vx_report_language_editor.h"
#include "vx_win_file.h"

namespace vxh {
namespace {

// Lowers byte for byte by the ANSI code page, so the length stays the same. ReplaceText relies on
// that: an offset found in the lowered copy is used on the original.
std::string lower(std::string s) {
  if (!s.empty()) CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

bool same(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// A name that can only be a file in the folder itself: no folder parts,
// drive, stream, wildcard or device name.
bool plain_file_name(const std::string& name) {
  // 63 is also the limit new_language_proc sets on the name edit.
  if (name.empty() || name.size() > 63 || name == "." || name == "..") return false;
  if (name.back() == '.' || name.back() == ' ' || name.front() == ' ') return false;
  for (unsigned char c : name)
    if (c < 32 || std::string("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string::npos) return false;
  // Windows takes a device name with an extension for the device too, so only the part before the
  // first dot is compared: "Con.txt" is tested as "con".
  std::string base = lower(name.substr(0, name.find('.')));
  for (const char* device : {"con", "prn", "aux", "nul", "com1", "com2", "com3", "com4", "com5", "com6", "com7",
                             "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"})
    if (base == device) return false;
  return true;
}

}  // namespace

bool ContainsText(const std::string& haystack, const std::string& needle, bool match_case) {
  // std::string::find would report an empty needle at position 0, so without this check it would
  // match every text.
  if (needle.empty()) return false;
  if (match_case) return haystack.find(needle) != std::string::npos;
  return lower(haystack).find(lower(needle)) != std::string::npos;
}

std::string ReplaceText(const std::string& value, const std::string& what, const std::string& with, bool match_case,
                        int* count) {
  if (count) *count = 0;
  if (what.empty()) return value;
  const std::string hay = match_case ? value : lower(value);
  const std::string needle = match_case ? what : lower(what);
  std::string out;
  size_t pos = 0;
  // The search runs in the folded copy but the pieces come from value, so the untouched text keeps
  // its case. It goes on behind the match in the source and never looks at inserted text: "aXa"
  // with "a" replaced by "aa" gives "aaXaa" and a count of 2, and ends.
  for (size_t at; (at = hay.find(needle, pos)) != std::string::npos; pos = at + what.size()) {
    out.append(value, pos, at - pos).append(with);
    if (count) ++*count;
  }
  return out.append(value, pos, std::string::npos);
}

LanguageList ListLanguages(const std::string& template_folder, const std::string& default_language) {
  LanguageList list;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((template_folder + "*.RPL").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      std::string name = found.cFileName;
      // Cut at the first dot, "FRENCH.RPL" becomes "FRENCH". AddLanguage refuses names with a dot,
      // which this cut would shorten.
      list.names.push_back(name.substr(0, name.find('.')));
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
  // As the sorted list box shows them.
  std::sort(list.names.begin(), list.names.end(),
            [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
  for (size_t i = 0; i < list.names.size(); ++i)
    if (same(list.names[i], default_language)) {
      list.default_index = static_cast<int>(i);
      break;
    }
  if (list.default_index < 0 && !list.names.empty()) {
    // The default has no file here, so the first language stands in. default_missing tells the
    // page to write that choice to the INI.
    list.default_index = 0;
    list.default_missing = true;
  }
  return list;
}

// English stays in either spelling and any case, and so does the last language left.
bool CanRemoveLanguage(const std::string& name, size_t language_count) {
  return !same(name, "english") && !same(name, "english.rpl") && language_count > 1;
}

int DefaultAfterRemoval(const LanguageList& list, int removed) {
  // A default behind the removed entry moves up by one: with default 3, removing 1 gives 2, while
  // removing 5 leaves 3.
  if (removed != list.default_index) return list.default_index > removed ? list.default_index - 1 : list.default_index;
  return list.names.size() > 1 ? 0 : -1;  // indexes of the list without the removed one
}

AddLanguageResult AddLanguage(const std::string& template_folder, const std::string& name,
                              const std::vector<std::string>& existing, const std::string& base_text,
                              std::string* error) {
  if (!plain_file_name(name) || name.find('.') != std::string::npos) return AddLanguageResult::kNotPlainName;
  for (const std::string& e : existing)
    if (same(e, name)) return AddLanguageResult::kExists;
  // The original copy first: a language never exists without it.
  vxw::WinError e;
  // If the .ORG cannot be written, the || skips the .RPL. ListLanguages looks for .RPL files only,
  // so a half-added language is not listed.
  if (!vxw::ReplaceFileWhole(template_folder + name + ".ORG", base_text, &e) ||
      !vxw::ReplaceFileWhole(template_folder + name + ".RPL", base_text, &e)) {
    if (error) *error = e.Text();
    return AddLanguageResult::kCannotWrite;
  }
  return AddLanguageResult::kDone;
}

std::string OriginalCopyPath(const std::string& rpl_path) {
  size_t dot = rpl_path.find_last_of('.');
  size_t slash = rpl_path.find_last_of('\\');
  // The dot counts only behind the last backslash, so a dot in a folder name is not taken for the
  // extension. "T\FRENCH.rpl" gives "T\FRENCH.ORG"; "T.rpl\FRENCH" gives "T.rpl\FRENCH.ORG".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && same(rpl_path.substr(dot), ".rpl"))
    return rpl_path.substr(0, dot) + ".ORG";
  return rpl_path + ".ORG";
}

// Changes the text in memory only; the .rpl file keeps its old value until the text is saved.
bool RestoreEntryFromOriginal(const std::string& rpl_path, const std::string& key, ReportLanguageText& text) {
  ReportLanguageText original;
  std::string value;
  if (!original.Load(OriginalCopyPath(rpl_path)) || !original.Get(key, &value)) return false;
  return text.Set(key, value) == ReportLanguageText::SetResult::kDone;
}

bool RevertToOriginal(const std::string& rpl_path, ReportLanguageText& text, std::string* error) {
  ReportLanguageText original;
  if (!original.Load(OriginalCopyPath(rpl_path))) {
    if (error) *error = "Cannot read " + OriginalCopyPath(rpl_path);
    return false;
  }
  // The file is written before the text in memory is touched, so after a failed write the editor
  // still holds what it had.
  if (!original.Save(rpl_path, error)) return false;
  text.set_text(original.text());
  text.set_unsaved(false);
  return true;
}

}  // namespace vxh
