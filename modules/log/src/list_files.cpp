/*
 * Turns the two list files into records and back, and country and state names into codes and back.
 * A read reports through ListRead what it had to cut or leave out; the intranet editor keeps that
 * as its incomplete flag and hands it to SaveListFile, which asks before overwriting and clears
 * the flag after a successful write. Record fields have fixed sizes, so longer text is cut to fit
 * and the cut counts as unread. New entries of both lists go through one sorted insertion, whose
 * index tells the caller where the entry landed.
 */
#include "list_files.h"

#include <cstdio>
#include <cstring>

#include "fixed_field.h"
#include "language.h"
#include "log_ids.h"
#include "module_state.h"
#include "quillan.h"
#include "vx_win_file.h"

namespace vxlog {

namespace {

// Copies into a fixed field; false when the text had to be cut.
template <size_t N>
bool TakeField(char (&field)[N], const char* text, size_t length) {
  // Keeps one place for the closing zero: 60 characters for a field of 50 are copied as 49, and
  // the result is false.
  const size_t n = length < N - 1 ? length : N - 1;
  memcpy(field, text, n);
  field[n] = '\0';
  return n == length;
}

template <size_t N>
bool TakeField(char (&field)[N], const char* text) {
  return TakeField(field, text, strlen(text));
}

template <typename Record, typename Key>
size_t InsertSorted(std::vector<Record>* list, const Record& entry, Key key) {
  // Equal keys are passed over, so a duplicate lands after those already there: b inserted into b,
  // b, d gets index 2. The scan is linear and stops at the first greater key, so it also works on
  // a file that was not in order and leaves the other entries in their places.
  size_t at = 0;
  while (at < list->size() && lstrcmpA(key((*list)[at]), key(entry)) <= 0) ++at;
  list->insert(list->begin() + static_cast<std::ptrdiff_t>(at), entry);
  return at;
}

}  // namespace

std::string ListFilePath(const std::string& name) { return module().program_folder + name; }

std::vector<AdViewRecord> ReadAdViews(ListRead* read) {
  *read = ListRead();
  std::vector<AdViewRecord> list;
  FILE* stream = RIR_OpenAdViewsDataFile();
  if (!stream) return list;
  char description[kAdViewsFieldSize], view[kAdViewsFieldSize], click[kAdViewsFieldSize];
  for (;;) {
    // Cleared before each call, so a line that fills nothing is recognised below instead of
    // repeating the previous entry.
    description[0] = view[0] = click[0] = '\0';
    const int got = RIR_GetAdViewsEntry(stream, description, view, click);
    if (got < 0) {  // the engine told the user and closed the file
      read->unread = true;
      return list;
    }
    if (got == 0) break;
    // A line without quotes holds no definition.
    if (!description[0] && !view[0] && !click[0]) continue;
    // Tested only once another entry has been read: exactly 1000 entries are complete, and the
    // 1001st sets over_limit.
    if (list.size() == kAdViewLimit) {
      read->over_limit = true;
      break;
    }
    AdViewRecord entry{};
    bool whole = TakeField(entry.view, view);
    // TakeField stands before && so that it runs even after an earlier cut; the other way round,
    // the field would stay empty.
    whole = TakeField(entry.click, click) && whole;
    whole = TakeField(entry.description, description) && whole;
    if (!whole) read->unread = true;
    list.push_back(entry);
  }
  RIR_CloseAdViewsDataFile(stream);
  return list;
}

std::string AdViewsText(const std::vector<AdViewRecord>& list) {
  std::string text;
  text.reserve(list.size() * 64);
  for (const AdViewRecord& e : list) {
    text += '"';
    text += e.view;
    text += "\",\"";
    text += e.click;
    text += "\",\"";
    text += e.description;
    text += "\"\r\n";
  }
  return text;
}

size_t InsertAdView(std::vector<AdViewRecord>* list, const AdViewRecord& entry) {
  return InsertSorted(list, entry, [](const AdViewRecord& r) { return r.description; });
}

std::vector<IntranetRecord> ParseIntranet(const std::string& text, ListRead* read) {
  *read = ListRead();
  std::vector<IntranetRecord> list;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end;
    // One line end: CR LF, LF CR, or either alone.
    if (at < text.size()) {
      // The second character is taken only when it differs from the first, so LF LF remains two
      // line ends with an empty line between them, which is skipped.
      const char first = text[at++];
      if (at < text.size() && (text[at] == '\r' || text[at] == '\n') && text[at] != first) ++at;
    }
    if (line.find(',') == std::string::npos) {
      if (line.find_first_not_of(" \t") != std::string::npos) read->unread = true;
      continue;
    }
    if (list.size() == kIntranetLimit) {
      read->over_limit = true;
      break;
    }
    if (line.size() > 1023) read->unread = true;
    IntranetRecord entry{};
    char* fields[6] = {entry.name, entry.description, entry.city, entry.state, entry.country, entry.pattern};
    const size_t widths[6] = {sizeof entry.name, sizeof entry.description, sizeof entry.city,
                              sizeof entry.state, sizeof entry.country, sizeof entry.pattern};
    size_t field = 0, p = 0;
    while (p < line.size()) {
      // Skipping a run of commas means that an empty field takes no place: "a.com,Main,,US" puts
      // US into the city. A comma at the end of the line starts no further field.
      const size_t start = line.find_first_not_of(',', p);
      if (start == std::string::npos) break;
      size_t stop = line.find(',', start);
      if (stop == std::string::npos) stop = line.size();
      if (field == 6) {
        read->unread = true;
        break;
      }
      const size_t length = stop - start;
      const size_t n = length < widths[field] - 1 ? length : widths[field] - 1;
      memcpy(fields[field], line.data() + start, n);
      fields[field][n] = '\0';
      if (n != length) read->unread = true;
      ++field;
      p = stop;
    }
    list.push_back(entry);
  }
  return list;
}

