/*
 * Stores a scheduled event as an INI section and reads it back. Two tables map each key to an
 * offset and size inside LogScheduleEvent, so reading and writing share one description of the
 * fields; the password goes its own way because it is encrypted on disk. The same format serves
 * the search for events that use a memorized report. An older list holding many sections is split
 * into one file per section, each then readable by ReadLogScheduleEvent.
 */
#include "schedule_files.h"

#include <io.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "module_state.h"
#include "vx_ui.h"

namespace vxlog {
namespace {

// The keys of an event file, in the order they are written: numbers
// first, then texts with the most characters read back.
struct NumberKey {
  const char* key;
  size_t offset;
  size_t size;
};
// The member's name becomes the INI key, so renaming a member of LogScheduleEvent also renames its
// key, and existing files would read back as 0.
#define VX_NUMBER(field) {#field, offsetof(LogScheduleEvent, field), sizeof(LogScheduleEvent::field)}
const NumberKey kNumbers[] = {VX_NUMBER(Version),         VX_NUMBER(Immediate),  VX_NUMBER(Active),
                              VX_NUMBER(Time),            VX_NUMBER(RepeatIncrement), VX_NUMBER(RepeatType),
                              VX_NUMBER(Remote),          VX_NUMBER(ActivityType),    VX_NUMBER(SaveAsFileType)};
#undef VX_NUMBER

struct TextKey {
  const char* key;
  size_t offset;
  size_t size;
  DWORD limit;  // characters read back
};
// Each limit must stay below the field size to leave room for the terminator: Memorized reads 40
// characters into 41 bytes, SaveAsFilename 259 into 262.
#define VX_TEXT(field, limit) {#field, offsetof(LogScheduleEvent, field), sizeof(LogScheduleEvent::field), limit}
const TextKey kTexts[] = {VX_TEXT(Memorized, 40),      VX_TEXT(Server, 39),         VX_TEXT(SetName, 14),
                          VX_TEXT(SetExtension, 3),    VX_TEXT(SetDescription, 79), VX_TEXT(SaveAsFilename, 259),
                          VX_TEXT(SaveAsUsername, 40)};
#undef VX_TEXT
// The upload password is stored scrambled; older files hold it in the clear
// and still read.
constexpr char kPasswordKey[] = "SaveAsPassword";
constexpr DWORD kPasswordLimit = 40;

uint32_t GetNumber(const LogScheduleEvent& e, const NumberKey& k) {
  // The struct is packed, so a field can start at an odd address, such as ActivityType at 455. The
  // value is copied out with memcpy rather than read through a cast pointer.
  const auto* p = reinterpret_cast<const unsigned char*>(&e) + k.offset;
  if (k.size == 1) return *p;
  if (k.size == 2) {
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
  }
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

// The value is cut to the field's width: 70000 written to a two-byte field becomes 4464.
void SetNumber(LogScheduleEvent* e, const NumberKey& k, uint32_t value) {
  auto* p = reinterpret_cast<unsigned char*>(e) + k.offset;
  if (k.size == 1) *p = static_cast<unsigned char>(value);
  else if (k.size == 2) {
    const auto v = static_cast<uint16_t>(value);
    memcpy(p, &v, 2);
  } else {
    memcpy(p, &value, 4);
  }
}

}  // namespace

std::string GetOldScheduleListPath() { return GetLocalSubPath() + "logsched.dat"; }

bool ReadLogScheduleEvent(const char* file, LogScheduleEvent* e, const char* section) {
  // 0xFFFF serves as the mark for a missing key, so it cannot be used as a real version number.
  if (GetPrivateProfileIntA(section, "Version", 0xFFFF, file) == 0xFFFF) return false;
  // A missing number reads as 0 and replaces what the caller had in that field.
  for (const NumberKey& k : kNumbers) SetNumber(e, k, GetPrivateProfileIntA(section, k.key, 0, file));
  for (const TextKey& k : kTexts) {
    // The buffer must stay larger than the highest limit in kTexts, now 259, because the cut below
    // writes at that index.
    char text[300] = "";
    GetPrivateProfileStringA(section, k.key, "", text, sizeof text, file);
    text[k.limit] = '\0';
    lstrcpynA(reinterpret_cast<char*>(e) + k.offset, text, static_cast<int>(k.size));
  }
  char stored[VXUI_PASSWORD_LEN] = "";
  GetPrivateProfileStringA(section, kPasswordKey, "", stored, sizeof stored, file);
  char clear[VXUI_PASSWORD_LEN] = "";
  if (stored[0]) VXUI_DecryptPassword(stored, clear, sizeof clear);
  clear[kPasswordLimit] = '\0';
  CopyField(e->SaveAsPassword, clear);
  SecureZeroMemory(clear, sizeof clear);
  SecureZeroMemory(stored, sizeof stored);
  // The path is not among the stored keys; it is taken from where the file was found, so a moved
  // file still knows its place.
  CopyField(e->EventFile, file);
  return true;
}

// A failed key does not stop the rest: &= evaluates each write, and one failure makes the result
// false.
bool WriteLogScheduleEvent(const char* file, const LogScheduleEvent& e, const char* section) {
  bool ok = true;
  for (const NumberKey& k : kNumbers) {
    char text[16];
    snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(GetNumber(e, k)));
    ok &= WritePrivateProfileStringA(section, k.key, text, file) != FALSE;
  }
  for (const TextKey& k : kTexts)
    ok &= WritePrivateProfileStringA(section, k.key, reinterpret_cast<const char*>(&e) + k.offset, file) != FALSE;
  char stored[VXUI_PASSWORD_LEN] = "";
  // Without a password the key is written empty, which replaces one saved earlier.
  if (e.SaveAsPassword[0]) ok &= VXUI_EncryptPassword(e.SaveAsPassword, stored, sizeof stored) != FALSE;
  ok &= WritePrivateProfileStringA(section, kPasswordKey, stored, file) != FALSE;
  SecureZeroMemory(stored, sizeof stored);
  return ok;
}

std::vector<std::string> SchedulesUsingMemorized(const char* name, uint16_t activity) {
  std::vector<std::string> users;
  // An empty name would otherwise match each event that has no memorized report.
  if (!name || !name[0]) return users;
  for (const std::string& path : ListScheduleFiles(GetScheduleDataFolder(), identity().event_pattern)) {
    LogScheduleEvent e = {};
    if (!ReadLogScheduleEvent(path.c_str(), &e, "Main")) continue;
    // Only the name and description are needed here, so the password is wiped at once.
    SecureZeroMemory(e.SaveAsPassword, sizeof e.SaveAsPassword);
    // Remote requests and real-time updates do not count as users of the report.
    if (e.ActivityType == activity && e.Remote == kOrdinaryEvent && lstrcmpiA(e.Memorized, name) == 0)
      users.push_back(e.SetDescription);
  }
  return users;
}

void ConvertOldScheduleList() {
  const std::string old_list = GetOldScheduleListPath();
  if (GetFileAttributesA(old_list.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  // FALSE lets the copy replace an earlier backup.
  CopyFileA(old_list.c_str(), (old_list + ".bak").c_str(), FALSE);
  FILE* in = fopen(old_list.c_str(), "r");
  if (!in) return;
  const std::string folder = GetScheduleDataFolder();
  FILE* out = nullptr;
  bool complete = true;
  int section = 0;
  char line[2001];
  while (fgets(line, sizeof line, in)) {
    // Each header line starts a new file. Its own text is dropped, since an event file has the
    // fixed section "Main".
    if (line[0] == '[') {
      if (out) fclose(out);
      out = nullptr;
      // A name already taken keeps its event: the section goes to the next
      // free number instead of over it.
      std::string name = NumberedModuleFileName(folder, identity().event_prefix, section++, identity().event_extension);
      if (_access(name.c_str(), 0) == 0) name = MakeNewModuleFileName(folder, identity().event_prefix, identity().event_extension);
      out = fopen(name.c_str(), "w");
      if (!out) {
        complete = false;
        break;
      }
      fprintf(out, "[%s]\n", "Main");
    } else if (out) {
      // Lines ahead of the first header have no open file and are skipped.
      fputs(line, out);
    }
  }
  // Buffered text may reach the disk only at fclose, so its result decides whether the last file
  // is complete.
  if (out && fclose(out) != 0) complete = false;
  fclose(in);
  // The old list goes only once every section has its file.
  if (complete) DeleteFileA(old_list.c_str());
}

}  // namespace vxlog
