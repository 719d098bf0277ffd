/*
 * Copies, writes and reads whole files in pieces, and manages the movable global memory that holds
 * text read from them. A failed block makes the copy delete its target, while the buffer writer
 * fills a temporary file and commits it as its last step. ReadWholeFile returns a locked pointer
 * and gives the handle back through a parameter, so the caller keeps both and ends with
 * FreeGlobalText. Each allocation adds kTextSlack bytes to the size asked for, and the reported
 * file size leaves them out.
 */
#include "vx_file_blocks.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "vx_handles.h"
#include "vx_host_message.h"
#include "vx_language_resources.h"
#include "vx_paths.h"
#include "vx_win_file.h"

namespace vxh {

bool CopyFileBlockwise(const char* source, const char* destination) {
  FileHandle in(CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!in) return false;
  FileHandle out(CreateFileA(destination, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!out) return false;
  LARGE_INTEGER total{};
  GetFileSizeEx(in.get(), &total);
  char block[kCopyBlock];
  for (LONGLONG left = total.QuadPart; left > 0;) {
    // The last block asks only for what remains, so a read that returns fewer bytes than wanted is
    // a failure and not the end of the file.
    const DWORD want = left < kCopyBlock ? static_cast<DWORD>(left) : kCopyBlock;
    DWORD got = 0;
    if (!ReadFile(in.get(), block, want, &got, nullptr) || got != want || !vxw::WriteAll(out.get(), block, got)) {
      // The handle has to close first: it was opened with share mode 0, and DeleteFileA fails on a
      // file held open that way.
      out.reset();
      DeleteFileA(destination);
      return false;
    }
    left -= got;
  }
  return true;
}

bool WriteFileBlockwise(const char* file_name, const void* data, DWORD size) {
  vxw::TempFile out;
  if (!out.Create(file_name)) return false;
  const char* p = static_cast<const char*>(data);
  for (DWORD left = size; left > 0;) {
    const DWORD n = left < kWriteBlock ? left : kWriteBlock;
    if (!vxw::WriteAll(out.handle(), p, n)) return false;
    p += n;
    left -= n;
  }
  // An early return above leaves without this call, so a partial write is not committed under
  // file_name.
  return out.Commit();
}

char* ReadWholeFile(const char* file_name, HGLOBAL* memory, bool warn, DWORD share, DWORD* size) {
  *memory = nullptr;
  if (size) *size = 0;
  if (!FileExists(file_name)) return nullptr;
  FileHandle in(CreateFileA(file_name, GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!in) {
    if (warn) {
      char format[kCallerTextSize];
      LoadTextString(10032, format);
      std::string text(strlen(format) + strlen(file_name) + 1, '\0');
      snprintf(&text[0], text.size(), format, file_name);
      ShowHostMessage(nullptr, text.c_str(), "Vexlanes", MB_OK | MB_ICONWARNING);
    }
    return nullptr;
  }
  LARGE_INTEGER total{};
  // The size plus kTextSlack has to stay within 0x7FFFFFFF, so the cast to DWORD below loses
  // nothing and adding the slack cannot wrap.
  if (!GetFileSizeEx(in.get(), &total) || total.QuadPart > 0x7FFFFFFF - static_cast<LONGLONG>(kTextSlack))
    return nullptr;
  const DWORD length = static_cast<DWORD>(total.QuadPart);
  char* text = AllocGlobalText(memory, length);
  if (!text) return nullptr;
  for (DWORD done = 0; done < length;) {
    const DWORD want = length - done < kWriteBlock ? length - done : kWriteBlock;
    DWORD got = 0;
    if (!ReadFile(in.get(), text + done, want, &got, nullptr) || got != want) {
      // Also nulls the caller's handle, so a failed read leaves nothing to free.
      FreeGlobalText(memory);
      return nullptr;
    }
    done += got;
  }
  if (size) *size = length;
  return text;
}

char* AllocGlobalText(HGLOBAL* memory, SIZE_T size) {
  *memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + kTextSlack);
  if (!*memory) {
    ShowHostMessageId(nullptr, 10018, 0, MB_OK | MB_ICONSTOP);
    return nullptr;
  }
  char* text = static_cast<char*>(GlobalLock(*memory));
  if (!text) {
    ShowHostMessageId(nullptr, 10019, 0, MB_OK | MB_ICONSTOP);
    GlobalFree(*memory);
    *memory = nullptr;
  }
  return text;
}

void FreeGlobalText(HGLOBAL* memory) {
  if (!memory || !*memory) return;
  // GlobalUnlock returns zero both when the lock count reaches zero and when it fails. Only the
  // last error tells the two apart, so it is cleared beforehand.
  SetLastError(NO_ERROR);
  if (!GlobalUnlock(*memory) && GetLastError() != NO_ERROR)
    ShowHostMessageId(nullptr, 10020, 0, MB_OK | MB_ICONSTOP);
  if (GlobalFree(*memory)) ShowHostMessageId(nullptr, 10021, 0, MB_OK | MB_ICONSTOP);
  *memory = nullptr;
}

char* ReallocGlobalText(HGLOBAL* memory, SIZE_T size) {
  // Unlocked so that GlobalReAlloc may move the block. After a success, use the returned pointer,
  // since older ones may point to the former place.
  if (*memory) GlobalUnlock(*memory);
  HGLOBAL grown = *memory ? GlobalReAlloc(*memory, size + kTextSlack, GMEM_MOVEABLE | GMEM_ZEROINIT)
                          : GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + kTextSlack);
  if (!grown) {
    ShowHostMessageId(nullptr, 10022, 0, MB_OK | MB_ICONSTOP);
    if (*memory) GlobalLock(*memory);  // the caller keeps the old block
    return nullptr;
  }
  *memory = grown;
  char* text = static_cast<char*>(GlobalLock(grown));
  if (!text) ShowHostMessageId(nullptr, 10019, 0, MB_OK | MB_ICONSTOP);
  return text;
}

}  // namespace vxh
