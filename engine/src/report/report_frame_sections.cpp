// The section selection of a template: which sections a report holds and
// the highest row each one names, read from the variables of the working
// template when an analysis starts.
#include <cstring>
#include <string>
#include <string_view>

#include "report_sections.h"
#include "run_context.h"
#include "section_access.h"

int LoadSectionSelection(RunContext& run, const char* templatePath) {
  run.ClearSelection();
  HANDLE file = templatePath && *templatePath
                    ? CreateFileA(templatePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr)
                    : INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE) return 0;
  // Pieces of 10240 bytes; a piece ends after its last closed "%%" pair, so
  // a pair cut by the boundary is read whole with the next piece.
  constexpr DWORD kPiece = 10240;
  std::string piece(kPiece, '\0');
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, piece.data(), kPiece, &read, nullptr) || read == 0) break;
    size_t used = read, at = 0, lastClose = std::string::npos;
    std::string_view text(piece.data(), read);
    while ((at = text.find("%%", at)) != std::string::npos) {
      size_t close = text.find("%%", at + 2);
      if (close == std::string::npos) break;
      const std::string name(text.substr(at + 2, close - at - 2));
      for (ReportSection& section : run.sections) {
        if (HasPrefix(name.c_str(), section.Name) != 0) continue;
        section.Selected = 1;
        uint16_t row = ParseBracketNumber(name.c_str());
        if (row > section.RowCount) section.RowCount = row;
        break;
      }
      at = lastClose = close + 2;
    }
    if (lastClose != std::string::npos && read == kPiece) used = lastClose;
    if (read < kPiece) break;
    LARGE_INTEGER back;
    back.QuadPart = -static_cast<LONGLONG>(read - used);
    SetFilePointerEx(file, back, nullptr, FILE_CURRENT);
  }
  CloseHandle(file);
  ReportSection& obsolete = run.sections[SECTION_ObsoleteTopPaths];
  obsolete.Empty = 1;
  obsolete.Selected = 0;
  obsolete.RowCount = 0;
  return 1;
}
