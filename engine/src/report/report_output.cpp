// The copy of a picture into the report folder (see report_output.h).
#include "report_output.h"

#include <string>

int CopyReportFile(const char* sourceRef, const char* fileName, const char* destRef) {
  auto folderOf = [](const char* ref) {
    std::string path = ref ? ref : "";
    // The separator stays in the folder part, so "C:\a\b.htm" gives "C:\a\". A null reference or
    // one without a separator gives an empty folder, and the bare file name then resolves against
    // the current directory.
    size_t cut = path.find_last_of("\\:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  };
  const std::string from = folderOf(sourceRef) + fileName, to = folderOf(destRef) + fileName;
  HANDLE in = CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) {
    SetSummaryErrorId(kTextFailedOpen, from.c_str());
    return 0;
  }
  // An existing copy is replaced. If both folders are the same, this open fails because the source
  // handle shares reading only, so the source is not truncated.
  HANDLE out =
      CreateFileA(to.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    CloseHandle(in);
    SetSummaryErrorId(kTextFailedClose, to.c_str());
    return 0;
  }
  char block[2048];
  bool ok = true;
  for (;;) {
    DWORD read = 0, written = 0;
    if (!ReadFile(in, block, sizeof block, &read, nullptr)) {
      SetSummaryErrorId(kTextOutOfMemory);
      ok = false;
      break;
    }
    if (read == 0) break;
    if (!WriteFile(out, block, read, &written, nullptr) || written != read) {
      SetSummaryErrorId(kTextFailedWrite);
      ok = false;
      break;
    }
  }
  CloseHandle(in);
  CloseHandle(out);
  // Both handles must be closed first, as Windows refuses to delete the file while this one is
  // open.
  if (!ok) DeleteFileA(to.c_str());
  return ok ? 1 : 0;
}
