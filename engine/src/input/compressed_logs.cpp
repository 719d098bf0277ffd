// Zip and gzip logs: telling them apart from plain logs, and unpacking them
// into the profile's unpack folder (zip archives through DUNZIP32, gzip
// files through zlib), with progress to the client's progress window.
#include "compressed_logs.h"

#include <zlib.h>

#include <cstring>

#include "dunzip.h"
#include "engine_text_cache.h"
#include "error_display.h"
#include "log_handle.h"
#include "run_progress.h"

namespace {

// Recognises packed logs by their bytes and unpacks them into a folder of the profile, adding an
// entry for each resulting file to the caller's list. UnzipLogFile and GunzipLogFile follow the
// same path: prepare the folder, compare the archive's stamp with the recorded one, ask
// FindUnpackedFile whether a member still needs unpacking, extract it, then record it. The records
// let a later run reuse what is already unpacked, so they are written only after an extraction
// succeeded. Progress and cancel requests pass through the engine while the work runs on the
// calling thread.
constexpr UINT kZipFailedText = 5716;
constexpr UINT kGzipFailedText = 5717;
constexpr UINT kProgressPercent = WM_USER;
constexpr UINT kProgressStatus = WM_USER + 20;
constexpr DWORD kGzipBlock = 31744;
constexpr size_t kSourcePathMax = 519;  // a source entry's path field, less its terminator

// The engine text with the archive path in place of its "%s". The text
// comes from the client's resources, so it is never used as a format.
void ShowUnpackError(UINT id, const char* archive) {
  // Only the first "%s" is replaced; a text without one is shown unchanged.
  std::string text = LoadEngineString(id);
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, archive ? archive : "");
  Engine_ShowError("Vexlanes", text.c_str());
}

// Returns a pointer into path, not a copy, so it lives only as long as path does. Both
// "C:\logs\a.zip" and "C:a.zip" give "a.zip"; a forward slash does not split.
const char* FileNamePart(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == ':') name = p + 1;
  return name;
}

void StartProgress(const char* archive) {
  Engine_NotifyProgress(kProgressPercent, 0, 0);
  Engine_NotifyProgress(kProgressStatus, 0, reinterpret_cast<LPARAM>(FileNamePart(archive)));
}

// Called by the unzip library during an extraction. Pumping messages here lets a cancel request
// arrive while dunzip is still busy; the answer 1 reports it.
int WINAPI ForwardProgress(HWND window, int percent) {
  if (window && IsWindow(window)) SendMessageA(window, kProgressPercent, static_cast<WPARAM>(percent), 0);
  Engine_PumpMessages();
  return Engine_CancelRequested() ? 1 : 0;
}

// The destination must hold MAX_PATH characters: lstrcpynA cuts longer names and still ends them
// with a null.
int WINAPI KeepName(char* destination, const char* source) {
  lstrcpynA(destination, source, MAX_PATH);
  return 0;
}

time_t ToTime(const FILETIME& ft) {
  ULARGE_INTEGER t;
  t.LowPart = ft.dwLowDateTime;
  t.HighPart = ft.dwHighDateTime;
  constexpr ULONGLONG kUnixEpoch = 116444736000000000ULL;  // 1970-01-01 in 100 ns units
  // Times before 1970 become 0, since the unsigned subtraction would otherwise wrap to a huge
  // value. A file time of 116444736010000000 gives 1; fractions of a second are dropped.
  return t.QuadPart < kUnixEpoch ? 0 : static_cast<time_t>((t.QuadPart - kUnixEpoch) / 10000000ULL);
}

// The entry for an unpacked file, sized and dated by the file system; false
// when the file is not there.
bool Describe(const std::string& path, UnpackedLog* entry) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  // The marker goes in front of the path and counts towards the length limit.
  entry->path = (kZipMarker + path).substr(0, kSourcePathMax);
  entry->size = static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  entry->fileTime = ToTime(data.ftLastWriteTime);
  return true;
}

