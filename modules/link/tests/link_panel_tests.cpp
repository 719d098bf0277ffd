// VEXLANE.exe with the link module alone, as a user sees it: the panel
// lists the link profiles of VXM_LINK\ with their starting URLs, the pane
// under the list shows the selected profile's description and site, Report
// scans a site of the test's own and hands the report to the browser, and
// the scheduler runs a scheduled scan with nobody at the desk.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "program_panel.h"
#include "schedule_test_support.h"
#include "vx_testkit.h"
#include "vx_ui.h"

namespace {

using vxtest::control_text;
using vxtest::find_panel;
using vxtest::read_whole_file;
using vxtest::state_text;
using vxtest::unexpected_boxes;

constexpr int kBound = 60000;
constexpr int kListId = vxtest::kPanelListId;
constexpr int kInfoAreaId = 1132;
constexpr WORD kStartButton = 13006;
constexpr int kTitleField = 1106;

// A small site on loopback: a start page with a good page, a broken link
// and a picture; the good page links to one more missing page.
class Site {
 public:
  Site()
      : server_(
            [](SOCKET s) {
              const std::string request = vxtest::LoopbackServer::receive(s);
              const size_t space = request.find(' ');
              const std::string path = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
              const bool get = request.rfind("GET ", 0) == 0;
              std::string type = "text/html", body, status = "200 OK";
              if (path == "/") {
                body = "<HTML><HEAD><TITLE>Loopback home</TITLE></HEAD><BODY><A HREF=\"/a.html\">A</A> "
                       "<A HREF=\"/missing.html\">gone</A> <IMG SRC=\"/logo.gif\" WIDTH=1 HEIGHT=1></BODY></HTML>";
              } else if (path == "/a.html") {
                body = "<HTML><HEAD><TITLE>Page A</TITLE></HEAD><BODY><A HREF=\"/\">home</A> "
                       "<A HREF=\"/gone/deeper.html\">deeper</A></BODY></HTML>";
              } else if (path == "/logo.gif") {
                type = "image/gif";
                body = std::string("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff!\xf9\x04\x01\0\0\0\0,\0\0\0\0"
                                   "\x01\0\x01\0\0\x02\x02D\x01\0;", 43);
              } else {
                status = "404 Not Found";
                body = "<HTML><BODY>Not here</BODY></HTML>";
              }
              vxtest::LoopbackServer::send_all(s, "HTTP/1.0 " + status + "\r\nContent-Type: " + type +
                                                      "\r\nContent-Length: " + std::to_string(body.size()) +
                                                      "\r\n\r\n" + (get ? body : ""));
              closesocket(s);
            },
            400) {}
  std::string host() const { return "127.0.0.1:" + std::to_string(server_.port()); }

 private:
  vxtest::LoopbackServer server_;
};

// Every page of a report folder, one after another.
std::string ReportPages(const std::string& folder) {
  std::string all;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "\\*.htm").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return all;
  do all += read_whole_file(folder + "\\" + found.cFileName);
  while (FindNextFileA(find, &found));
  FindClose(find);
  return all;
}

// The product in folder with vxm_link.dll as its only module.
void PrepareLinkProduct(vxtest::TempFolder& folder) {
  folder.copy_product();
  vxtest::keep_only_module(folder, "vxm_link.dll");
  CreateDirectoryA(folder.file("VXM_LINK").c_str(), nullptr);
}

void WriteProfile(vxtest::TempFolder& folder, const char* file, const char* description, const char* server,
                  const char* page) {
  const std::string lap = folder.file(std::string("VXM_LINK\\") + file);
  WritePrivateProfileStringA("Main", "Description", description, lap.c_str());
  WritePrivateProfileStringA("Main", "WebServerName", server, lap.c_str());
  WritePrivateProfileStringA("Main", "StartingPage", page, lap.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, lap.c_str());
}

