// Prints every record the reader returns from a log file, field by field
// (texts, numbers, the fixed texts with their bytes after the terminator,
// and the whole line buffer), so two builds of the engine can be compared
// on the same input: reader speed-ups must not change a single byte.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quillan_logfile.h"

namespace {

void Hex(const char* name, const void* p, size_t n) {
  printf(" %s=", name);
  for (size_t i = 0; i < n; ++i) printf("%02x", static_cast<const unsigned char*>(p)[i]);
}

void Text(const RirRecord& r, const char* name, const char* p) {
  if (!p) {
    printf(" %s=null", name);
    return;
  }
  const char* where = "ext";
  if (r.lpBuffer && p >= r.lpBuffer && p < r.lpBuffer + r.dwBufferSize) where = "buf";
  else if (p >= r.szHostName && p < r.szHostName + sizeof r.szHostName) where = "host";
  else if (p >= r.szServerName && p < r.szServerName + sizeof r.szServerName) where = "server";
  long long off = strcmp(where, "buf") == 0 ? p - r.lpBuffer : 0;
  printf(" %s=%s@%lld[%s]", name, where, off, p);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: record_dump LOGFILE [WINDOW]\n");
    return 2;
  }
  DWORD window = argc > 2 ? strtoul(argv[2], nullptr, 10) : 100000;
  LogFile* f = LogFile_New();
  if (!LogFile_Open(f, argv[1], 0, LOGFILE_SEQUENTIAL)) return 1;
  ULONGLONG pos = 0, next = 0;
  RirRecord rec;
  memset(&rec, 0, sizeof rec);  // bytes after the fixed texts' terminators are printed too
  WORD st;
  while ((st = ReadLogRecord(f, pos, &rec, &next, window, FALSE)) == LOGREAD_LINE) {
    printf("@%llu next=%llu fmt=%u src=%lu size=%lu kind=%u t=%lld tc=%lld res=%lu m=%u bytes=%lu ok=%u st=%lu"
           " srv=%u reader=%lu bufsize=%lu",
           pos, next, rec.wLogFormat, LogFile_GetRecordFormat(f), rec.dwRecordSize, rec.wRecordKind,
           static_cast<long long>(rec.tHitTime), static_cast<long long>(rec.tTimeCopy), rec.dwReserved, rec.wMethod,
           rec.dwBytes, rec.bSuccess, rec.dwStatus, rec.wServerIndex, rec.dwFromReader, rec.dwBufferSize);
    Hex("host", rec.szHostName, sizeof rec.szHostName);
    Hex("domain", rec.szDomain, sizeof rec.szDomain);
    Hex("type", rec.szDomainType, sizeof rec.szDomainType);
    Hex("country", rec.szCountry, sizeof rec.szCountry);
    Hex("server", rec.szServerName, sizeof rec.szServerName);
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
    Text(rec, "spare1", rec.lpszSpare1);
    printf(" spare2=%s", rec.lpszSpare2 ? "set" : "null");
    Hex("buffer", rec.lpBuffer, rec.dwBufferSize);
    printf("\n");
    free(rec.lpBuffer);
    pos = next;
  }
  printf("end status=%u pos=%llu next=%llu\n", st, pos, next);
  LogFile_Delete(f);
  return 0;
}
