// Unpack folders and their index "VX_ZIP.INI":
//
//   [Main]
//   NumUnzippedFiles=<files unpacked so far, %lu>
//   [<archive path>]
//   <member name><member index>=<unpacked file, at most 511 characters>
//   ArchiveStamp=<the archive's size and last write when it was unpacked>
//
// and the deletion of what the engine unpacked.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "compressed_logs.h"
#include "engine_hooks.h"
#include "engine_register.h"
#include "folders.h"
#include "profile_file_names.h"
#include "quillan_compressed.h"
#include "export_barrier.h"

namespace {

constexpr char kIndexFile[] = "VX_ZIP.INI";
constexpr size_t kValueMax = 511;
constexpr size_t kKeyMax = 1024;
// The archive's size and time when its members were unpacked. Member keys
// end in their index's digits, so this key never meets one of them.
constexpr char kStampKey[] = "ArchiveStamp";

std::string DataFolder() {
  std::string folder = Engine_DataFolder();
  if (folder.empty()) {
    Engine_EnsureProgramFolder();
    folder = Engine_ProgramFolder() + EngineHook_Identity().moduleFolder + "datfiles\\";
  }
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

// Keys and sections come from archive contents and paths: characters that
// would end a key or start a new line of the file are replaced.
std::string IniSafe(const std::string& text, size_t max) {
  std::string out = text.substr(0, max);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == '=') c = '_';
  if (!out.empty() && (out[0] == ';' || out[0] == '[')) out[0] = '_';
  return out;
}

std::string MemberKey(const char* member, int index) {
  char number[16];
  snprintf(number, sizeof number, "%d", index);
  return IniSafe(member ? member : "", kKeyMax) + number;
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A recorded file is taken only when it is one of the folder's own names, so
// an edited index cannot turn some other file into a log source.
bool IsOwnFile(const std::string& folder, const std::string& path) {
  return path.size() > folder.size() && _strnicmp(path.c_str(), folder.c_str(), folder.size()) == 0 &&
         IsUnpackedFileName(path.c_str() + folder.size());
}

}  // namespace

bool IsUnpackedFileName(const char* name) {
  if (!name || _strnicmp(name, "UNZIP", 5) != 0) return false;
  const char* p = name + 5;
  const char* digits = p;
  while (isdigit(static_cast<unsigned char>(*p))) ++p;
  return p > digits && p - digits <= 10 && _stricmp(p, ".LOG") == 0;
}

std::string BuildUnzipFolder(const char* profileFileName) {
  if (!profileFileName) return {};
  std::string base = profileFileName;
  size_t slash = base.find_last_of("\\/:");
  if (slash != std::string::npos) base.erase(0, slash + 1);
  size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.erase(dot);
  if (!IsPlainFileName(base.c_str())) return {};
  std::string folder = DataFolder() + base + ".ZIP\\";
  // Room for the longest file name the folder gets.
  return folder.size() + sizeof "UNZIP4294967295.LOG" <= MAX_PATH ? folder : std::string();
}

int FindUnpackedFile(const char* profileFileName, const char* archive, const char* member, std::string* unpackedPath,
                     int index, bool current) {
  const std::string folder = BuildUnzipFolder(profileFileName);
  if (folder.empty() || !archive) return -1;
  const std::string ini = folder + kIndexFile;
  const std::string section = IniSafe(archive, kKeyMax);
  char value[kValueMax + 1] = "";
  GetPrivateProfileStringA(section.c_str(), MemberKey(member, index).c_str(), "", value, sizeof value, ini.c_str());
  if (*value && IsOwnFile(folder, value) && (FileExists(value) || !current)) {
    *unpackedPath = value;
    // A member of an archive that changed since is unpacked again over
    // its old file.
    return current ? 1 : 0;
  }

  UINT count = GetPrivateProfileIntA("Main", "NumUnzippedFiles", 0, ini.c_str()) + 1;
  char text[16];
  snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(count));
  if (!WritePrivateProfileStringA("Main", "NumUnzippedFiles", text, ini.c_str())) return -1;
  char name[32];
  snprintf(name, sizeof name, "UNZIP%lu.LOG", static_cast<unsigned long>(count));
  *unpackedPath = folder + name;
  return 0;
}

bool RecordUnpackedFile(const char* profileFileName, const char* archive, const char* member, int index,
                        const std::string& unpackedPath) {
  const std::string folder = BuildUnzipFolder(profileFileName);
  if (folder.empty() || !archive || unpackedPath.size() > kValueMax) return false;
  return WritePrivateProfileStringA(IniSafe(archive, kKeyMax).c_str(), MemberKey(member, index).c_str(),
                                    unpackedPath.c_str(), (folder + kIndexFile).c_str()) != FALSE;
}

std::string ArchiveStamp(const char* archive) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!archive || !GetFileAttributesExA(archive, GetFileExInfoStandard, &data)) return {};
  char stamp[64];
  snprintf(stamp, sizeof stamp, "%lu:%lu:%lu:%lu", static_cast<unsigned long>(data.nFileSizeHigh),
           static_cast<unsigned long>(data.nFileSizeLow), static_cast<unsigned long>(data.ftLastWriteTime.dwHighDateTime),
           static_cast<unsigned long>(data.ftLastWriteTime.dwLowDateTime));
  return stamp;
}

bool IsArchiveCurrent(const char* profileFileName, const char* archive, const std::string& stamp) {
  const std::string folder = BuildUnzipFolder(profileFileName);
  if (folder.empty() || !archive || stamp.empty()) return false;
  char value[64] = "";
  GetPrivateProfileStringA(IniSafe(archive, kKeyMax).c_str(), kStampKey, "", value, sizeof value,
                           (folder + kIndexFile).c_str());
  return stamp == value;
}

bool RecordArchiveStamp(const char* profileFileName, const char* archive, const std::string& stamp) {
  const std::string folder = BuildUnzipFolder(profileFileName);
  if (folder.empty() || !archive || stamp.empty()) return false;
  return WritePrivateProfileStringA(IniSafe(archive, kKeyMax).c_str(), kStampKey, stamp.c_str(),
                                    (folder + kIndexFile).c_str()) != FALSE;
}

extern "C" QUILLAN_API int WINAPI RIR_DeleteFiles(const char* folder, const char* pattern) try {
  if (!folder || !pattern) return -1;
  const std::string dir = folder;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((dir + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return -1;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((dir + found.cFileName).c_str());
  } while (FindNextFileA(search, &found));
  return FindClose(search);
} QUILLAN_BARRIER(-1)

// Only the index and the files named by the unpacking are deleted: the
// folder is the engine's, but anything else put there is not.
extern "C" QUILLAN_API int WINAPI RIR_DeleteTempZIPFiles(const char* profileFileName) try {
  const std::string folder = BuildUnzipFolder(profileFileName);
  if (folder.empty()) return -1;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return -1;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (IsUnpackedFileName(found.cFileName) || _stricmp(found.cFileName, kIndexFile) == 0)
      DeleteFileA((folder + found.cFileName).c_str());
  } while (FindNextFileA(search, &found));
  return FindClose(search);
} QUILLAN_BARRIER(-1)