std::string IntranetText(const std::vector<IntranetRecord>& list) {
  std::string text;
  text.reserve(list.size() * 64);
  for (const IntranetRecord& e : list) {
    const char* fields[6] = {e.name, e.description, e.city, e.state, e.country, e.pattern};
    for (int i = 0; i < 6; ++i) {
      if (i) text += ',';
      // An empty field must not be written as nothing, since ParseIntranet reads neighbouring
      // commas as one and would move the later fields forward.
      text += fields[i][0] ? fields[i] : i == 0 ? "Unknown" : " ";
    }
    text += "\r\n";
  }
  return text;
}

size_t InsertIntranet(std::vector<IntranetRecord>* list, const IntranetRecord& entry) {
  return InsertSorted(list, entry, [](const IntranetRecord& r) { return r.name; });
}

PlaceList ParsePlaceList(const char* text, size_t size) {
  PlaceList list;
  bool heading = true;
  size_t at = 0;
  while (at < size) {
    size_t end = at;
    while (end < size && text[end] != '\r' && text[end] != '\n' && text[end] != '\0') ++end;
    std::string line(text + at, end - at);
    at = end;
    while (at < size && (text[at] == '\r' || text[at] == '\n')) ++at;
    // A zero byte ends the text even when size reaches further.
    if (at < size && text[at] == '\0') at = size;
    if (line.empty()) continue;
    if (heading) {
      heading = false;
      continue;
    }
    // Names may hold commas ("Korea, South (KR)"): the code follows the last.
    const size_t comma = line.rfind(',');
    if (comma == std::string::npos) continue;
    // "Korea, South (KR),KR" gives the name "Korea, South (KR)" and the code KR.
    list.emplace_back(line.substr(0, comma), line.substr(comma + 1));
  }
  return list;
}

namespace {

bool LoadPlaceList(WORD id, PlaceList* list) {
  DWORD size = 0;
  vxh::ResourceCopy copy = GetTextResource(id, &size);
  if (!copy) return false;
  *list = ParsePlaceList(copy.get(), size);
  return true;
}

// The first match counts, whatever its letter case, and its code is returned in capitals. An
// unlisted name comes back unchanged, so typed text is kept rather than lost.
std::string NameToCode(const PlaceList& list, const std::string& name) {
  for (const auto& [n, code] : list)
    if (lstrcmpiA(n.c_str(), name.c_str()) == 0) {
      std::string upper = code;
      CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
      return upper;
    }
  return name;
}

std::string CodeToName(const PlaceList& list, const std::string& code) {
  for (const auto& [name, c] : list)
    if (lstrcmpiA(c.c_str(), code.c_str()) == 0) return name;
  return code;
}

}  // namespace

bool LoadCountryList(PlaceList* list) { return LoadPlaceList(IDX_COUNTRY_LIST, list); }
bool LoadStateList(PlaceList* list) { return LoadPlaceList(IDX_STATE_LIST, list); }

std::string CountryNameToCode(const PlaceList& countries, const std::string& name) {
  return NameToCode(countries, name);
}
std::string CountryCodeToName(const PlaceList& countries, const std::string& code) {
  return CodeToName(countries, code);
}
std::string StateNameToCode(const PlaceList& states, const std::string& name) {
  return name == "None" ? " " : NameToCode(states, name);
}
std::string StateCodeToName(const PlaceList& states, const std::string& code) {
  return code == " " || code.empty() ? "None" : CodeToName(states, code);
}

bool SaveListFile(HWND owner, const std::string& name, const std::string& text, bool* incomplete) {
  char message[kLngStringSize + MAX_PATH];
  if (*incomplete) {
    snprintf(message, sizeof message, LoadLngString(IDS_LIST_DROP_UNREAD, 0), name.c_str());
    if (MessageBoxA(owner, message, LoadLngString(IDS_LIST_CAPTION, 1), MB_YESNO | MB_ICONQUESTION) != IDYES)
      return false;
  }
  // On failure *incomplete keeps its value, so the next attempt asks the same question again.
  if (!vxw::ReplaceFileWhole(ListFilePath(name), text)) {
    MessageBoxA(owner, "Can not create Data file", "Error Updating  File", MB_OK | MB_ICONSTOP);
    return false;
  }
  *incomplete = false;
  return true;
}

}  // namespace vxlog