// An empty result means failure, and both callers report it. CreateDirectoryA makes only the last
// level, so the parent folder must exist; a folder left by an earlier run is accepted.
std::string PreparedFolder(const char* profileFileName) {
  std::string folder = BuildUnzipFolder(profileFileName);
  if (!folder.empty() && !CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return {};
  return folder;
}

// Starts from an all-zero command, so callers set only the fields their function needs. The
// strings and structures put into it are held by pointer and must outlive the dunzip call.
struct DunzipCommand : DUNZIP_CMD {
  DunzipCommand(DWORD fn, const char* archive) : DUNZIP_CMD{} {
    structSize = sizeof(DUNZIP_CMD);
    function = fn;
    this->archive = archive;
    memberIndex = -1;
  }
};

// Kept apart because a failure is shown to the user, while a cancel ends quietly; both leave a
// target that must not be kept.
enum class Gunzipped { Done, Failed, Cancelled };

// Writes the unpacked data to target, replacing any file there. On Failed or Cancelled a partial
// target may remain, which the caller has to delete.
Gunzipped Gunzip(const char* gzipPath, const std::string& target) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(gzipPath, GetFileExInfoStandard, &data)) return Gunzipped::Failed;
  const uint64_t packedSize = static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;

  std::vector<char> buffer;
  try {
    // Allocated before either file is opened, so running out of memory leaves nothing to close.
    buffer.resize(kGzipBlock);
  } catch (const std::bad_alloc&) {
    return Gunzipped::Failed;
  }
  gzFile in = gzopen(gzipPath, "rb");
  if (!in) return Gunzipped::Failed;
  HANDLE out = CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    gzclose(in);
    return Gunzipped::Failed;
  }

  Gunzipped result = Gunzipped::Done;
  uint64_t written = 0;
  for (;;) {
    // Zero is the end of the data and a negative count a read error; a short write also counts as
    // failure.
    int n = gzread(in, buffer.data(), kGzipBlock);
    if (n == 0) break;
    DWORD put = 0;
    if (n < 0 || !WriteFile(out, buffer.data(), static_cast<DWORD>(n), &put, nullptr) || put != static_cast<DWORD>(n)) {
      result = Gunzipped::Failed;
      break;
    }
    written += put;
    // Per cent of ten times the packed size: logs pack about that well.
    uint64_t percent = packedSize ? written * 10 / packedSize : 100;
    Engine_NotifyProgress(kProgressPercent, static_cast<WPARAM>(percent), 0);
    Engine_PumpMessages();
    if (Engine_CancelRequested()) {
      result = Gunzipped::Cancelled;
      break;
    }
  }
  // A file cut short reads as a clean end; only the close tells.
  if (gzclose(in) != Z_OK && result == Gunzipped::Done) result = Gunzipped::Failed;
  // An earlier Failed or Cancelled is kept; a failing close only spoils a result that was still
  // Done.
  if (!CloseHandle(out) && result == Gunzipped::Done) result = Gunzipped::Failed;
  return result;
}

}  // namespace

// A file that is null, missing or unreadable counts as plain. Gzip is told by its first three
// bytes alone, but "PK" or "MZ" at the start is not enough for a zip, as every Windows program
// starts with "MZ"; the end of the file must confirm it.
LogCompression GetLogCompressionType(const char* path) {
  if (!path) return LOG_PLAIN;
  // Write sharing lets a log that another process still has open for writing be examined.
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LOG_PLAIN;
  unsigned char head[256];
  DWORD got = 0;
  LogCompression result = LOG_PLAIN;
  if (ReadFile(file, head, sizeof head, &got, nullptr)) {
    if (got >= 3 && head[0] == 0x1F && head[1] == 0x8B && head[2] == 0x08) {
      result = LOG_GZIP;
    } else if (got >= 2 && ((head[0] == 'P' && head[1] == 'K') || (head[0] == 'M' && head[1] == 'Z'))) {
      // Zip archives, self-extracting ones too, end in directory records
      // that carry the "PK" signature.
      unsigned char tail[256];
      LARGE_INTEGER size, to;
      DWORD tailGot = 0;
      if (GetFileSizeEx(file, &size)) {
        // A file of 1000 bytes is read from offset 744; one of 256 bytes or fewer is read from its
        // start.
        to.QuadPart = size.QuadPart > static_cast<LONGLONG>(sizeof tail) ? size.QuadPart - sizeof tail : 0;
        if (SetFilePointerEx(file, to, nullptr, FILE_BEGIN) && ReadFile(file, tail, sizeof tail, &tailGot, nullptr)) {
          int found = 0;
          // Writing the bound as i + 1 < tailGot keeps tail[i + 1] within the bytes read and also
          // holds when none were.
          for (DWORD i = 0; i + 1 < tailGot && found < 2; ++i)
            if (tail[i] == 'P' && tail[i + 1] == 'K') ++found;
          if (found >= 2) result = LOG_ZIP;
        }
      }
    }
  }
  CloseHandle(file);
  return result;
}

