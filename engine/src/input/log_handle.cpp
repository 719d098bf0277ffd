// Log handles: a log source as a file or as ODBC rows, with the user told
// about failed reads and closes.
#include "log_handle.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "error_display.h"

namespace {

// Installed once by the ODBC source code (or a test), not per run.
const LogOdbcOps* g_odbcOps = nullptr;
// ReadFile but in tests that fail a read on purpose.
LogReadFunction g_read = ReadFile;

void ReportWithName(const char* format, const char* name) {
  char text[1200];
  snprintf(text, sizeof text, format, name);
  Engine_ShowError("Vexlanes", text);
}

bool Valid(const LogHandle* h) { return h && h != LOG_INVALID_HANDLE; }

}  // namespace

void LogHandle_SetOdbcOps(const LogOdbcOps* ops) { g_odbcOps = ops; }
void LogHandle_SetReadFunction(LogReadFunction read) { g_read = read ? read : ReadFile; }
const LogOdbcOps* LogHandle_OdbcOps() { return g_odbcOps; }

LogHandle* LogHandle_Open(const char* path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE templateFile) {
  if (!path) return LOG_INVALID_HANDLE;
  if (strncmp(path, kZipMarker, sizeof kZipMarker - 1) == 0) path += sizeof kZipMarker - 1;

  auto* h = new (std::nothrow) LogHandle{};
  if (!h) return LOG_INVALID_HANDLE;
  h->file = INVALID_HANDLE_VALUE;
  snprintf(h->name, sizeof h->name, "%s", path);

  if (strncmp(path, "odbc:", 5) == 0) {
    h->kind = LOGHANDLE_ODBC;
    if (g_odbcOps && g_odbcOps->open(h, path + 5)) return h;
    delete h;
    return LOG_INVALID_HANDLE;
  }

  h->kind = LOGHANDLE_FILE;
  h->file = CreateFileA(path, access, share, security, disposition, flags, templateFile);
  if (h->file == INVALID_HANDLE_VALUE) {
    delete h;
    return LOG_INVALID_HANDLE;
  }
  return h;
}

int LogHandle_GetKind(const LogHandle* handle) { return Valid(handle) ? handle->kind : -1; }

uint64_t LogHandle_GetSize(LogHandle* handle) {
  if (!Valid(handle)) return 0;
  switch (handle->kind) {
    case LOGHANDLE_FILE: {
      LARGE_INTEGER size;
      return GetFileSizeEx(handle->file, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
    }
    case LOGHANDLE_ODBC:
      return g_odbcOps ? g_odbcOps->size(handle) : 0;
    default:
      return handle->size;
  }
}

uint64_t LogHandle_Seek(LogHandle* handle, int64_t offset, DWORD origin) {
  if (!Valid(handle)) return 0;
  switch (handle->kind) {
    case LOGHANDLE_FILE: {
      // Reading on from where the last read ended needs no call (each is a
      // trip to the system under Wine).
      if (origin == FILE_BEGIN && offset >= 0 && offset == handle->filePos) return static_cast<uint64_t>(offset);
      LARGE_INTEGER to, now;
      to.QuadPart = offset;
      if (!SetFilePointerEx(handle->file, to, &now, origin)) {
        handle->filePos = -1;
        return 0;
      }
      handle->filePos = now.QuadPart;
      return static_cast<uint64_t>(now.QuadPart);
    }
    case LOGHANDLE_ODBC:
      return g_odbcOps ? g_odbcOps->seek(handle, offset, origin) : 0;
    default:
      if (origin == FILE_BEGIN) handle->position = static_cast<uint32_t>(offset);
      else if (origin == FILE_END) handle->position = handle->size;
      return handle->position;
  }
}

BOOL LogHandle_TryRead(LogHandle* handle, void* buffer, DWORD count, DWORD* bytesRead) {
  if (bytesRead) *bytesRead = 0;
  if (!Valid(handle) || handle->kind != LOGHANDLE_FILE) return FALSE;
  DWORD got = 0;
  BOOL ok = g_read(handle->file, buffer, count, &got, nullptr);
  if (bytesRead) *bytesRead = got;
  handle->filePos = ok && handle->filePos >= 0 ? handle->filePos + got : -1;
  return ok;
}

BOOL LogHandle_Read(LogHandle* handle, void* buffer, DWORD count, DWORD* bytesRead, LPOVERLAPPED overlapped) {
  if (bytesRead) *bytesRead = 0;
  if (!Valid(handle)) return FALSE;
  if (handle->kind == LOGHANDLE_FILE) {
    DWORD got = 0;
    BOOL ok = g_read(handle->file, buffer, count, &got, overlapped);
    if (bytesRead) *bytesRead = got;
    handle->filePos = ok && !overlapped && handle->filePos >= 0 ? handle->filePos + got : -1;
    if (!ok) {
      // Kept before the message, whose display may set another error.
      handle->readError = GetLastError() ? GetLastError() : ERROR_READ_FAULT;
      ReportWithName("Error reading log file %s.", handle->name);
    }
    return ok;
  }
  // Zip members are never opened in place (they are unpacked to files
  // first), and ODBC rows are fetched as text, not read raw.
  if (handle->kind == LOGHANDLE_ZIP_MEMBER) ReportWithName("Error reading ZIPped log file %s.", handle->name);
  return FALSE;
}

BOOL LogHandle_Close(LogHandle* handle) {
  if (!Valid(handle)) return FALSE;
  BOOL ok = TRUE;
  if (handle->kind == LOGHANDLE_FILE) {
    ok = CloseHandle(handle->file);
    if (!ok) ReportWithName("Error closing log file %s.", handle->name);
  } else if (handle->kind == LOGHANDLE_ODBC) {
    ok = g_odbcOps ? g_odbcOps->close(handle) : FALSE;
  }
  delete handle;
  return ok;
}

extern "C" BOOL ReadFileChecked(HANDLE file, void* buffer, DWORD count, DWORD* bytesRead, LPOVERLAPPED overlapped) {
  BOOL ok = ReadFile(file, buffer, count, bytesRead, overlapped);
  if (!ok) {
    char text[64];
    snprintf(text, sizeof text, "Error reading from file handle %.8lX.",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(file)));
    Engine_ShowError("Vexlanes", text);
  }
  return ok;
}
