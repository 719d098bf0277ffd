// Reads a web-server log through the engine as a client would and prints
// what the engine made of it. Stands in for the report run until the suite
// can make reports.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "quillan.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: vxdemo LOGFILE\n");
    return 2;
  }
  LogFile* log = LogFile_New();
  if (!log || !LogFile_Open(log, argv[1], 0, LOGFILE_SEQUENTIAL)) {
    fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  unsigned long records = 0, bytes = 0, failed = 0;
  time_t first = 0, last = 0;
  ULONGLONG pos = 0, next = 0;
  RirRecord record{};
  while (ReadLogRecord(log, pos, &record, &next, 0, FALSE) == LOGREAD_LINE) {
    if (records < 3)
      printf("  %-16s %-28s status %lu, %lu bytes\n", record.szHostName, record.lpszURL,
             static_cast<unsigned long>(record.dwStatus), static_cast<unsigned long>(record.dwBytes));
    if (!first) first = record.tHitTime;
    last = record.tHitTime;
    bytes += record.dwBytes;
    if (!record.bSuccess) ++failed;
    ++records;
    free(record.lpBuffer);
    record.lpBuffer = nullptr;
    pos = next;
  }
  char a[32] = "-", b[32] = "-";
  if (first) strftime(a, sizeof a, "%Y-%m-%d %H:%M", gmtime(&first));
  if (last) strftime(b, sizeof b, "%Y-%m-%d %H:%M", gmtime(&last));
  printf("\n%lu hits from %s to %s, %lu bytes sent, %lu failed requests\n", records, a, b, bytes, failed);
  LogFile_Delete(log);
  return records ? 0 : 1;
}