// On false the caller's list is untouched, though members already extracted stay on disk and
// recorded. An archive without members is treated as a failure.
bool UnzipLogFile(const char* profileFileName, HWND, const char* archive, std::vector<UnpackedLog>& list) {
  if (!archive) return false;
  const std::string folder = PreparedFolder(profileFileName);
  DUNZIP_PROC dunzip = Engine_Dunzip();
  DunzipCommand count(DUNZIP_COUNT_MEMBERS, archive);
  if (folder.empty() || !dunzip || dunzip(&count) != DUNZIP_OK || count.memberCount == 0) {
    ShowUnpackError(kZipFailedText, archive);
    return false;
  }

  // The stamp is taken before any extraction and stored only after the last member, so a run that
  // stops halfway does not mark the archive as current.
  const std::string stamp = ArchiveStamp(archive);
  const bool current = IsArchiveCurrent(profileFileName, archive, stamp);
  // Entries gather here first, so that a failure at a later member adds nothing to the caller's
  // list.
  std::vector<UnpackedLog> found;
  bool started = false;
  for (DWORD i = 0; i < count.memberCount; ++i) {
    DUNZIP_INFO info{};
    DunzipCommand ask(DUNZIP_MEMBER_INFO, archive);
    ask.memberIndex = static_cast<LONG>(i);
    ask.info = &info;
    if (dunzip(&ask) != DUNZIP_OK) {
      ShowUnpackError(kZipFailedText, archive);
      return false;
    }
    std::string unpacked;
    // Negative is an error, 0 means the member must be extracted to the path now in unpacked, and
    // a positive value means that file can be used as it is. The index tells apart members of the
    // same name.
    const int known =
        FindUnpackedFile(profileFileName, archive, info.name, &unpacked, static_cast<int>(i), current);
    if (known < 0) {
      ShowUnpackError(kZipFailedText, archive);
      return false;
    }
    if (known == 0) {
      // Progress starts at the first member that needs extracting, so an archive already unpacked
      // shows none.
      if (!started) StartProgress(archive);
      started = true;
      // Extracted by index, not by name: names may repeat in one archive.
      DunzipCommand extract(DUNZIP_EXTRACT_FILE, archive);
      extract.memberName = info.name;
      extract.memberIndex = static_cast<LONG>(i);
      extract.folder = folder.c_str();
      extract.overwrite = TRUE;
      extract.progress = ForwardProgress;
      extract.progressWindow = Engine_ProgressWindow();
      extract.nameCallback = KeepName;
      extract.outputFile = unpacked.c_str();
      int rc = dunzip(&extract);
      if (rc == DUNZIP_OK) {
        RecordUnpackedFile(profileFileName, archive, info.name, static_cast<int>(i), unpacked);
      } else if (rc != DUNZIP_SKIPPED) {
        if (rc != DUNZIP_CANCELLED) ShowUnpackError(kZipFailedText, archive);
        return false;
      }
    }
    UnpackedLog entry;
    if (Describe(unpacked, &entry)) found.push_back(std::move(entry));
  }
  if (started) Engine_NotifyProgress(kProgressPercent, 100, 0);
  if (!current) RecordArchiveStamp(profileFileName, archive, stamp);
  list.insert(list.end(), found.begin(), found.end());
  return true;
}

// A gzip file is handled as an archive with one member, whose name is the gzip path itself and
// whose index is 0. A missing folder takes the same error path as a failed lookup.
bool GunzipLogFile(const char* profileFileName, HWND, const char* gzipPath, std::vector<UnpackedLog>& list) {
  if (!gzipPath) return false;
  const std::string folder = PreparedFolder(profileFileName);
  std::string unpacked;
  const std::string stamp = ArchiveStamp(gzipPath);
  const bool current = IsArchiveCurrent(profileFileName, gzipPath, stamp);
  const int known =
      folder.empty() ? -1 : FindUnpackedFile(profileFileName, gzipPath, gzipPath, &unpacked, 0, current);
  if (known < 0) {
    ShowUnpackError(kGzipFailedText, gzipPath);
    return false;
  }
  if (known == 0) {
    StartProgress(gzipPath);
    Gunzipped result = Gunzip(gzipPath, unpacked);
    if (result != Gunzipped::Done) {
      // Half a log would be taken for the whole one by later runs.
      DeleteFileA(unpacked.c_str());
      if (result == Gunzipped::Failed) ShowUnpackError(kGzipFailedText, gzipPath);
      return false;
    }
    // Reached only after a complete unpack, so neither record ever refers to a file that was just
    // deleted.
    RecordUnpackedFile(profileFileName, gzipPath, gzipPath, 0, unpacked);
    RecordArchiveStamp(profileFileName, gzipPath, stamp);
    Engine_NotifyProgress(kProgressPercent, 100, 0);
  }
  UnpackedLog entry;
  if (Describe(unpacked, &entry)) list.push_back(std::move(entry));
  return true;
}
