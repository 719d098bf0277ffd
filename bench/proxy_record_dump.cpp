// Prints every record the proxy engine's reader returns from a log file,
// field by field (texts with where they point, numbers, the fixed texts and
// the whole line buffer), through Brokkan.dll's exports, so that two builds
// can be compared on the same input: a reader speed-up must not change a
// single byte.
//   proxy_record_dump BROKKAN_DLL LOGFILE [WINDOW]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "brokkan_reader.h"

namespace {

template <typename F>
F Bind(HMODULE dll, const char* name) {
  // A failed lookup comes through the casts as null, which main tests before it calls anything.
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}
// One name supplies both the pointer type, from the header's declaration, and the export's string,
// so the two cannot drift apart.
#define BIND(dll, fn) Bind<decltype(&::fn)>(dll, #fn)

void Hex(const char* name, const void* p, size_t n) {
  printf(" %s=", name);
  // Without the unsigned cast a byte such as 0x80 would be sign-extended and print as ffffff80
  // instead of 80.
  for (size_t i = 0; i < n; ++i) printf("%02x", static_cast<const unsigned char*>(p)[i]);
}

// Addresses change from run to run, so a text is printed with the storage it points into rather
// than its raw pointer. A pointer 12 bytes into the line buffer gives buf@12[...], and a null one
// gives null, distinct from an empty text's [].
void Text(const RirRecord& r, const char* name, const char* p) {
  if (!p) {
    printf(" %s=null", name);
    return;
  }
  const char* where = "ext";
  if (r.lpBuffer && p >= r.lpBuffer && p < r.lpBuffer + r.dwBufferSize) where = "buf";
  else if (p >= r.szHostName && p < r.szHostName + sizeof r.szHostName) where = "host";
  else if (p >= r.szServerName && p < r.szServerName + sizeof r.szServerName) where = "server";
  // Only line buffer pointers get a real offset; host, server and ext always show 0.
  const long long off = strcmp(where, "buf") == 0 ? p - r.lpBuffer : 0;
  printf(" %s=%s@%lld[%s]", name, where, off, p);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: proxy_record_dump BROKKAN_DLL LOGFILE [WINDOW]\n");
    return 2;
  }
  // With this flag the DLL's own dependencies are looked for in its folder rather than in this
  // program's.
  HMODULE dll = LoadLibraryExA(argv[1], nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  auto create = BIND(dll, LogFile_New);
  auto open = BIND(dll, LogFile_Open);
  auto destroy = BIND(dll, LogFile_Delete);
  auto read = BIND(dll, ProxReadNextRecord);
  if (!dll || !create || !open || !destroy || !read) {
    fprintf(stderr, "%s: not loaded, or an export is missing\n", argv[1]);
    return 2;
  }
  const DWORD window = argc > 3 ? strtoul(argv[3], nullptr, 10) : 100000;
  LogFile* f = create();
  if (!open(f, argv[2], 0, LOGFILE_SEQUENTIAL)) return 1;
  ULONGLONG pos = 0;
  unsigned long long records = 0;
  for (;;) {
    RirRecord rec;
    memset(&rec, 0, sizeof rec);  // bytes after the fixed texts' terminators are printed too
    // Starting next at pos means that a call which leaves it untouched counts as no progress and
    // ends the loop below.
    ULONGLONG next = pos;
    const WORD st = read(f, pos, &rec, &next, window, FALSE);
    if (st != LOGREAD_LINE) {
      printf("end status=%u pos=%llu next=%llu\n", st, pos, next);
      // A status other than a line does not end the dump by itself. From pos 500, a next of 800
      // carries on at 800, while a next of 500 stops.
      if (next <= pos) break;
      pos = next;
      continue;
    }
    ++records;
    printf("@%llu next=%llu fmt=%u size=%lu kind=%u t=%lld tc=%lld res=%lu m=%u bytes=%lu ok=%u st=%lu"
           " srv=%u reader=%lu bufsize=%lu cat=%lu src=%lu",
           pos, next, rec.wLogFormat, rec.dwRecordSize, rec.wRecordKind, static_cast<long long>(rec.tHitTime),
           static_cast<long long>(rec.tTimeCopy), rec.dwReserved, rec.wMethod, rec.dwBytes, rec.bSuccess,
           rec.dwStatus, rec.wServerIndex, rec.dwFromReader, rec.dwBufferSize, rec.dwCacheCategory,
           rec.dwCacheSource);
    // The arrays are dumped at full size, so a difference behind a terminator shows up too.
    Hex("host", rec.szHostName, sizeof rec.szHostName);
    Hex("domain", rec.szDomain, sizeof rec.szDomain);
    Hex("type", rec.szDomainType, sizeof rec.szDomainType);
    Hex("country", rec.szCountry, sizeof rec.szCountry);
    Hex("server", rec.szServerName, sizeof rec.szServerName);
    Hex("site", rec.szSite, sizeof rec.szSite);
    Text(rec, "proto", rec.lpszProtocol);
    Text(rec, "url", rec.lpszURL);
    Text(rec, "server", rec.lpszServer);
    Text(rec, "user", rec.lpszUserName);
    Text(rec, "ref", rec.lpszReferrer);
    Text(rec, "agent", rec.lpszUserAgent);
    Text(rec, "cookie", rec.lpszCookie);
    Text(rec, "status", rec.lpszStatus);
    Text(rec, "recv", rec.lpszBytesReceived);
    Text(rec, "sent", rec.lpszBytesSent);
    Text(rec, "method", rec.lpszMethod);
    Text(rec, "client", rec.lpszClientHost);
    Text(rec, "date", rec.lpszDateTime);
    Text(rec, "computer", rec.lpszComputerName);
    Text(rec, "dest", rec.lpszDestHost);
    Text(rec, "cache", rec.lpszCacheWord);
    Hex("buffer", rec.lpBuffer, rec.dwBufferSize);
    printf("\n");
    // This has to follow the last Text and Hex call, as the record's texts may point into this
    // buffer.
    free(rec.lpBuffer);  // the engine's CRT heap is the process's msvcrt heap
    pos = next;
  }
  // The count goes to stderr, which leaves only the dump itself on stdout for comparing.
  fprintf(stderr, "%llu records\n", records);
  destroy(f);
  return 0;
}
