// The dunzip() entry point: checks the command record, opens the archive and
// carries out one function on it.
#include "dunzip.h"

#include <cstring>
#include <string>

#include "zip_archive.h"
#include "vx_win_barrier.h"

namespace {

// Checks a command record and carries out one function on an archive: counting members, describing
// one, or unpacking one to a file or to memory. Each call opens its own ZipArchive, so no state
// passes between calls. Both extractors hand Unpack a lambda that takes the data piece by piece
// and steers it by its answer: kSinkGoOn asks for more, kSinkEnough ends with success, and another
// value becomes the result.
void CopyCut(char* to, size_t size, const std::string& from) {
  // One byte is kept for the terminator, so size must be at least 1. A 300-byte name going into
  // 272 bytes keeps 271.
  size_t n = from.size() < size - 1 ? from.size() : size - 1;
  memcpy(to, from.data(), n);
  to[n] = '\0';
}

bool SameLetters(const char* a, const char* b, size_t n) { return _strnicmp(a, b, n) == 0; }

// The output file must be a plain name directly inside the folder.
bool InsideFolder(const char* path, const char* folder) {
  if (!folder || !*folder) return true;
  size_t n = strlen(folder);
  bool slashed = folder[n - 1] == '\\' || folder[n - 1] == '/';
  if (strlen(path) <= n || !SameLetters(path, folder, n)) return false;
  const char* name = path + n;
  // Without a closing slash the next character must be a separator; otherwise the folder C:\logs
  // would also accept C:\logs2\a.txt.
  if (!slashed) {
    if (*name != '\\' && *name != '/') return false;
    ++name;
  }
  if (!*name || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
  // A further separator would lead into a subfolder, and a colon could name a stream of the file.
  return strpbrk(name, "\\/:") == nullptr;
}

// The result points into the archive's own list, so it must not outlive zip. An index of 0 or more
// wins over the name.
const ZipMember* FindMember(const ZipArchive& zip, const DUNZIP_CMD& cmd) {
  const auto& members = zip.members();
  if (cmd.memberIndex >= 0)
    return static_cast<size_t>(cmd.memberIndex) < members.size() ? &members[cmd.memberIndex] : nullptr;
  // Names are compared exactly, case included, and the first of several equal names is taken.
  if (cmd.memberIndex != -1 || !cmd.memberName) return nullptr;
  for (const auto& m : members)
    if (m.name == cmd.memberName) return &m;
  return nullptr;
}

int ExtractToFile(ZipArchive& zip, const ZipMember& member, const DUNZIP_CMD& cmd) {
  if (!cmd.outputFile || !*cmd.outputFile) return DUNZIP_BAD_COMMAND;
  char path[MAX_PATH];
  CopyCut(path, sizeof path, cmd.outputFile);
  if (cmd.nameCallback) {
    // Starts empty, so a callback that answers 0 without writing a path ends in
    // DUNZIP_BAD_OUTPUT_PATH.
    char chosen[MAX_PATH] = "";
    if (cmd.nameCallback(chosen, path) != 0) return DUNZIP_SKIPPED;
    chosen[MAX_PATH - 1] = '\0';
    memcpy(path, chosen, sizeof path);
  }
  // This check must follow the callback, which may have replaced the path.
  if (!*path || !InsideFolder(path, cmd.folder)) return DUNZIP_BAD_OUTPUT_PATH;

  // CREATE_NEW tests for the file and makes it in one step, so an existing file is left untouched
  // and reported as skipped.
  HANDLE out = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, cmd.overwrite ? CREATE_ALWAYS : CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE)
    return !cmd.overwrite && GetLastError() == ERROR_FILE_EXISTS ? DUNZIP_SKIPPED : DUNZIP_WRITE_FAILED;

  uint64_t written = 0;
  int lastPercent = -1;
  int rc = zip.Unpack(member, [&](const uint8_t* data, size_t count) {
    DWORD put = 0;
    if (!WriteFile(out, data, static_cast<DWORD>(count), &put, nullptr) || put != count) return DUNZIP_WRITE_FAILED;
    written += count;
    int percent = member.size ? static_cast<int>(written * 100 / member.size) : 100;
    // The callback runs only when the whole percentage changes. With 65536 of 200000 bytes written
    // it gets 32.
    if (cmd.progress && percent != lastPercent) {
      lastPercent = percent;
      if (cmd.progress(cmd.progressWindow, percent)) return DUNZIP_CANCELLED;
    }
    return kSinkGoOn;
  });
  // The handle must be closed before the delete below, as it was opened without delete sharing. A
  // failed close counts only if nothing failed earlier.
  if (!CloseHandle(out) && rc == DUNZIP_OK) rc = DUNZIP_WRITE_FAILED;
  // Half a member is worse than none: the caller would take it as the log.
  if (rc != DUNZIP_OK) DeleteFileA(path);
  return rc;
}

int ExtractToMemory(ZipArchive& zip, const ZipMember& member, const DUNZIP_CMD& cmd) {
  if (cmd.bufferSize == 0) return DUNZIP_OK;
  // The offset is tested first so that the subtraction cannot wrap, and no sum is formed that
  // could overflow.
  if (!cmd.buffer || cmd.offset > member.size || cmd.bufferSize > member.size - cmd.offset) return DUNZIP_BAD_COMMAND;
  auto* to = static_cast<uint8_t*>(cmd.buffer);
  uint64_t seen = 0;
  DWORD filled = 0;
  int rc = zip.Unpack(member, [&](const uint8_t* data, size_t count) {
    uint64_t from = seen;
    seen += count;
    if (seen <= cmd.offset) return kSinkGoOn;
    // With offset 70000 and a first piece of 65536 bytes, that piece is passed over and the second
    // is entered at 4464.
    size_t skip = from < cmd.offset ? static_cast<size_t>(cmd.offset - from) : 0;
    size_t n = count - skip;
    if (n > cmd.bufferSize - filled) n = cmd.bufferSize - filled;
    memcpy(to + filled, data + skip, n);
    filled += static_cast<DWORD>(n);
    return filled == cmd.bufferSize ? kSinkEnough : kSinkGoOn;
  });
  if (rc == DUNZIP_OK && filled != cmd.bufferSize) rc = DUNZIP_DATA_ERROR;
  return rc;
}

void FillInfo(DUNZIP_INFO& info, const ZipMember& m) {
  memset(&info, 0, sizeof info);
  info.compressedSize = m.compressedSize;
  info.size = m.size;
  info.crc = m.crc;
  info.method = m.method;
  info.flags = m.flags;
  info.dosTime = m.dosTime;
  info.dosDate = m.dosDate;
  CopyCut(info.name, sizeof info.name, m.name);
}

}  // namespace

