/*
 * Turns a report's output name into a local path or a destination URL. LocalReportFile runs the
 * local steps in order: ExpandDateMacros, then ResolveRelativeReportPath, then
 * ResolveReportOutputPath. MakeReportDestination instead joins a name to its FTP or mail form.
 * ChooseReportFileName asks the user and can shorten the answer to the ".\" form that
 * ResolveRelativeReportPath expands again. Several of these create the reports folders as they go.
 */
#include "output_names.h"

#include <direct.h>

#include <cstdlib>
#include <cstring>

#include "language.h"
#include "shared_ids.h"
#include "module_state.h"
#include "vx_ui.h"

namespace vxlog {
namespace {

constexpr size_t kNameLimit = 349;  // characters of a name that are expanded
constexpr time_t kDay = 86400;

enum class MacroTime { kBase, kYesterday };
struct DateMacro {
  const char* text;
  const char* format;
  MacroTime time;
};
// Tried in this order as prefixes: "%yy%" cannot take "%yyyy%", whose
// fourth character differs.
constexpr DateMacro kMacros[] = {
    {"%hour%", "%H", MacroTime::kBase},        {"%minute%", "%M", MacroTime::kBase},
    {"%second%", "%S", MacroTime::kBase},      {"%month%", "%m", MacroTime::kBase},
    {"%mm%", "%m", MacroTime::kBase},          {"%mon%", "%b", MacroTime::kBase},
    {"%day%", "%d", MacroTime::kBase},         {"%dd%", "%d", MacroTime::kBase},
    {"%year%", "%y", MacroTime::kBase},        {"%yy%", "%y", MacroTime::kBase},
    {"%yyyy%", "%Y", MacroTime::kBase},        {"%ymonth%", "%m", MacroTime::kYesterday},
    {"%yday%", "%d", MacroTime::kYesterday},   {"%yyear%", "%y", MacroTime::kYesterday},
};
constexpr char kDateBack[] = "%date-";

// localtime gives null for a time it cannot convert, and the macro then expands to nothing.
std::string Format(const char* format, time_t when) {
  char text[20] = "";
  if (const tm* local = localtime(&when)) strftime(text, sizeof text, format, local);
  return text;
}

std::string ProgramReportsFolder(const char* subfolder) {
  const std::string reports = module().program_folder + "Reports";
  const std::string folder = reports + "\\" + subfolder;
  _mkdir(reports.c_str());
  _mkdir(folder.c_str());
  return folder;
}

}  // namespace

std::string ExpandDateMacros(const std::string& name, time_t now) {
  // Text past the limit is dropped from the result, not carried over unexpanded.
  const std::string work = name.substr(0, kNameLimit);
  std::string out;
  time_t base = now;
  size_t copied = 0;
  for (size_t at = work.find('%'); at != std::string::npos; at = work.find('%', at)) {
    const char* p = work.c_str() + at;
    size_t length = 0;
    std::string expansion;
    // "%date-N%" yields no text but moves the base back N days for the macros after it, and
    // repeated ones add up. On the 10th, "%day%%date-1%%day%" gives "1009". Without a closing
    // percent sign it stays as plain text.
    if (_strnicmp(p, kDateBack, sizeof kDateBack - 1) == 0) {
      const size_t close = work.find('%', at + sizeof kDateBack - 1);
      if (close != std::string::npos) {
        base -= atol(p + sizeof kDateBack - 1) * kDay;
        length = close + 1 - at;
      }
    } else {
      for (const DateMacro& m : kMacros) {
        const size_t n = strlen(m.text);
        if (_strnicmp(p, m.text, n) != 0) continue;
        // The yesterday macros count from now, not from the base, so an earlier "%date-N%" does
        // not shift them.
        expansion = Format(m.format, m.time == MacroTime::kBase ? base : now - kDay);
        length = n;
        break;
      }
    }
    // A percent sign that opens no macro stays in the text, and the search moves on by one
    // character only, as the next one may open a macro: on the 10th, "100%%day%" gives "100%10".
    if (!length) {
      ++at;
      continue;
    }
    // copied marks the end of the last macro, so this also brings over any unmatched percent signs
    // passed since then.
    out += work.substr(copied, at - copied) + expansion;
    at += length;
    copied = at;
  }
  return out + work.substr(copied);
}

// "REPORTS" here and "Reports" in ProgramReportsFolder reach the same folder, as Windows file
// names normally ignore case.
std::string MakeReportsFolder() {
  const std::string reports = module().program_folder + "REPORTS";
  const std::string folder = reports + "\\" + identity().reports_folder;
  _mkdir(reports.c_str());
  _mkdir(folder.c_str());
  return folder;
}

std::string ResolveReportOutputPath(const std::string& name, const char* default_ext, const char* subfolder) {
  std::string out = name;
  const size_t slash = out.find_last_of("\\/");
  const size_t last_part = slash == std::string::npos ? 0 : slash + 1;
  // The dot is looked for after the last slash only, so "my.files\june" still gets the extension.
  // A name with any slash keeps its own folder; a bare one goes to the reports subfolder.
  if (out.find('.', last_part) == std::string::npos) out += default_ext;
  if (slash == std::string::npos) out = ProgramReportsFolder(subfolder) + "\\" + out;
  return out;
}

std::string ResolveRelativeReportPath(const std::string& name, const char* subfolder) {
  if (name.rfind(".\\", 0) != 0) return name;
  // Only the dot is removed; the backslash after it joins the folder to the rest.
  return ProgramReportsFolder(subfolder) + name.substr(1);
}

std::string LocalReportFile(const std::string& name) {
  // The relative form has to be resolved first, because ResolveReportOutputPath leaves a name that
  // contains a slash where it is.
  const std::string relative = ResolveRelativeReportPath(ExpandDateMacros(name), identity().reports_folder);
  return ResolveReportOutputPath(relative, ".HTM", identity().reports_folder);
}

// Returns 0 on success, otherwise the id of the text that explains the refusal, with *out left
// unchanged.
UINT MakeReportDestination(WORD kind, const std::string& save_as, const std::string& address, std::string* out) {
  if (save_as.empty()) return IDS_SAVE_AS_MISSING;
  if (kind == 1) {
    *out = "ftp://" + save_as;
  } else if (kind == 3) {
    if (address.empty()) return IDS_MAIL_ADDRESS_MISSING;
    std::string file = save_as;
    if (file.rfind(".\\", 0) == 0) file.erase(0, 2);
    else if (file.rfind('.', 0) == 0) file.erase(0, 1);
    // The address is known not to be empty here, so back() is valid. A name such as "./june.htm"
    // has become "/june.htm" by now and needs no added slash.
    const bool joined = address.back() == '/' || (!file.empty() && file[0] == '/');
    *out = "mailto:" + address + (joined ? "" : "/") + file;
  } else {
    *out = save_as;
  }
  return 0;
}

bool ChooseReportFileName(HWND owner, const std::string& name, bool make_relative, bool open, std::string* chosen) {
  const std::string folder = MakeReportsFolder();
  std::string start = name.substr(name.find_last_of("\\/:") == std::string::npos ? 0 : name.find_last_of("\\/:") + 1);
  // With one of these macros anywhere in the name, the dialog starts with no file name, as the
  // unexpanded text is not the name of a real file.
  for (const char* macro : {"%month%", "%day%", "%year%", "%ymonth%", "%yday%", "%yyear%"})
    if (name.find(macro) != std::string::npos) start.clear();
  // This tests the name, not start, so a start cleared for its macros stays empty.
  if (name.empty()) start = "REPORT";
  char path[VXUI_PATH_LEN] = "";
  char filter[256];
  lstrcpynA(filter, LoadLngString(IDS_SUMMARIZE_FILTER, 2), sizeof filter);
  if (!VXUI_GetFilename(owner, module().language, path, folder.c_str(), start.c_str(), filter,
                        LoadLngString(IDS_SUMMARIZE_TO, 3), open ? TRUE : FALSE))
    return false;
  *chosen = path;
  // The folder has no trailing backslash, so cutting at its length keeps the one that follows:
  // "june.htm" directly in the folder becomes ".\june.htm". The comparison ignores case.
  if (make_relative && _strnicmp(path, folder.c_str(), folder.size()) == 0) *chosen = "." + chosen->substr(folder.size());
  return true;
}

}  // namespace vxlog