TEST(LinkPanel, ProgramListsLinkProfilesAndThePaneShowsTheSelectedOne) {
  vxtest::TempFolder folder;
  PrepareLinkProduct(folder);
  WriteProfile(folder, "LINK0.LAP", "Intranet site", "intranet.example.com", "/index.html");
  WriteProfile(folder, "LINK1.LAP", "Shop site", "shop.example.com", "/");

  vxtest::Program run(folder.file("VEXLANE.exe"));
  ASSERT_TRUE(run.started());
  vxtest::ForeignBoxCatcher boxes(run.id());
  HWND panel = nullptr;
  vxtest::pump_messages(kBound, [&] { return (panel = find_panel(run.id())) != nullptr; });
  ASSERT_NE(panel, nullptr);
  HWND list = GetDlgItem(panel, kListId);
  auto rows = [&] { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); };
  vxtest::pump_messages(kBound, [&] { return rows() == 2; });
  ASSERT_EQ(rows(), 2);
  int shop = -1;
  for (int r = 0; r < rows(); ++r) {
    const std::string name = vxtest::list_view_text(list, r, 0);
    EXPECT_TRUE(name == "Intranet site" || name == "Shop site") << name;
    if (name == "Shop site") shop = r;
  }
  ASSERT_GE(shop, 0);

  ASSERT_TRUE(vxtest::bring_to_front(panel));
  RECT r = vxtest::list_view_row_rect(list, shop);
  vxtest::click_at({r.left + 30, (r.top + r.bottom) / 2});
  auto pane = [&] { return FindWindowExA(GetDlgItem(panel, kInfoAreaId), nullptr, "#32770", nullptr); };
  vxtest::pump_messages(kBound, [&] { return pane() && control_text(GetDlgItem(pane(), 1068)) == "Shop site"; });
  ASSERT_NE(pane(), nullptr);
  EXPECT_EQ(control_text(GetDlgItem(pane(), 1068)), "Shop site");
  EXPECT_EQ(control_text(GetDlgItem(pane(), 15004)), "shop.example.com");
  EXPECT_TRUE(IsWindowVisible(pane()));
  vxtest::pump_messages(500);
  EXPECT_FALSE(vxtest::take_screenshot("link_panel_pane").empty());
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
}

// Report on the selected profile: dialog 125, Start, the scan of the
// site, and the report written to the default report folder and handed to
// the browser (here the test's recorder).
TEST(LinkPanel, ReportScansTheSiteWritesTheReportAndShowsIt) {
  vxtest::TempFolder folder;
  PrepareLinkProduct(folder);
  Site site;
  WriteProfile(folder, "LINK0.LAP", "Loopback site", site.host().c_str(), "/");
  vxtest::BrowserRecorder browser(folder);
  ASSERT_TRUE(browser.ready());

  vxtest::Program run(folder.file("VEXLANE.exe"));
  ASSERT_TRUE(run.started());
  vxtest::ForeignBoxCatcher boxes(run.id());
  HWND dialog = vxtest::open_report_on_first_profile(run.id(), 1, "Create Link Analysis Report", 500, kBound);
  ASSERT_NE(dialog, nullptr);
  vxtest::pump_messages(500);
  // The report needs a title, typed on the Style page.
  HWND title = nullptr;
  EnumChildWindows(
      dialog,
      [](HWND c, LPARAM lp) -> BOOL {
        if (GetDlgCtrlID(c) != kTitleField) return TRUE;
        *reinterpret_cast<HWND*>(lp) = c;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&title));
  ASSERT_NE(title, nullptr);
  SendMessageA(title, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Loopback check"));
  vxtest::take_screenshot("link_report_dialog_from_panel");
  vxtest::post_command(dialog, kStartButton);

  vxtest::pump_messages(120000, [&] { return !browser.recorded().empty(); });
  const std::string report_folder = folder.file("REPORTS\\Link Analysis");
  EXPECT_NE(browser.recorded().find(report_folder + "\\REPORT.HTM"), std::string::npos) << browser.recorded();
  const std::string pages = ReportPages(report_folder);
  EXPECT_NE(pages.find("missing.html"), std::string::npos);
  EXPECT_NE(pages.find("gone/deeper.html"), std::string::npos);
  EXPECT_NE(pages.find("Loopback home"), std::string::npos);
  EXPECT_EQ(unexpected_boxes(boxes, {"Create Link Analysis Report", "Loopback site"}), "");
}

// The report files a scheduled run leaves in the profile's data folder.
std::vector<std::string> LocalReportFiles(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const bool database = _stricmp(name.c_str(), "DOZAZADO.DAT") == 0 || _stricmp(name.c_str(), "DOZAZADO.REF") == 0 ||
                          _stricmp(name.c_str(), "DOZAZADO.DYD") == 0;
    if (database) continue;
    names.push_back(name);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return names;
}

// Names the local files whose copy under sent is missing or differs.
std::string Differences(const std::string& local, const std::vector<std::string>& names, const std::string& sent) {
  std::string wrong;
  for (const auto& name : names) {
    const std::string mine = read_whole_file(local + "\\" + name);
    if (mine.empty() || read_whole_file(sent + "\\" + name) != mine) wrong += name + " ";
  }
  return wrong;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Empties a folder that an earlier run may have filled.
void ClearFolder(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + "\\" + found.cFileName).c_str());
  while (FindNextFileA(find, &found));
  FindClose(find);
}

