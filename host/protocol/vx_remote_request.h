/*
 * The remote-administration web server's request object and settings block,
 * as module function 25 (VXM_OnRemoteRequest) sees them. Both pass only in
 * memory between the program and the modules, so they hold real pointers.
 *
 * A module reads the request's query parameters and page variables through
 * the operations table, reads item, user name, the session's administrator
 * flag and the settings, and answers through result and error_message.
 */
#ifndef VX_REMOTE_REQUEST_H
#define VX_REMOTE_REQUEST_H

#include <windows.h>
#include <stdint.h>

#include "vx_protocol.h"

#define VX_REMOTE_REDIRECT_REPORT_STATUS 11301

/* Session tokens are 40 decimal digits (133 bits from the system's random
   generator), so they stand where a numeric id stood in URLs. */
#define VX_REMOTE_TOKEN_DIGITS 40

typedef struct RemoteServerSettings {
  char program_folder[MAX_PATH]; /* with a trailing backslash */
  char web_enable[10];
  char web_address[100];
  char web_admin[100]; /* "u" + user name or "g" + local group */
  INT32 web_user_timeout;      /* minutes */
  INT32 web_no_days;           /* report age limit in days; <= 0 never */
  INT32 web_no_reports;        /* per plain user; <= 0 no limit */
  INT32 web_logging;
  INT32 web_allow_report;
  char settings_path[MAX_PATH]; /* VEXLANE.INI */
  char wwwroot[MAX_PATH];
  char users_root[MAX_PATH];
} RemoteServerSettings;

typedef struct RemoteUserSession {
  char name[100];
  char token[VX_REMOTE_TOKEN_DIGITS + 1];
  DWORD last_activity; /* tick count */
  DWORD administrator; /* 1 when the user matches WebAdmin */
} RemoteUserSession;

struct RemoteRequestVars;

/* Every out buffer takes its size; texts are cut to fit and always
   NUL-terminated. Names match whole and without regard to case. */
typedef struct RemoteRequestOps {
  /* A parameter of the URL's query or of a form body, decoded once; empty
     when absent. */
  void(VX_PROTOCOL_CALL* GetQueryParameter)(struct RemoteRequestVars* request, const char* name, char* out,
                                            INT32 size);
  INT32(VX_PROTOCOL_CALL* GetIntVariable)(struct RemoteRequestVars* request, const char* name);
  void(VX_PROTOCOL_CALL* GetStringVariable)(struct RemoteRequestVars* request, const char* name, char* out,
                                            INT32 size);
  void(VX_PROTOCOL_CALL* SetIntVariable)(struct RemoteRequestVars* request, const char* name, UINT32 value);
  void(VX_PROTOCOL_CALL* SetStringVariable)(struct RemoteRequestVars* request, const char* name, const char* value);
} RemoteRequestOps;

typedef struct RemoteRequestVars {
  const RemoteRequestOps* ops;
  UINT_PTR socket;
  UINT16 status; /* 200, 301, 400, 404 or VX_REMOTE_REDIRECT_REPORT_STATUS; 0 until set */
  char host[100];
  char file_path[MAX_PATH]; /* lower case; empty when the URL was refused */
  char item[100];
  char user_name[100]; /* "unknown" when "User=" names no session */
  char user_token[VX_REMOTE_TOKEN_DIGITS + 1];
  UINT32 module_kind;
  INT32 result; /* the page's condition register */
  INT32 loop_start;
  UINT32 loop_count;
  char error_message[300];
  RemoteUserSession* session; /* a copy owned by the request; null without one */
  RemoteServerSettings* settings;
  void* host_data; /* the program's own: variables and query */
} RemoteRequestVars;

#endif /* VX_REMOTE_REQUEST_H */
