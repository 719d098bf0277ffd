// Memorized report settings files: their names, the writer that lays out
// the whole text in one go, the reader and the look-up by description or
// file name.
#include "memorized_reports.h"

#include <direct.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "fixed_field.h"
#include "language.h"
#include "create_ids.h"
#include "module_state.h"
#include "vx_ui.h"
#include "vx_win_file.h"

namespace vxlog {
namespace {

// The start of the value of `key=` on a line of its own inside `section`,
// or null. The section ends at the next line that opens one.
const char* FindValue(const char* text, const char* section, const char* key) {
  // Sections match by prefix and keys in full, both without regard to case. The test for '=' right
  // after the key keeps ReportStyle from matching a longer key that starts the same.
  const size_t section_len = strlen(section), key_len = strlen(key);
  const char* line = text;
  bool inside = false;
  while (*line) {
    if (*line == '[') inside = _strnicmp(line, section, section_len) == 0;
    else if (inside && _strnicmp(line, key, key_len) == 0 && line[key_len] == '=') return line + key_len + 1;
    const char* end = strstr(line, "\r\n");
    // A last line without CR LF has already been examined by now, so its key can still be found.
    if (!end) break;
    line = end + 2;
  }
  return nullptr;
}

// Folds A to Z only; stored and wanted keys both pass through here, which makes the map look-up
// ignore case.
std::string AsciiLower(const char* begin, const char* end) {
  std::string text(begin, end);
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A settings file's keys found in one pass, each section line with the
// first value of each key under it; answers as FindValue and GetMssString
// do. A record of every chapter asks for some five hundred keys, and
// finding each from the top of the text took most of the read.
class MssKeys {
 public:
  // Only pointers into the text are kept for sections and values, so the text must outlive this
  // object and stay unchanged. Lines before the first section header are ignored.
  explicit MssKeys(const char* text) {
    for (const char* line = text; *line;) {
      const char* end = strstr(line, "\r\n");
      if (*line == '[') {
        sections_.push_back({line, {}});
      } else if (!sections_.empty()) {
        const char* equals = strchr(line, '=');
        // strchr may run on into later lines, so an '=' counts only when it lies before this
        // line's end. emplace keeps the first value when a key is repeated.
        if (equals && (!end || equals < end)) sections_.back().keys.emplace(AsciiLower(line, equals), Value{equals + 1, end});
      }
      if (!end) break;
      line = end + 2;
    }
  }

  // The value of `key=` in `section` (a line that starts with it), when
  // its line ends.
  bool Get(const char* section, const char* key, std::string* out) const {
    const Value* value = Find(section, key);
    // A value whose line lacks CR LF is refused here while Has still reports it; ReadNumber tells
    // the two cases apart by that.
    if (!value || !value->end) return false;
    out->assign(value->begin, value->end);
    return true;
  }
  bool Has(const char* section, const char* key) const { return Find(section, key) != nullptr; }

 private:
  struct Value {
    const char* begin;
    const char* end;  // the line's CR LF, or null
  };
  struct Section {
    const char* line;
    std::unordered_map<std::string, Value> keys;
  };

  const Value* Find(const char* section, const char* key) const {
    const size_t section_len = strlen(section);
    const std::string wanted = AsciiLower(key, key + strlen(key));
    // A section header may occur more than once: the search goes on through the matching sections
    // in file order until one holds the key, as FindValue does.
    for (const Section& s : sections_) {
      if (_strnicmp(s.line, section, section_len) != 0) continue;
      const auto at = s.keys.find(wanted);
      if (at != s.keys.end()) return &at->second;
    }
    return nullptr;
  }

  std::vector<Section> sections_;
};

// A missing key leaves the field as it was, so the caller's earlier contents act as the default.
template <size_t N>
void ReadText(const MssKeys& keys, const char* section, const char* key, char (&field)[N]) {
  std::string value;
  if (keys.Get(section, key, &value)) CopyField(field, value.c_str());
}

// A number that is absent reads as `absent`; one without its line end as -1.
int ReadNumber(const MssKeys& keys, const char* section, const char* key, int absent) {
  std::string value;
  // atoi gives 0 for a value that does not start with a number.
  if (keys.Get(section, key, &value)) return atoi(value.substr(0, 32).c_str());
  return keys.Has(section, key) ? -1 : absent;
}

void Append(std::string* text, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats one line, cut at 399 characters, and adds CR LF after the cut, so even a shortened line
// has the ending the readers require. An empty string as the argument makes a blank line.
void Append(std::string* text, const char* format, ...) {
  char line[400];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  *text += line;
  *text += "\r\n";
}

// The whole file text of a record.
std::string FileText(const MemorizedReportSettings& s) {
  char password[VXUI_PASSWORD_LEN] = "";
  // An empty password is written as an empty value and is not passed to the encryption.
  if (s.SaveToPassword[0]) VXUI_EncryptPassword(s.SaveToPassword, password, sizeof password);
  std::string t;
  Append(&t, "[General]");
  Append(&t, "Description=%s", s.Description);
  Append(&t, "%s", "");
  Append(&t, "[Range]");
  Append(&t, "OrderBy=%d", s.OrderBy);
  Append(&t, "ReportRange=%d", s.ReportRange);
  Append(&t, "StartTime=%s", s.StartTime);
  Append(&t, "StopTime=%s", s.StopTime);
  Append(&t, "StartDate=%s", s.StartDate);
  Append(&t, "StopDate=%s", s.StopDate);
  Append(&t, "%s", "");
  Append(&t, "[Style]");
  Append(&t, "ReportLanguage=%s", s.ReportLanguage);
  Append(&t, "ReportStyle=%s", s.ReportStyle);
  Append(&t, "%s", "");
  Append(&t, "[SaveAs]");
  Append(&t, "SaveReportAs=%s", s.SaveReportAs);
  Append(&t, "SaveToUserName=%s", s.SaveToUserName);
  Append(&t, "SaveToPassword=%s", password);
  Append(&t, "%s", "");
  Append(&t, "[Content]");
  SecureZeroMemory(password, sizeof password);
  // One less than the array's 100 entries; the reader applies the same limit of 99. Outside 1 to
  // 99 the ContentCount line is left out, which reads back as 0 sections.
  const bool sections = s.ContentCount >= 1 && s.ContentCount <= 99;
  if (sections) Append(&t, "ContentCount=%d", s.ContentCount);
  // A report without sections still has its title.
  Append(&t, "ReportTitle=%.*s", static_cast<int>(sizeof s.ReportTitle), s.ReportTitle);
  if (!sections) return t;
  for (int i = 0; i < s.ContentCount; ++i) {
    const TemplateSectionEntry& c = s.Sections[i];
    Append(&t, "Section%d_Name=%.*s", i, static_cast<int>(sizeof c.markerName), c.markerName);
    Append(&t, "Section%d_ItemType=%d", i, c.kind);
    Append(&t, "Section%d_GraphType=%d", i, c.graphKind);
    Append(&t, "Section%d_3D=%s", i, c.threeD ? "1" : "0");
    Append(&t, "Section%d_Elements=%d", i, c.topCount);
    Append(&t, "%s", "");
    // Zero is not written because the reader takes a missing SubElements as 0. The blank line
    // before it does no harm: only a line starting with '[' ends a section.
    if (c.repeatInner) Append(&t, "Section%d_SubElements=%d", i, c.repeatInner);
    Append(&t, "%s", "");
  }
  return t;
}

// A criterion that is null or empty accepts any text; otherwise the comparison ignores case.
bool SameText(const char* wanted, const char* have) { return !wanted || !wanted[0] || lstrcmpiA(wanted, have) == 0; }

}  // namespace

bool WriteMemorizedReport(const char* path, const MemorizedReportSettings& settings) {
  std::string text = FileText(settings);
  // The reader takes at most 30359 bytes and needs the last one for the NUL, so a text of 30360 is
  // refused before the old file is touched.
  if (text.size() >= kMemorizedFileBuffer) return false;  // the reader could not take it whole
  const bool written = vxw::ReplaceFileWhole(path, text);
  // The text holds the password in its stored form, so it is wiped whether or not the write
  // succeeded.
  SecureZeroMemory(text.data(), text.size());
  return written;
}

// The value must end in CR LF; one on an unfinished last line counts as missing.
bool GetMssString(const char* text, const char* section, const char* key, std::string* out) {
  const char* value = FindValue(text, section, key);
  if (!value) return false;
  const char* end = strstr(value, "\r\n");
  if (!end) return false;
  out->assign(value, end);
  return true;
}

int GetMssInt(const char* text, const char* section, const char* key) {
  std::string value;
  if (!GetMssString(text, section, key, &value)) return -1;
  return atoi(value.substr(0, 32).c_str());
}

// Loads first and checks afterwards, so *out is already overwritten when the file is refused. The
// caller's record is not cleared: text keys missing from the file keep what the record held, and
// callers wanting plain defaults must zero it beforehand.
bool ReadMemorizedReport(const char* path, const char* server, const char* set_name, const char* set_extension,
                         char* name, MemorizedReportSettings* out) {
  auto own = std::make_unique<MemorizedReportSettings>();
  MemorizedReportSettings& r = out ? *out : *own;
  if (!out) memset(&r, 0, sizeof r);
  // The trailing () zeroes the buffer, and the read below stops one byte short, so the text is
  // terminated whatever the file's length.
  std::unique_ptr<char[]> text(new (std::nothrow) char[kMemorizedFileBuffer]());
  if (!text) return false;
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    DWORD got = 0;
    ReadFile(f, text.get(), static_cast<DWORD>(kMemorizedFileBuffer - 1), &got, nullptr);
    CloseHandle(f);
    const MssKeys t(text.get());
    ReadText(t, "[General]", "Description", r.Description);
    r.OrderBy = static_cast<uint16_t>(ReadNumber(t, "[Range]", "OrderBy", 0));
    r.ReportRange = static_cast<uint16_t>(ReadNumber(t, "[Range]", "ReportRange", 0));
    ReadText(t, "[Range]", "StartTime", r.StartTime);
    ReadText(t, "[Range]", "StopTime", r.StopTime);
    ReadText(t, "[Range]", "StartDate", r.StartDate);
    ReadText(t, "[Range]", "StopDate", r.StopDate);
    ReadText(t, "[Style]", "ReportLanguage", r.ReportLanguage);
    ReadText(t, "[Style]", "ReportStyle", r.ReportStyle);
    ReadText(t, "[SaveAs]", "SaveReportAs", r.SaveReportAs);
    // Applies only if neither the file nor the caller's record gave a target.
    if (!r.SaveReportAs[0]) CopyField(r.SaveReportAs, ".\\REPORT.HTM");
    ReadText(t, "[SaveAs]", "SaveToUserName", r.SaveToUserName);
    std::string stored;
    if (t.Get("[SaveAs]", "SaveToPassword", &stored)) {
      // Older files hold the password in the clear: those read as they are.
      char clear[VXUI_PASSWORD_LEN] = "";
      if (!stored.empty()) VXUI_DecryptPassword(stored.c_str(), clear, sizeof clear);
      // A key that is present but empty clears the password, while a missing key leaves the
      // record's own.
      CopyField(r.SaveToPassword, clear);
      SecureZeroMemory(clear, sizeof clear);
      SecureZeroMemory(stored.data(), stored.size());
    }
    const int count = ReadNumber(t, "[Content]", "ContentCount", -1);
    // A missing count arrives as -1 and becomes 0. A count of 100 passes here but fails the test
    // below and ends as 0 too, so 99 is the most that is loaded.
    r.ContentCount = static_cast<uint16_t>(count < 0 || count > kMemorizedSections ? 0 : count);
    ReadText(t, "[Content]", "ReportTitle", r.ReportTitle);
    if (r.ContentCount >= 1 && r.ContentCount <= 99) {
      for (int i = 0; i < r.ContentCount; ++i) {
        TemplateSectionEntry& c = r.Sections[i];
        char key[40];
        snprintf(key, sizeof key, "Section%d_Name", i);
        ReadText(t, "[Content]", key, c.markerName);
        c.selected = 1;
        snprintf(key, sizeof key, "Section%d_ItemType", i);
        c.kind = static_cast<uint16_t>(ReadNumber(t, "[Content]", key, 0));
        snprintf(key, sizeof key, "Section%d_GraphType", i);
        c.graphKind = static_cast<uint16_t>(ReadNumber(t, "[Content]", key, 0));
        snprintf(key, sizeof key, "Section%d_3D", i);
        c.threeD = static_cast<uint32_t>(ReadNumber(t, "[Content]", key, 0));
        snprintf(key, sizeof key, "Section%d_Elements", i);
        // Unlike the other numbers of a section, a missing Elements keeps the value already in the
        // record.
        c.topCount = static_cast<uint16_t>(ReadNumber(t, "[Content]", key, c.topCount));
        snprintf(key, sizeof key, "Section%d_SubElements", i);
        c.repeatInner = static_cast<uint16_t>(ReadNumber(t, "[Content]", key, 0));
      }
    } else {
      r.ContentCount = 0;
    }
    // Wiped only after the last look-up, since the key index points into this buffer.
    SecureZeroMemory(text.get(), kMemorizedFileBuffer);
  }
  memset(r.Flags, 1, sizeof r.Flags);

  // With all three criteria null the call is a plain load: name is neither compared nor filled,
  // and the answer is true even if the file could not be opened.
  if (!server && !set_name && !set_extension) return true;
  if (!SameText(server, r.Server) || (set_name && set_name[0] && strcmp(set_name, r.SetName) != 0) ||
      (set_extension && set_extension[0] && strcmp(set_extension, r.SetExtension) != 0) || !SameText(name, r.Description))
    return false;
  // lstrcpynA counts the NUL, so the limit is 41 and the caller's buffer must be that large.
  if (name) lstrcpynA(name, r.Description, sizeof r.Description + 1);
  return true;
}

// Walks the files of the kind in the order MemorizedKindFiles lists them. The cheap description
// look-up picks the candidate, and only that file is loaded in full.
bool FindMemorizedReport(int kind, const char* server, char* name, MemorizedReportSettings* out,
                         std::string* path_out, bool by_file) {
  if (!name) return false;
  auto own = std::make_unique<MemorizedReportSettings>();
  if (!out) out = own.get();
  std::vector<std::string> files;
  const std::vector<std::string> paths = MemorizedKindFiles(kind, &files);
  for (size_t k = 0; k < paths.size(); ++k) {
    const char* path = paths[k].c_str();
    bool accepted;
    if (by_file && lstrcmpiA(files[k].c_str(), name) == 0) {
      // The criteria are passed as non-null strings to get past the plain-load return. The name is
      // passed as null because it holds a file name here, which would be compared with the
      // Description; it is replaced by the Description afterwards.
      accepted = ReadMemorizedReport(path, server ? server : "", "", "", nullptr, out);
      if (accepted) lstrcpynA(name, out->Description, sizeof out->Description + 1);
    } else if (lstrcmpiA(ReadMemorizedDescription(path).c_str(), name) == 0) {
      accepted = ReadMemorizedReport(path, server ? server : "", "", "", name, out);
    } else {
      continue;
    }
    if (accepted && path_out) *path_out = paths[k];
    // The first match decides: if it is refused, later files with the same name are not tried.
    return accepted;
  }
  return false;
}

std::string ReadMemorizedDescription(const char* path) {
  char text[261] = "";
  // The path should be a full one, as Windows looks for a bare file name in its own directory.
  GetPrivateProfileStringA("General", "Description", "", text, sizeof text, path);
  return text;
}

std::string ReadMemorizedSaveAs(const char* path) {
  char text[261] = "";
  GetPrivateProfileStringA("SaveAs", "SaveReportAs", "", text, sizeof text, path);
  return text;
}

bool FillMemorizedReportList(HWND control, int style, int kind, const char* select) {
  const bool list_box = style == kMemorizedListBox;
  const UINT reset = list_box ? LB_RESETCONTENT : CB_RESETCONTENT;
  const UINT add = list_box ? LB_ADDSTRING : CB_ADDSTRING;
  SendMessageA(control, reset, 0, 0);
  // This entry does not count as listed, so a combo holding nothing else still gives false.
  if (style == kMemorizedListNoneFirst)
    SendMessageA(control, add, 0, reinterpret_cast<LPARAM>(LoadLngString(IDS_NONE_SELECTED, 2)));
  bool listed = false;
  for (const std::string& path : MemorizedKindFiles(kind, nullptr)) {
    const std::string description = ReadMemorizedDescription(path.c_str());
    // A file without a Description could not be found again by its entry, so it is left out.
    if (description.empty()) continue;
    SendMessageA(control, add, 0, reinterpret_cast<LPARAM>(description.c_str()));
    listed = true;
  }
  LRESULT at = select && *select
                   ? SendMessageA(control, list_box ? LB_FINDSTRINGEXACT : CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(select))
                   : -1;
  if (at < 0) at = 0;
  SendMessageA(control, list_box ? LB_SETCURSEL : CB_SETCURSEL, at, 0);
  return listed;
}

}  // namespace vxlog
