// The filter's summary text and the preset drop-downs of the criterion
// pages' combo boxes.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "FltrWzrd/filter_pages.h"
#include "FltrWzrd/filter_sheet.h"
#include "log_ids.h"

namespace vxlog {
namespace {

// Turns a Filter record into readable text and swaps preset names for their values in combo boxes.
// The summary starts with a heading and adds one "label = value" entry for each criterion bit set,
// with labels from the language strings and values from the list converters. The preset part
// answers combo box notifications: opening the list fills it with display names, and choosing one
// puts its value in the edit. Between those notifications g_preset carries the text to put back.
constexpr size_t kSummaryTextLen = 400;

std::string Str(WORD id) {
  char text[kLngStringSize];
  return LoadLngString(id, text);
}

// A null list gives an empty string, so its entry still appears, with nothing after the equals
// sign.
std::string ListText(const FilterString* list) {
  char text[kSummaryTextLen] = "";
  if (list) FilterStructToString(list, text, sizeof text);
  return text;
}

// Describes the ad by the first click pattern, or by the first view pattern when there is no click
// text. An include filter with "*" for both is shown as "*". Otherwise the text is looked up,
// case-sensitively, in the ad list and replaced by that ad's description; without a match or a
// file the text itself is shown.
std::string AdDescription(const Filter* f) {
  const FilterString* click = f->AdClick;
  const FilterString* view = f->AdView;
  if (f->FilterType == FILTER_INCLUDE && click && view && click->text && view->text && strcmp(click->text, "*") == 0 &&
      strcmp(view->text, "*") == 0)
    return "*";
  const char* key = click && click->text ? click->text : view && view->text ? view->text : "";
  FILE* stream = key[0] ? RIR_OpenAdViewsDataFile() : nullptr;
  if (!stream) return key;
  // These strings serve as fixed-size buffers for the reader. Going through c_str() later cuts the
  // unused tail of zeros, which would otherwise take part in the result.
  std::string description(kAdViewsFieldSize, '\0'), ad_view(kAdViewsFieldSize, '\0'), ad_click(kAdViewsFieldSize, '\0');
  std::string found = key;
  int read;
  while ((read = RIR_GetAdViewsEntry(stream, description.data(), ad_view.data(), ad_click.data())) == 1)
    if (strcmp(ad_click.c_str(), key) == 0 || strcmp(ad_view.c_str(), key) == 0) {
      found = description.c_str();
      break;
    }
  // After a match read is still 1 and at a normal end it is some value other than -1; in both
  // cases the stream is still ours to close.
  if (read != -1) RIR_CloseAdViewsDataFile(stream);
  return found;
}

// The preset pairs (display name, value) of a combo box's resource.
std::vector<std::pair<std::string, std::string>> ReadPresets(WORD resource) {
  std::vector<std::pair<std::string, std::string>> presets;
  DWORD size = 0;
  vxh::ResourceCopy text = GetTextResource(resource, &size);
  if (!text) return presets;
  std::vector<std::string> lines;
  std::string line;
  // Reads up to the resource's size or a zero byte, whichever comes first. Blank lines are kept,
  // because dropping one would shift each later name onto the wrong value.
  for (DWORD i = 0; i < size; ++i) {
    const char c = text[i];
    if (c == '\0') break;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  for (size_t i = 0; i + 1 < lines.size(); i += 2) presets.emplace_back(lines[i], lines[i + 1]);
  return presets;
}

WORD PresetResourceOf(int control) {
  switch (control) {
    case IDC_RETURN_CODES: return IDX_PRESETS_RETURN_CODES;
    case IDC_USER_ADDRESSES: return IDX_PRESETS_USER_ADDRESSES;
    case IDC_FILES: return IDX_PRESETS_FILES;
    case IDC_REFERRERS: return IDX_PRESETS_REFERRERS;
    case IDC_BROWSERS: return IDX_PRESETS_BROWSERS;
  }
  return 0;
}

// One state serves all five boxes; each opening list overwrites it.
struct PresetState {
  std::string remembered;  // the edit text when the list opened
  bool restore_pending = false;
} g_preset;

// The list holds the remembered text alone, selected.
void RestoreRemembered(HWND combo) {
  // Selecting row 0 also puts the text in the edit. The selection is then no longer negative, so
  // CBN_CLOSEUP leaves the box as it is.
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g_preset.remembered.c_str()));
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

}  // namespace

std::string BuildFilterSummaryText(const Filter* f) {
  const bool include = f->FilterType != FILTER_EXCLUDE;
  std::string out = Str(include ? IDS_SUMMARY_INCLUDE : IDS_SUMMARY_EXCLUDE) + "\r\n\r\n";
  // ENABLE_DEFAULT wins over any criterion bits still set, as it does for the sheet's pages.
  if (f->dwFlags == 0 || (f->dwFlags & ENABLE_DEFAULT))
    return out + Str(include ? IDS_SUMMARY_ALL_INCLUDED : IDS_SUMMARY_NONE_EXCLUDED) + "\r\n";
  // Label and value together are cut to 399 characters. The blank line is added after the cut, so
  // entries stay separated.
  auto entry = [&](WORD label, const std::string& value) {
    std::string text = Str(label) + " = " + value;
    if (text.size() >= kSummaryTextLen) text.resize(kSummaryTextLen - 1);
    out += text + "\r\n\r\n";
  };
  char text[kSummaryTextLen];
  const UINT32 flags = f->dwFlags;
  if (flags & FILTER_RETURNCODES) {
    ReturnCodeStructToString(f, text, sizeof text);
    entry(IDS_SUMMARY_RETURN_CODES, text);
  }
  if (flags & FILTER_DIRECTORY) {
    std::string value = ListText(f->Directory) + "\r\n" +
                        Str(f->IncludeSubDirs ? IDS_SUMMARY_WITH_SUBDIRS : IDS_SUMMARY_WITHOUT_SUBDIRS);
    if (f->DirectoryCaseSensitive) value += " " + Str(IDS_SUMMARY_CASE);
    entry(IDS_SUMMARY_DIRECTORY, value);
  }
  if (flags & FILTER_FILES) {
    std::string value = ListText(f->Files);
    if (f->IncludeDefaultPages)
      value += "\r\n" + Str(include ? IDS_SUMMARY_ALSO_NO_FILE : IDS_SUMMARY_ALSO_NO_FILE_EXCLUDE);
    if (f->FilesCaseSensitive) value += " " + Str(IDS_SUMMARY_CASE);
    entry(IDS_SUMMARY_FILE, value);
  }
  if (flags & FILTER_REFERRER) entry(IDS_SUMMARY_REFERRER, ListText(f->Referrer));
  if (flags & FILTER_ENTRYPAGE) {
    // The buffer is shared with earlier entries; without clearing it, a missing EntryPage would
    // show the return codes again.
    text[0] = '\0';
    if (f->EntryPage) EntryPageFilter_ToString(f->EntryPage, text, sizeof text);
    entry(IDS_SUMMARY_ENTRY_PAGE, text);
  }
  if (flags & FILTER_DAYS) {
    std::string days;
    if ((f->DayMask & FILTER_ALL_DAYS) == FILTER_ALL_DAYS) {
      days = "*";
    } else {
      // Saturday first, then Sunday to Friday.
      static const struct { int bit; WORD id; } kOrder[] = {{6, IDS_DAY_SAT}, {0, IDS_DAY_SUN}, {1, IDS_DAY_MON},
                                                            {2, IDS_DAY_MON + 1}, {3, IDS_DAY_MON + 2},
                                                            {4, IDS_DAY_MON + 3}, {5, IDS_DAY_MON + 4}};
      // Bit 0 is Sunday and bit 6 Saturday, so a DayMask of 0x41 lists Saturday, then Sunday.
      // Tuesday to Friday rely on their string ids following IDS_DAY_MON without a gap.
      for (const auto& d : kOrder)
        if (f->DayMask & (1u << d.bit)) days += (days.empty() ? "" : " ") + Str(d.id);
    }
    entry(IDS_SUMMARY_DAY, days);
  }
  if (flags & FILTER_HOURS) {
    // HourAllNone takes precedence; HourBegin and HourEnd are not looked at then.
    if (f->HourAllNone) {
      entry(IDS_SUMMARY_HOUR, Str(include ? IDS_HOURS_ALL : IDS_HOURS_NONE));
    } else {
      snprintf(text, sizeof text, Str(IDS_HOURS_BETWEEN).c_str(), f->HourBegin, f->HourEnd);
      entry(IDS_SUMMARY_HOUR, text);
    }
  }
  if (flags & FILTER_USERNAME) {
    if (f->UsernameAll) {
      entry(IDS_SUMMARY_USERNAME, Str(include ? IDS_SUMMARY_AUTH_ONLY : IDS_SUMMARY_ALL_AUTH));
    } else {
      std::string value = ListText(f->Username);
      if (f->UsernameCaseSensitive) value += " " + Str(IDS_SUMMARY_CASE);
      entry(IDS_SUMMARY_USERNAME, value);
    }
  }
  if (flags & FILTER_USERS) {
    text[0] = '\0';
    UserFiltersStructsToString(f, text, sizeof text);
    entry(IDS_SUMMARY_USERS, text);
  }
  if (flags & FILTER_MULTIHOME) entry(IDS_SUMMARY_DOMAIN, ListText(f->MultiHomeDomain));
  if (flags & FILTER_ADS) entry(IDS_SUMMARY_AD, AdDescription(f));
  if (flags & FILTER_BROWSER) entry(IDS_SUMMARY_BROWSER, ListText(f->Browser));
  if (flags & FILTER_DOMINO_DB) entry(IDS_SUMMARY_NOTES_DB, ListText(f->DominoDb));
  if (flags & FILTER_DOMINO_VIEW) entry(IDS_SUMMARY_NOTES_VIEW, ListText(f->DominoView));
  if (flags & FILTER_DOMINO_DOC) entry(IDS_SUMMARY_NOTES_DOC, ListText(f->DominoDoc));
  if (flags & FILTER_DOMINO_CMD) {
    entry(IDS_SUMMARY_DOMINO_ACTION, ListText(f->DominoCmd));
    entry(IDS_SUMMARY_DOMINO_ARG, ListText(f->DominoArg));
  }
  return out;
}

void BuildFilterSummary(HWND edit, const Filter* filter) {
  SetWindowTextA(edit, BuildFilterSummaryText(filter).c_str());
}

void FilterPresetCombo(HWND page, WPARAM wparam) {
  const int control = LOWORD(wparam);
  const WORD resource = PresetResourceOf(control);
  if (!resource) return;
  HWND combo = GetDlgItem(page, control);
  switch (HIWORD(wparam)) {
    case CBN_DROPDOWN: {
      char text[kFilterTextLen] = "";
      // The edit holds values while the open list shows names, so the text is saved before the
      // list is refilled and compared with each preset's value, ignoring case.
      GetWindowTextA(combo, text, sizeof text);
      g_preset.remembered = text;
      g_preset.restore_pending = false;
      SendMessageA(combo, CB_RESETCONTENT, 0, 0);
      int match = -1, index = 0;
      for (const auto& preset : ReadPresets(resource)) {
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(preset.first.c_str()));
        if (match < 0 && lstrcmpiA(preset.second.c_str(), text) == 0) match = index;
        ++index;
      }
      if (match >= 0) SendMessageA(combo, CB_SETCURSEL, match, 0);
      // Must come last: emptying the list and selecting a row both change the edit, which would
      // then show a display name instead of the user's text.
      SetWindowTextA(combo, text);
      return;
    }
    case CBN_SELENDOK: {
      const LRESULT chosen = SendMessageA(combo, CB_GETCURSEL, 0, 0);
      // Row numbers match the presets only while the list is open. In a closed box the single
      // remembered row is number 0 and would be taken for the first preset.
      if (!SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) || chosen < 0) return;
      const auto presets = ReadPresets(resource);
      if (chosen >= static_cast<LRESULT>(presets.size())) return;
      // The value, not the name that was clicked, becomes the box's text.
      g_preset.remembered = presets[static_cast<size_t>(chosen)].second;
      RestoreRemembered(combo);
      return;
    }
    case CBN_SELENDCANCEL:
      // The flag makes a CBN_SELCHANGE that arrives after the cancel put the text back once more.
      if (SendMessageA(combo, CB_GETCURSEL, 0, 0) >= 0) {
        RestoreRemembered(combo);
        g_preset.restore_pending = true;
      }
      return;
    case CBN_SELCHANGE:
      if (g_preset.restore_pending) {
        RestoreRemembered(combo);
        g_preset.restore_pending = false;
      }
      return;
    case CBN_CLOSEUP:
      // Nothing was highlighted, so the list still holds the presets and is reduced to the
      // remembered text.
      if (SendMessageA(combo, CB_GETCURSEL, 0, 0) < 0) RestoreRemembered(combo);
      return;
  }
}

}  // namespace vxlog