enum class Destination { kFile, kFtp, kMail };

// A scheduled event due a few seconds after the program starts, daily.
struct Event {
  std::string save_as, user, password;
};

void WriteEvent(vxtest::TempFolder& folder, const char* file, const std::string& profile, const Event& e) {
  vxtest::write_due_event(folder.file(std::string("VXM_LINK\\") + file),
                          {e.save_as, profile, folder.file("VXM_LINK\\LINK7.LAR"), e.user, e.password});
}

std::string Sealed(const char* password) {
  char sealed[VXUI_PASSWORD_LEN] = "";
  EXPECT_TRUE(VXUI_EncryptPassword(password, sealed, sizeof sealed));
  return sealed;
}

// Mail goes to the loopback SMTP server on port.
void UseMailServer(vxtest::TempFolder& folder, const std::string& port) {
  const std::string ini = folder.file("VEXLANE.INI");
  WritePrivateProfileStringA("eMail", "SMTPServer", ("127.0.0.1:" + port).c_str(), ini.c_str());
  WritePrivateProfileStringA("eMail", "From", "vexlane@example.com", ini.c_str());
  WritePrivateProfileStringA("eMail", "ReplyTo", "vexlane@example.com", ini.c_str());
  WritePrivateProfileStringA("eMail", "Subject", "Site links", ini.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
}

// The scheduler runs a due event with nobody at the desk: an event of a
// profile that is gone is passed over, the due one scans the site and
// delivers its report where the event says (a folder, an FTP server, a mail
// box), opens no browser and no box, and logs its steps.
class ScheduledRun : public ::testing::TestWithParam<Destination> {};

TEST_P(ScheduledRun, SchedulerRunsADueLinkAnalysisUnattended) {
  vxtest::TempFolder folder;
  PrepareLinkProduct(folder);
  Site site;
  WriteProfile(folder, "LINK0.LAP", "Loopback site", site.host().c_str(), "/");
  vxtest::BrowserRecorder browser(folder);
  ASSERT_TRUE(browser.ready());

  std::string save_as = "file:///" + folder.file("Sched\\SITE.HTM"), user, password, sent_folder;
  int first_message = 1;
  switch (GetParam()) {
    case Destination::kFile: sent_folder = folder.file("Sched"); break;
    case Destination::kFtp: {
      const std::string port = state_text(FTP_STATE_FILE, "servers", "ftp_port");
      ASSERT_FALSE(port.empty()) << "no FTP server state in " << FTP_STATE_FILE;
      sent_folder = state_text(FTP_STATE_FILE, "servers", "root") + "\\up";
      ClearFolder(sent_folder);
      save_as = "ftp://127.0.0.1:" + port + "/up/SITE.HTM";
      user = "reports";
      password = Sealed("up load!");
      break;
    }
    case Destination::kMail: {
      const std::string port = state_text(SMTP_STATE_FILE, "server", "port");
      ASSERT_FALSE(port.empty()) << "no SMTP server state in " << SMTP_STATE_FILE;
      sent_folder = state_text(SMTP_STATE_FILE, "server", "folder");
      while (Exists(sent_folder + "\\message_" + std::to_string(first_message) + ".eml")) ++first_message;
      UseMailServer(folder, port);
      save_as = "mailto:webmaster@example.com/SITE.HTM";
      break;
    }
  }

  // The memorized report names a style with a logo and a background of
  // the program's picture folder; the report carries both.
  folder.write("Style.ini", "[Framed]\r\nLogo Filename=sitelogo.gif\r\nBackground Filename=paper.gif\r\n");
  ASSERT_TRUE(CopyFileA(folder.file("Base\\Images\\vxlogoss.gif").c_str(),
                        folder.file("Base\\Images\\sitelogo.gif").c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(folder.file("VXM_LINK\\IMAGES\\OK.GIF").c_str(), folder.file("Base\\Images\\paper.gif").c_str(),
                        FALSE));
  const std::string lar = folder.file("VXM_LINK\\LINK7.LAR");
  WritePrivateProfileStringA("Main", "MemorizedReportStyle", "Framed", lar.c_str());
  WritePrivateProfileStringA("Main", "MemorizedReportTitle", "Scheduled links", lar.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, lar.c_str());
  const Event event{save_as, user, password};
  WriteEvent(folder, "LINK0.LAS", folder.file("VXM_LINK\\LINK5.LAP"), event);
  WriteEvent(folder, "LINK1.LAS", folder.file("VXM_LINK\\LINK0.LAP"), event);

  vxtest::Program run(folder.file("VEXLANE.exe"));
  ASSERT_TRUE(run.started());
  vxtest::ForeignBoxCatcher boxes(run.id());
  const std::string log = folder.file("SCHEDULE.LOG");
  vxtest::pump_messages(150000, [&] { return read_whole_file(log).find("Finished report") != std::string::npos; });
  const std::string lines = read_whole_file(log);
  const size_t start = lines.find("Starting link analysis");
  EXPECT_NE(start, std::string::npos) << lines;
  EXPECT_LT(start, lines.find("Finished report")) << lines;
  const std::string pages = ReportPages(sent_folder);
  EXPECT_NE(pages.find("missing.html"), std::string::npos);
  EXPECT_NE(pages.find("<img src=\"sitelogo.gif\""), std::string::npos);
  EXPECT_NE(pages.find("background=\"paper.gif\""), std::string::npos);
  for (const char* picture : {"sitelogo.gif", "paper.gif"})
    EXPECT_EQ(read_whole_file(sent_folder + "\\" + picture),
              read_whole_file(folder.file(std::string("Base\\Images\\") + picture)))
        << picture;

  if (GetParam() == Destination::kFile) {
    EXPECT_TRUE(folder.exists("Sched\\SITE.HTM"));
  } else {
    // The 30 report files and the style's logo and background arrive
    // whole, the loader under the event's name.
    const std::string local = folder.file("VXM_LINK\\LINK0");
    const std::vector<std::string> names = LocalReportFiles(local);
    EXPECT_EQ(names.size(), 32u);
    EXPECT_TRUE(std::find(names.begin(), names.end(), "SITE.HTM") != names.end());
    EXPECT_EQ(Differences(local, names, sent_folder), "");
    if (GetParam() == Destination::kMail) {
      const std::string message =
          read_whole_file(sent_folder + "\\message_" + std::to_string(first_message) + ".eml");
      EXPECT_NE(message.find("To: <webmaster@example.com>"), std::string::npos) << message.substr(0, 400);
      EXPECT_FALSE(Exists(sent_folder + "\\message_" + std::to_string(first_message + 1) + ".eml"));
    }
  }
  vxtest::pump_messages(1000);
  EXPECT_FALSE(folder.exists("Browser\\url_recorder.txt"));
  EXPECT_EQ(unexpected_boxes(boxes, {"Loopback site"}), "");
}

std::string DestinationName(const ::testing::TestParamInfo<Destination>& info) {
  static const char* const kNames[] = {"Folder", "Ftp", "Mail"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Destinations, ScheduledRun,
                         ::testing::Values(Destination::kFile, Destination::kFtp, Destination::kMail),
                         DestinationName);

// Peers that turn the delivery down or break it off. The upload servers
// know these users and addresses by name (upload_ftp_server.py,
// smtp_test_server.py).
struct Hostile {
  const char* name;
  Destination kind;
  const char* user;      // FTP login, password "up load!" unless refused
  const char* password;
  const char* address;   // mail recipient
  const char* failure;   // the scheduler log's line for it
};

const Hostile kHostile[] = {
    {"FtpLoginRefused", Destination::kFtp, "reports", "not the password", "", "FTP upload failed."},
    {"FtpStoreRefused", Destination::kFtp, "readonly", "up load!", "", "FTP upload failed."},
    {"FtpDataCut", Destination::kFtp, "cutter", "up load!", "", "FTP upload failed."},
    {"FtpStalls", Destination::kFtp, "staller", "up load!", "", "FTP upload failed."},
    {"MailRecipientRefused", Destination::kMail, "", "", "refuse@example.com", "e-Mail upload failed."},
    {"MailDataRefused", Destination::kMail, "", "", "nodata@example.com", "e-Mail upload failed."},
    {"MailHangsUp", Destination::kMail, "", "", "hangup@example.com", "e-Mail upload failed."},
};

int MessageCount(const std::string& folder) {
  int n = 0;
  while (Exists(folder + "\\message_" + std::to_string(n + 1) + ".eml")) ++n;
  return n;
}

// A scheduled run whose delivery fails says so in the scheduler log, never
// "Finished report", shows no box and leaves no message behind.
class HostileDelivery : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileDelivery, ScheduledRunLogsTheFailedDeliveryAndNoSuccess) {
  const Hostile& h = GetParam();
  vxtest::TempFolder folder;
  PrepareLinkProduct(folder);
  Site site;
  WriteProfile(folder, "LINK0.LAP", "Loopback site", site.host().c_str(), "/");

  Event event;
  std::string mail_folder;
  int messages = 0;
  if (h.kind == Destination::kFtp) {
    const std::string port = state_text(FTP_STATE_FILE, "servers", "ftp_port");
    ASSERT_FALSE(port.empty()) << "no FTP server state in " << FTP_STATE_FILE;
    event = {"ftp://127.0.0.1:" + port + "/up/" + h.name + ".HTM", h.user, Sealed(h.password)};
  } else {
    const std::string port = state_text(SMTP_STATE_FILE, "server", "port");
    ASSERT_FALSE(port.empty()) << "no SMTP server state in " << SMTP_STATE_FILE;
    mail_folder = state_text(SMTP_STATE_FILE, "server", "folder");
    messages = MessageCount(mail_folder);
    UseMailServer(folder, port);
    event.save_as = std::string("mailto:") + h.address + "/SITE.HTM";
  }
  WriteEvent(folder, "LINK0.LAS", folder.file("VXM_LINK\\LINK0.LAP"), event);

  vxtest::Program run(folder.file("VEXLANE.exe"));
  ASSERT_TRUE(run.started());
  vxtest::ForeignBoxCatcher boxes(run.id());
  const std::string log = folder.file("SCHEDULE.LOG");
  // The silent FTP server costs the client's 30 second wait per answer.
  vxtest::pump_messages(200000, [&] { return read_whole_file(log).find(h.failure) != std::string::npos; });
  vxtest::pump_messages(2000);
  const std::string lines = read_whole_file(log);
  EXPECT_NE(lines.find("Starting link analysis"), std::string::npos) << lines;
  EXPECT_NE(lines.find(h.failure), std::string::npos) << lines;
  EXPECT_EQ(lines.find("Finished report"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("up load!"), std::string::npos) << lines;
  if (h.kind == Destination::kMail) {
    EXPECT_EQ(MessageCount(mail_folder), messages);
  }
  EXPECT_EQ(unexpected_boxes(boxes, {"Loopback site"}), "");
}

INSTANTIATE_TEST_SUITE_P(Peers, HostileDelivery, ::testing::ValuesIn(kHostile),
                         [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

}  // namespace
