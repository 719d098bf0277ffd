// WinSock 1.1 and the FTP library, bound by name at registration. Code that
// uses the network tests the library handle first: a null module means the
// functions are not bound.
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

const WinsockApi& Engine_Winsock();
// Tests put a table of stand-ins in place of the bound WinSock entries;
// null puts the bound ones back.
void Engine_OverrideWinsock(const WinsockApi* api);
const FtpApi& Engine_Ftp();

// Loads WSOCK32.DLL from the system folder and FTP4W32.DLL from the program
// folder, binds every entry by name, starts both; true when all of it was
// bound. On any failure nothing stays loaded.
bool BindNetworkLibraries();
// Stops and unloads whatever is loaded.
void ReleaseNetworkLibraries();
