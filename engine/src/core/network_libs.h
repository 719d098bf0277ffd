// WinSock 1.1 and the FTP library, bound by name on first use once
// registration asked for them. Code that uses the network tests the library
// handle first: a null module means the functions are not bound.
#pragma once

#include <winsock2.h>
#include <windows.h>

// Entry points of FTP4W32.DLL. Results are 0 on success, else the library's
// result code, unless noted.
struct FtpApi {
  HMODULE module = nullptr;
  int(WINAPI* FtpRelease)() = nullptr;
  int(WINAPI* FtpInit)(HWND) = nullptr;
  long(WINAPI* FtpBytesToBeTransferred)() = nullptr;  // 0 when unknown
  int(WINAPI* FtpSetDefaultPort)(int port) = nullptr;
  int(WINAPI* FtpSetDefaultTimeOut)(int seconds) = nullptr;
  int(WINAPI* FtpLogin)(const char* host, const char* user, const char* password, HWND, UINT) = nullptr;
  int(WINAPI* FtpOpenConnection)(const char* host) = nullptr;
  int(WINAPI* FtpCloseConnection)() = nullptr;  // nonzero when it fails
  int(WINAPI* FtpLocalClose)() = nullptr;
  int(WINAPI* FtpRecvFile)(const char* remote, const char* local, char type, int notify, HWND window,
                           UINT message) = nullptr;
  int(WINAPI* FtpSendFile)(const char* local, const char* remote, char type, int notify, HWND window,
                           UINT message) = nullptr;
  int(WINAPI* FtpDir)(const char* pattern, const char* local_file, BOOL long_form, HWND, UINT) = nullptr;
  int(WINAPI* FtpSetAsynchronousMode)() = nullptr;
  int(WINAPI* FtpSetSynchronousMode)() = nullptr;
  int(WINAPI* FtpAbort)() = nullptr;
  int(WINAPI* FtpPWD)(char* buffer, UINT size) = nullptr;
  int(WINAPI* FtpCWD)(const char* directory) = nullptr;
  int(WINAPI* FtpSetPassiveMode)(BOOL on) = nullptr;
};

// Entry points of WSOCK32.DLL, typed from the WinSock declarations.
struct WinsockApi {
  HMODULE module = nullptr;
  decltype(&::WSACleanup) WSACleanup = nullptr;
  decltype(&::WSAStartup) WSAStartup = nullptr;
  decltype(&::WSAAsyncSelect) WSAAsyncSelect = nullptr;
  decltype(&::WSACancelAsyncRequest) WSACancelAsyncRequest = nullptr;
  decltype(&::connect) connect = nullptr;
  decltype(&::socket) socket = nullptr;
  decltype(&::gethostbyname) gethostbyname = nullptr;
  decltype(&::WSAAsyncGetHostByAddr) WSAAsyncGetHostByAddr = nullptr;
  decltype(&::gethostbyaddr) gethostbyaddr = nullptr;
  decltype(&::send) send = nullptr;
  decltype(&::recv) recv = nullptr;
  decltype(&::closesocket) closesocket = nullptr;
  decltype(&::htons) htons = nullptr;
  decltype(&::htonl) htonl = nullptr;
  decltype(&::getsockopt) getsockopt = nullptr;
  decltype(&::inet_addr) inet_addr = nullptr;
  decltype(&::inet_ntoa) inet_ntoa = nullptr;
  decltype(&::WSAGetLastError) WSAGetLastError = nullptr;
  decltype(&::ioctlsocket) ioctlsocket = nullptr;
  decltype(&::gethostname) gethostname = nullptr;
  decltype(&::bind) bind = nullptr;
  decltype(&::select) select = nullptr;
  decltype(&::listen) listen = nullptr;
  decltype(&::accept) accept = nullptr;
};

// Both bind the libraries first when registration asked for them and they
// are not bound yet.
const WinsockApi& Engine_Winsock();
// Tests put a table of stand-ins in place of the bound WinSock entries;
// null puts the bound ones back.
void Engine_OverrideWinsock(const WinsockApi* api);
const FtpApi& Engine_Ftp();

// Loads WSOCK32.DLL from the system folder and FTP4W32.DLL from the program
// folder, binds every entry by name, starts both; true when all of it was
// bound. On any failure nothing stays loaded.
bool BindNetworkLibraries();
// Asks for both libraries to be bound on first use; false when either is
// missing (nothing is then bound later).
bool WantNetworkLibraries();
// Stops and unloads whatever is loaded, and forgets an asked binding.
void ReleaseNetworkLibraries();

// Ends the FTP library's session of a transfer: a file still running (while
// *running) is aborted first, and the library's end notification to window
// is waited for, bounded by the transfer time-out, with the host's pump
// turning; then the connection is closed, locally when the server does not
// answer.
void CloseFtpSession(const bool* running, HWND window);
// Closes a transfer's connection once (*open cleared): the HTTP socket, or
// the FTP session as CloseFtpSession does.
void CloseTransferConnection(bool http, bool* open, SOCKET* socket, const bool* running, HWND window);
