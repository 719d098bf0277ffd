// The scan dialog in the middle of a scan, against a server that answers
// the start page at once and holds every other request: the LEDs and
// counters move, the Thread Status window lists the workers, and Stop ends
// every worker, writes back what each held and saves a terminated
// database.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "link_db_format.h"
#include "link_engine.h"
#include "link_scan_res.h"
#include "link_tables.h"
#include "scan_dialog.h"
#include "spider_http.h"
#include "vx_testkit.h"
#include "vxla.h"

using namespace vxlink;

namespace {

constexpr int kPages = 8;

TEST(LinkScanDialog, StopInTheMiddleOfAScan) {
  vxtest::TempFolder tmp;
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // One connection at a time: the start page, then a request that is held
  // until the test lets go, while the other workers wait to connect.
  vxtest::LoopbackServer server(
      [&](SOCKET s) {
        std::string request = vxtest::LoopbackServer::receive(s);
        if (request.rfind("HEAD / ", 0) == 0 || request.rfind("GET / ", 0) == 0) {
          std::string body = "<HTML><TITLE>Start</TITLE>";
          for (int i = 0; i < kPages; ++i)
            body += "<A HREF=\"/slow" + std::to_string(i) + ".html\">" + std::to_string(i) + "</A>";
          body += "</HTML>";
          vxtest::LoopbackServer::send_all(s, "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                                  std::to_string(body.size()) + "\r\n\r\n" +
                                                  (request[0] == 'G' ? body : ""));
        } else {
          vxtest::LoopbackServer::send_all(s, "HTTP/1.0 200 OK\r\n");
          WaitForSingleObject(release, 20000);
        }
        closesocket(s);
      },
      64);

  auto data = std::make_unique<LinkAnalysisDataStruct>();
  memset(data.get(), 0, sizeof *data);
  snprintf(data->webServerName, sizeof data->webServerName, "localhost:%u", server.port());
  strcpy(data->startingPage, "/");
  strcpy(data->description, "Scan in progress");
  data->numThreads = 4;
  data->dialupTimeout = data->generalPurposeTimeout = 30;
  data->currentTimeout = 30;
  data->redirectCutoff = 20;
  data->fileTypeLinks = 0x8000;
  data->serverLinks = 31;
  data->flags = LINK_SEARCH_ALL_INSIDE;
  InitFileTypes(data->fileTypes);
  strcpy(data->moduleFolder, (tmp.path() + "\\").c_str());
  strcpy(data->datPath, tmp.file("DOZAZADO.DAT").c_str());
  strcpy(data->refPath, tmp.file("DOZAZADO.REF").c_str());
  strcpy(data->dydPath, tmp.file("DOZAZADO.DYD").c_str());

  std::thread scan([&] { LinkScan_RunDialog(nullptr, data.get()); });
  // The middle of the scan: the start page read, its links found, workers
  // at their fetches.
  vxtest::pump_messages(20000, [&] { return data->counters[kCountLinksFound] > kPages && data->scanDialog; });
  HWND dialog = data->scanDialog;
  ASSERT_NE(dialog, nullptr);
  vxtest::pump_messages(1000, [] { return false; });
  EXPECT_EQ(vxtest::window_text(dialog), "Scan in progress");
  EXPECT_EQ(vxtest::window_text(GetDlgItem(dialog, IDT_SCAN_FOUND)), std::to_string(kPages + 1));
  EXPECT_NE(GetDlgItem(dialog, kLedFirst + 3), nullptr);
  EXPECT_EQ(GetDlgItem(dialog, kLedFirst + 4), nullptr);
  vxtest::take_screenshot("link_scan_dialog");

  PostMessageA(dialog, WM_COMMAND, IDB_SCAN_THREADS, 0);
  vxtest::pump_messages(5000, [&] { return data->threadStatusWindow != nullptr; });
  ASSERT_NE(data->threadStatusWindow, nullptr);
  vxtest::pump_messages(500, [] { return false; });
  std::string line = vxtest::window_text(GetDlgItem(data->threadStatusWindow, IDT_THREAD_FIRST));
  EXPECT_EQ(line.rfind("1: ", 0), 0u) << line;
  vxtest::take_screenshot("link_thread_status");

  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  scan.join();
  SetEvent(release);
  CloseHandle(release);

  // Every worker ended and the database says the scan was cut short; the
  // record a worker was fetching went back with what it had done.
  EXPECT_EQ(data->flags & LINK_WORKERS_RUNNING, 0u);
  EXPECT_EQ(data->scan, nullptr);
  int terminated = 0;
  ASSERT_TRUE(VXLA_CheckDatabaseVersion(data.get(), 2, 0, &terminated));
  EXPECT_EQ(terminated, 1);
  LinkPageRecord start;
  ASSERT_NE(VXLA_ReadDatabaseItem(data.get(), 0, &start), nullptr);
  EXPECT_EQ(start.status, 200);
  EXPECT_TRUE(start.pageFlags & LINK_PAGE_ANALYZED);
  int interrupted = 0;
  for (int i = 1; i <= kPages; ++i) {
    LinkPageRecord r;
    ASSERT_NE(VXLA_ReadDatabaseItem(data.get(), i, &r), nullptr);
    if ((r.pageFlags & LINK_PAGE_TAKEN) && (r.pageFlags & LINK_PAGE_HEAD_SENT)) ++interrupted;
  }
  EXPECT_GE(interrupted, 1);
}

}  // namespace
