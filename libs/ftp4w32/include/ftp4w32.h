// FTP4W32.DLL: an FTP client over WinSock. One process-wide session: log in,
// move around, list, and fetch or send one file at a time, either blocking or
// on a worker thread that posts its progress to a window.
//
// Asynchronous transfers post `message` to `window`: wParam 0 with lParam =
// bytes moved so far while the file moves, then once wParam 1 with lParam =
// the result code (0 success) when it is done. The local file is closed
// before that last message is posted.
#pragma once

#include <windows.h>

// Result codes. 0 is success.
enum Ftp4wResult : int {
  FTP4W_OK = 0,
  FTP4W_ENTER_PASSWORD = 1,
  FTP4W_ENTER_ACCOUNT = 2,
  FTP4W_ABORTED = -1,
  FTP4W_BAD_PARAMETERS = 1000,
  FTP4W_SESSION_USED = 1001,
  FTP4W_NOT_INITIALIZED = 1002,
  FTP4W_NOT_CONNECTED = 1003,
  FTP4W_CANT_OPEN_FILE = 1004,
  FTP4W_CANT_WRITE = 1005,
  FTP4W_RELEASE_WITHOUT_INIT = 1006,
  FTP4W_RELEASE_WITHOUT_CLOSE = 1007,
  FTP4W_ACTION_NOT_TAKEN = 1008,
  FTP4W_LOGIN_REFUSED = 1009,
  FTP4W_SERVER_CANT_OPEN = 1010,
  FTP4W_TRANSFER_REFUSED = 1011,
  FTP4W_CMD_IN_PROGRESS = 1013,
  FTP4W_UNKNOWN_HOST = 2001,
  FTP4W_NO_ANSWER = 2002,
  FTP4W_CONNECT_ERROR = 2003,
  FTP4W_NO_FTP_SERVER = 2004,
  FTP4W_SEND_ERROR = 2005,
  FTP4W_DATA_CONNECT_ERROR = 2006,
  FTP4W_TIMEOUT = 2007,
  FTP4W_UNEXPECTED_ANSWER = 3001,
  FTP4W_TYPE_REFUSED = 3002,
  FTP4W_NO_RESOURCES = 5002,
  FTP4W_NO_MEMORY = 5003,
  FTP4W_NO_SOCKET = 5004,
  FTP4W_BIND_ERROR = 5005,
};

#ifdef __cplusplus
extern "C" {
#endif

int WINAPI FtpInit(HWND window);
int WINAPI FtpRelease(void);
int WINAPI FtpSetDefaultPort(int port);
int WINAPI FtpSetDefaultTimeOut(int seconds);
int WINAPI FtpSetPassiveMode(BOOL on);
int WINAPI FtpSetAsynchronousMode(void);
int WINAPI FtpSetSynchronousMode(void);

// Connects to host and reads the greeting; FtpLogin then only logs in.
int WINAPI FtpOpenConnection(const char* host);
// Connects (unless connected) and logs in. An empty user logs in anonymously.
int WINAPI FtpLogin(const char* host, const char* user, const char* password, HWND window, UINT message);
// Says QUIT and closes; nonzero when that fails (FtpLocalClose then cleans up).
int WINAPI FtpCloseConnection(void);
// Closes the session without a word to the server.
int WINAPI FtpLocalClose(void);

int WINAPI FtpPWD(char* buffer, UINT size);
int WINAPI FtpCWD(const char* directory);
// Writes the names (long_form 0) or the server's listing lines (1) of the
// files matching pattern ('*' and '?' in its last part) into local_file, one
// a line. Always blocking.
int WINAPI FtpDir(const char* pattern, const char* local_file, BOOL long_form, HWND window, UINT message);

// type 'I' (binary) or 'A'. Asynchronous mode: 0 once the server accepted
// the transfer, which then runs on; synchronous mode: the transfer's result.
int WINAPI FtpRecvFile(const char* remote, const char* local, char type, int notify, HWND window, UINT message);
int WINAPI FtpSendFile(const char* local, const char* remote, char type, int notify, HWND window, UINT message);
// Size of the file being moved; 0 when unknown.
long WINAPI FtpBytesToBeTransferred(void);
// Asks a running asynchronous transfer to stop; it then ends with
// FTP4W_ABORTED. With no transfer running, stops the blocking command that
// another thread is in (login, listing), and fails every later command with
// FTP4W_ABORTED until the connection is closed. Does not wait.
int WINAPI FtpAbort(void);

#ifdef __cplusplus
}
#endif