extern "C" DUNZIP_API int WINAPI dunzip(DUNZIP_CMD* command) try {
  // The size must match exactly, so a caller with a different record layout is refused before its
  // other fields are used.
  if (!command || command->structSize != sizeof(DUNZIP_CMD) || !command->archive) return DUNZIP_BAD_COMMAND;
  DUNZIP_CMD& cmd = *command;
  // An unknown function is refused before the archive is opened, which also leaves only
  // DUNZIP_EXTRACT_MEMORY for the default case below.
  switch (cmd.function) {
    case DUNZIP_COUNT_MEMBERS:
    case DUNZIP_MEMBER_INFO:
    case DUNZIP_EXTRACT_FILE:
    case DUNZIP_EXTRACT_MEMORY:
      break;
    default:
      return DUNZIP_BAD_COMMAND;
  }

  ZipArchive zip;
  int rc = zip.Open(cmd.archive);
  if (rc != DUNZIP_OK) return rc;
  if (cmd.function == DUNZIP_COUNT_MEMBERS) {
    cmd.memberCount = static_cast<DWORD>(zip.members().size());
    return DUNZIP_OK;
  }

  const ZipMember* member = FindMember(zip, cmd);
  if (!member) return DUNZIP_NO_SUCH_MEMBER;
  switch (cmd.function) {
    case DUNZIP_MEMBER_INFO:
      if (!cmd.info) return DUNZIP_BAD_COMMAND;
      FillInfo(*cmd.info, *member);
      return DUNZIP_OK;
    case DUNZIP_EXTRACT_FILE:
      return ExtractToFile(zip, *member, cmd);
    default:
      return ExtractToMemory(zip, *member, cmd);
  }
} VXW_BARRIER(DUNZIP_NO_MEMORY)
