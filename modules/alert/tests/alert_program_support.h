// Shared by the tests that run VEXLANE.exe with the alerting module: a port
// on 127.0.0.1 that accepts, a product folder with the alerting module
// alone, and HTTP monitor profiles written where the module finds them.
// Include after winsock2.h.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "alert_profile.h"
#include "alert_test_support.h"
#include "program_panel.h"
#include "vx_testkit.h"

namespace alerttest {

// A listening socket on 127.0.0.1, on a port the system chose.
class Listener {
 public:
  Listener() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
    int length = sizeof a;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &length);
    listen(socket_, 64);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // 0 when the socket could not be bound.
  unsigned short port() const { return port_; }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  unsigned short port_ = 0;
};

// The product in `folder` with vxm_alrt.dll as its only module, its data
// folders made, two monitor threads and no start-up delay.
inline void PrepareAlertingProduct(vxtest::TempFolder& folder) {
  folder.copy_product();
  vxtest::keep_only_module(folder, "vxm_alrt.dll");
  CreateDirectoryA(folder.file("vxm_alrt").c_str(), nullptr);
  CreateDirectoryA(folder.file("vxm_alrt\\datfiles").c_str(), nullptr);
  const std::string ini = folder.file("vxm_alrt\\vxm_alrt.ini");
  WritePrivateProfileStringA("General", "Thread", "2", ini.c_str());
  WritePrivateProfileStringA("General", "StartupDelay", "0", ini.c_str());
  LoadShippedProtocols();
}

// An HTTP monitor of 127.0.0.1:`port` polled every `poll_seconds` (and
// every `fail_seconds` while down, when not 0), written as profile file
// number `index`. Returns the profile's id, 0 when it could not be written.
inline uint32_t WriteHttpProfile(vxtest::TempFolder& folder, int index, const char* description, int port,
                                 uint32_t poll_seconds, uint32_t fail_seconds = 0) {
  vxalrt::AlertProfile p;
  p.NewID();
  p.SetDescription(description);
  vxalrt::MonitorConfig* c = p.GetMonitorConfig();
  c->MonitorType = vxalrt::GetProtocolMonitorType("HTTP");
  c->SetHostName("127.0.0.1");
  c->PortID = port;
  c->PollTime = poll_seconds;
  c->PollTimeUnit = 0;
  if (fail_seconds) {
    c->FailTime = fail_seconds;
    c->FailTimeUnit = 0;
  }
  char name[64];
  snprintf(name, sizeof name, "vxm_alrt\\datfiles\\lert%04d.amp", index);
  return p.Write(folder.file(name).c_str()) ? p.ProfileID : 0;
}

}  // namespace alerttest
