// RIR_GetFTPDirectory: one FTP folder's short and long listings for the
// proxy module's FTP browser. The library's calls block, so they run as
// listing steps: bounded by the transfer time-out, and the caller's
// messages keep moving.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "brokkan_url.h"
#include "engine_register.h"
#include "export_barrier.h"
#include "network_libs.h"
#include "url_transfer.h"

extern "C" BROKKAN_API int WINAPI RIR_GetFTPDirectory(const char* host, const char* user, const char* password,
                                                      char* folder, int size, char* short_listing,
                                                      char* long_listing) try {
  UrlTransfer& t = Url();
  t.error[0] = '\0';
  const FtpApi& ftp = Engine_Ftp();
  if (!host || !folder || size <= 0 || !ftp.module) return -1;
  // The library holds one connection: not while a transfer uses it.
  if (t.running || t.connectionOpen || t.listing) return -1;
  std::string name = host;
  unsigned short port = 21;
  const size_t colon = name.find(':');
  if (colon != std::string::npos) {
    port = static_cast<unsigned short>(atoi(name.c_str() + colon + 1));
    name.resize(colon);
  }
  const std::string data = Engine_DataFolder();
  const std::string shortPath = data + "shortdir.ftp", longPath = data + "longdir.ftp";
  if (name.empty() || port == 0 || longPath.size() >= MAX_PATH) return -1;

  ftp.FtpSetSynchronousMode();
  ftp.FtpSetDefaultPort(port);
  std::string directory = folder;
  ListingSteps steps;
  int code = 0;
  t.listing = true;
  int outcome = RunListingStep(steps, [&] { code = ftp.FtpLogin(name.c_str(), user ? user : "", password ? password : "", nullptr, 0); });
  if (outcome == 0 && code == 0) {
    outcome = RunListingStep(steps, [&] {
      char buffer[300] = "";
      if (!directory.empty()) {
        steps.Begin();
        if (steps.stop || ftp.FtpCWD(directory.c_str()) != 0) return;
      }
      steps.Begin();
      if (!steps.stop && ftp.FtpPWD(buffer, sizeof buffer) == 0) directory = buffer;
    });
  }
  if (outcome == 0 && code == 0) {
    outcome = RunListingStep(steps, [&] {
      if (short_listing && !steps.stop) {
        steps.Begin();
        ftp.FtpDir(directory.c_str(), shortPath.c_str(), FALSE, nullptr, 0);
      }
      if (long_listing && !steps.stop) {
        steps.Begin();
        ftp.FtpDir(directory.c_str(), longPath.c_str(), TRUE, nullptr, 0);
      }
    });
  }
  t.listing = false;
  if (outcome != 0 || code != 0) {
    SetURLErrorText(outcome != 0 ? outcome : code);
    CloseFtpConnection();
    return -1;
  }
  CloseFtpConnection();
  ftp.FtpSetAsynchronousMode();
  // The server's folder goes back only when it fits whole.
  if (directory.size() < static_cast<size_t>(size)) memcpy(folder, directory.c_str(), directory.size() + 1);
  if (short_listing) snprintf(short_listing, MAX_PATH, "%s", shortPath.c_str());
  if (long_listing) snprintf(long_listing, MAX_PATH, "%s", longPath.c_str());
  return 0;
} QUILLAN_BARRIER(-1)
