#include "schedule_files.h"

#include <io.h>

#include <cstdio>
#include <cstring>

#include "module_state.h"

namespace vxlog {
namespace {

constexpr char kEventPrefix[] = "log";
constexpr char kEventExtension[] = ".las";

std::string NumberedName(const std::string& folder, const char* prefix, int n, const char* extension) {
  char name[MAX_PATH];
  snprintf(name, sizeof name, "%s%s%04d%s", folder.c_str(), prefix, n, extension);
  return name;
}

void WriteNumber(const char* file, const char* section, const char* key, unsigned long value, bool* ok) {
  char text[16];
  snprintf(text, sizeof text, "%lu", value);
  if (!WritePrivateProfileStringA(section, key, text, file)) *ok = false;
}

void WriteText(const char* file, const char* section, const char* key, const char* value, bool* ok) {
  if (!WritePrivateProfileStringA(section, key, value, file)) *ok = false;
}

template <size_t N>
void ReadText(const char* file, const char* section, const char* key, char (&field)[N], DWORD limit) {
  char text[300] = "";
  GetPrivateProfileStringA(section, key, "", text, sizeof text, file);
  text[limit] = '\0';
  CopyField(field, text);
}

}  // namespace

std::string GetScheduleDataFolder() { return module().program_folder + "vxm_log\\datfiles\\"; }
std::string GetLocalSubPath() { return module().program_folder + "vxm_log\\"; }
std::string GetOldScheduleListPath() { return GetLocalSubPath() + "logsched.dat"; }

std::string MakeNewModuleFileName(const std::string& folder, const char* prefix, const char* extension) {
  for (int n = 0;; ++n) {
    std::string name = NumberedName(folder, prefix, n, extension);
    if (_access(name.c_str(), 0) != 0) return name;
  }
}

std::vector<std::string> ListScheduleFiles(const std::string& folder, const char* pattern) {
  std::vector<std::string> out;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + pattern).c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(folder + found.cFileName);
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return out;
}

bool ReadLogScheduleEvent(const char* file, LogScheduleEvent* e, const char* section) {
  auto number = [&](const char* key, UINT fallback) { return GetPrivateProfileIntA(section, key, fallback, file); };
  const UINT version = number("Version", 0xFFFF);
  if (version == 0xFFFF) return false;
  e->Version = static_cast<uint16_t>(version);
  e->Immediate = static_cast<uint16_t>(number("Immediate", 0));
  e->Active = static_cast<uint16_t>(number("Active", 0));
  e->Time = static_cast<int32_t>(number("Time", 0));
  e->RepeatIncrement = static_cast<uint16_t>(number("RepeatIncrement", 0));
  e->RepeatType = static_cast<uint16_t>(number("RepeatType", 0));
  e->Remote = static_cast<uint8_t>(number("Remote", 0));
  e->ActivityType = static_cast<uint16_t>(number("ActivityType", 0));
  e->SaveAsFileType = static_cast<uint16_t>(number("SaveAsFileType", 0));
  ReadText(file, section, "Memorized", e->Memorized, 40);
  ReadText(file, section, "Server", e->Server, 39);
  ReadText(file, section, "SetName", e->SetName, 14);
  ReadText(file, section, "SetExtension", e->SetExtension, 3);
  ReadText(file, section, "SetDescription", e->SetDescription, 79);
  ReadText(file, section, "SaveAsFilename", e->SaveAsFilename, 259);
  ReadText(file, section, "SaveAsUsername", e->SaveAsUsername, 40);
  ReadText(file, section, "SaveAsPassword", e->SaveAsPassword, 40);
  CopyField(e->EventFile, file);
  return true;
}

bool WriteLogScheduleEvent(const char* file, const LogScheduleEvent& e, const char* section) {
  bool ok = true;
  WriteNumber(file, section, "Version", e.Version, &ok);
  WriteNumber(file, section, "Immediate", e.Immediate, &ok);
  WriteNumber(file, section, "Active", e.Active, &ok);
  WriteNumber(file, section, "Time", static_cast<uint32_t>(e.Time), &ok);
  WriteNumber(file, section, "RepeatIncrement", e.RepeatIncrement, &ok);
  WriteNumber(file, section, "RepeatType", e.RepeatType, &ok);
  WriteNumber(file, section, "Remote", e.Remote, &ok);
  WriteNumber(file, section, "ActivityType", e.ActivityType, &ok);
  WriteNumber(file, section, "SaveAsFileType", e.SaveAsFileType, &ok);
  WriteText(file, section, "Memorized", e.Memorized, &ok);
  WriteText(file, section, "Server", e.Server, &ok);
  WriteText(file, section, "SetName", e.SetName, &ok);
  WriteText(file, section, "SetExtension", e.SetExtension, &ok);
  WriteText(file, section, "SetDescription", e.SetDescription, &ok);
  WriteText(file, section, "SaveAsFilename", e.SaveAsFilename, &ok);
  WriteText(file, section, "SaveAsUsername", e.SaveAsUsername, &ok);
  WriteText(file, section, "SaveAsPassword", e.SaveAsPassword, &ok);
  return ok;
}

void ConvertOldScheduleList() {
  const std::string old_list = GetOldScheduleListPath();
  if (GetFileAttributesA(old_list.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  CopyFileA(old_list.c_str(), (old_list + ".bak").c_str(), FALSE);
  FILE* in = fopen(old_list.c_str(), "r");
  if (!in) return;
  const std::string folder = GetScheduleDataFolder();
  FILE* out = nullptr;
  bool complete = true;
  int section = 0;
  char line[2001];
  while (fgets(line, sizeof line, in)) {
    if (line[0] == '[') {
      if (out) fclose(out);
      out = nullptr;
      // A name already taken keeps its event: the section goes to the next
      // free number instead of over it.
      std::string name = NumberedName(folder, kEventPrefix, section++, kEventExtension);
      if (_access(name.c_str(), 0) == 0) name = MakeNewModuleFileName(folder, kEventPrefix, kEventExtension);
      out = fopen(name.c_str(), "w");
      if (!out) {
        complete = false;
        break;
      }
      fprintf(out, "[%s]\n", "Main");
    } else if (out) {
      fputs(line, out);
    }
  }
  if (out && fclose(out) != 0) complete = false;
  fclose(in);
  // The old list goes only once every section has its file.
  if (complete) DeleteFileA(old_list.c_str());
}

}  // namespace vxlog
