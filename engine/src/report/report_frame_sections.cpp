// The section selection of a template: which sections a report holds and
// the highest row each one names, read from the variables of the working
// template when an analysis starts.
#include <cstring>
#include <string>
#include <string_view>

#include "ascii_case.h"
#include "file_text.h"
#include "report_sections.h"
#include "run_context.h"
#include "section_access.h"
#include "vx_win_file.h"

namespace {

// Whether name begins with prefix, letter case aside; a NUL in name ends it.
bool NameHasPrefix(std::string_view name, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i)
    if (i >= name.size() || AsciiLower(static_cast<unsigned char>(name[i])) !=
                                AsciiLower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

}  // namespace

void LoadSectionSelectionText(RunContext& run, std::string_view text) {
  run.ClearSelection();
  for (size_t at = 0; (at = text.find("%%", at)) != std::string_view::npos;) {
    size_t close = text.find("%%", at + 2);
    if (close == std::string_view::npos) break;
    const std::string_view name = text.substr(at + 2, close - at - 2);
    for (ReportSection& section : run.sections) {
      if (!NameHasPrefix(name, section.Name)) continue;
      section.Selected = 1;
      uint16_t row = ParseBracketNumber(std::string(name).c_str());
      if (row > section.RowCount) section.RowCount = row;
      break;
    }
    at = close + 2;
  }
  ReportSection& obsolete = run.sections[SECTION_ObsoleteTopPaths];
  obsolete.Empty = 1;
  obsolete.Selected = 0;
  obsolete.RowCount = 0;
}

int LoadSectionSelection(RunContext& run, const char* templatePath) {
  run.ClearSelection();
  vxw::FileHandle file(templatePath && *templatePath
                           ? CreateFileA(templatePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr)
                           : INVALID_HANDLE_VALUE);
  if (!file) return 0;
  std::string text;
  ReadWholeFile(file.get(), text);
  LoadSectionSelectionText(run, text);
  return 1;
}
