// The section selection of a template: which sections a report holds and
// the highest row each one names, read from the variables of the working
// template when an analysis starts.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "analysis_settings.h"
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

// Up to the first four letters of text, lower case, one a byte; zero past
// its end. The mask has a full byte for each letter present.
uint32_t LeadKey(std::string_view text, uint32_t* mask = nullptr) {
  uint32_t key = 0, bits = 0;
  for (size_t i = 0; i < 4 && i < text.size(); ++i) {
    key |= static_cast<uint32_t>(AsciiLower(static_cast<unsigned char>(text[i]))) << (8 * i);
    bits |= 0xFFu << (8 * i);
  }
  if (mask) *mask = bits;
  return key;
}

}  // namespace

SectionSelectionReader::SectionSelectionReader(RunContext& run) : run_(run) {
  run_.ClearSelection();
  for (size_t i = 0; i < REPORT_SECTION_COUNT; ++i) {
    const char* name = run_.sections[i].Name;
    key_[i] = LeadKey(std::string_view(name, strnlen(name, 4)), &mask_[i]);
  }
}

void SectionSelectionReader::Feed(std::string_view piece) {
  // Pairs of "%%" are taken in order through the whole text, so a marker
  // left open at the end of a piece is carried into the next, and so is a
  // last '%' that may begin one.
  std::string_view text = piece;
  if (!carry_.empty()) {
    carry_.append(piece);
    text = carry_;
  }
  size_t keep = text.size();  // where the carried text starts
  for (size_t from = 0;;) {
    const size_t at = text.find("%%", from);
    if (at == std::string_view::npos) {
      if (text.size() > from && text.back() == '%') keep = text.size() - 1;
      searched_ = 0;
      break;
    }
    // A marker carried open was searched for its close up to searched_.
    const size_t close = text.find("%%", std::max(at + 2, searched_ ? searched_ - 1 : 0));
    if (close == std::string_view::npos) {
      keep = at;
      searched_ = text.size() - at;
      break;
    }
    searched_ = 0;
    Marker(text.substr(at + 2, close - at - 2));
    from = close + 2;
  }
  if (text.data() == carry_.data())
    carry_.erase(0, keep);
  else
    carry_.assign(text.substr(keep));
}

void SectionSelectionReader::Marker(std::string_view name) {
  // Most markers name no section: the first letters turn them away cheaply.
  const uint32_t lead = LeadKey(name);
  for (size_t i = 0; i < REPORT_SECTION_COUNT; ++i) {
    if ((lead & mask_[i]) != key_[i]) continue;
    ReportSection& section = run_.sections[i];
    if (!NameHasPrefix(name, section.Name)) continue;
    section.Selected = 1;
    uint16_t row = ParseBracketNumber(std::string(name).c_str());
    if (row > section.RowCount) section.RowCount = row;
    break;
  }
}

void SectionSelectionReader::Finish() {
  ReportSection& obsolete = run_.sections[SECTION_ObsoleteTopPaths];
  obsolete.Empty = 1;
  obsolete.Selected = 0;
  obsolete.RowCount = 0;
}

void LoadSectionSelectionText(RunContext& run, std::string_view text) {
  SectionSelectionReader reader(run);
  reader.Feed(text);
  reader.Finish();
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
