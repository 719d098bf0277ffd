/*
 * The hit record: one log line as the engine reads it. The record owns a
 * private copy of the line (lpBuffer) in which the line parsers cut fields in
 * place; the text pointers point into that buffer, into the record's own
 * szHostName or szServerName, at the shared empty text, or are null.
 * In-memory only: it holds real pointers and time_t.
 */
#ifndef QUILLAN_RECORD_H
#define QUILLAN_RECORD_H

#include <time.h>

#include "quillan_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Method codes of wMethod. */
enum { RIR_METHOD_GET = 0, RIR_METHOD_PUT = 1, RIR_METHOD_POST = 2, RIR_METHOD_HEAD = 3, RIR_METHOD_OTHER = 4 };

/* Bytes that follow the line in the line buffer: 129 zero bytes, of which
   dwBufferSize counts 128 (room for parsers' terminators and short texts). */
#define RIR_LINE_SLACK 129

typedef struct RirRecord {
  DWORD dwRecordSize;   /* the record's own size; set by RirRecord_Finish */
  WORD wRecordKind;     /* 0 after finishing */
  time_t tTimeCopy;     /* copy of tHitTime; set by RirRecord_Finish */
  DWORD dwReserved;
  time_t tHitTime;      /* local-clock form */
  WORD wMethod;         /* RIR_METHOD_* */
  DWORD dwBytes;
  BYTE bSuccess;
  DWORD dwStatus;
  char szHostName[100]; /* client host for display, at most 59 characters */
  char szDomain[60];
  char szDomainType[50];
  char szCountry[50];
  char szServerName[100];
  WORD wLogFormat;      /* LogFormatCode; 9 is stored as 7 */
  WORD wServerIndex;    /* profile server the record came from */
  char* lpszProtocol;
  char* lpszURL;
  char* lpszServer;
  char* lpszUserName;
  char* lpszReferrer;
  char* lpszUserAgent;
  char* lpszCookie;     /* may be null after finishing */
  char* lpszStatus;
  char* lpszBytesReceived;
  char* lpszBytesSent;
  char* lpszMethod;
  char* lpszClientHost;
  char* lpszDateTime;
  char* lpszComputerName;
  DWORD dwFromReader;   /* 1 when the record reader produced it */
  DWORD dwBufferSize;   /* line length + 128 */
  char* lpBuffer;       /* owned line buffer */

  /* Spare fields: the web engine neither fills nor reads them; copied with
     the record. The proxy engine's parsers fill them under the second
     names. */
  union {
    char* lpszSpare1;
    char* lpszDestHost;   /* proxy: the requested host */
  };
  union {
    char* lpszSpare2;     /* starts null */
    char* lpszCacheWord;  /* proxy: the cache result word; null when the line has none */
  };
  union {
    char szSpare[100];
    char szSite[100];     /* proxy: the host part of the URL */
  };
  DWORD dwRealtimeFlag;   /* set by the real-time update */
  union {
    DWORD dwSpare[4];
    struct {
      DWORD dwCacheCategory; /* proxy: CacheStatusCategory, 0 to 14 */
      DWORD dwCacheSource;   /* proxy: CacheSource, 0 to 3 */
      DWORD dwSpareLeft[2];
    };
  };
} RirRecord;

#ifdef __cplusplus
}
#endif

#endif /* QUILLAN_RECORD_H */
