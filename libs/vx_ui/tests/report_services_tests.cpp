// The services report runs use: the numbered pictures and picture combo
// boxes, mail through an SMTP server of the test's own on 127.0.0.1, and the
// contents page of a framed report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vx_testkit.h"
#include "vx_ui.h"

namespace {

// Exercises the picture, mail and contents-page exports through their visible results: loaded
// bitmaps, painted windows, recorded SMTP text and written HTML. The mail tests pass their
// settings through the [eMail] section of an INI file on disk, then call the library and search
// what the scripted peer recorded. That section is shared state, so the fixture clears it after
// each test, and two runs from the same program folder would disturb each other. The contents test
// writes small pages to a temporary folder and searches the generated page for exact fragments.
TEST(Pictures, EveryNumberedPictureLoadsAndOthersAreNone) {
  HINSTANCE library = VXUI_GetBitmapInstance();
  ASSERT_NE(library, nullptr);
  // The pictures are resources of a module other than the running program, so loading them with
  // the program's own handle would look in the wrong place.
  EXPECT_NE(library, GetModuleHandleA(nullptr));
  for (int n = 1; n <= 20; ++n) {
    HBITMAP picture = LoadBitmapA(library, MAKEINTRESOURCEA(VXUI_GetBitmapResource(n)));
    EXPECT_NE(picture, nullptr) << n;
    // LoadBitmap makes a new GDI object that the caller owns, so each one is deleted within its
    // round.
    DeleteObject(picture);
  }
  // 0 and 21 are the neighbours of the valid range 1 to 20; a result of 0 means there is no such
  // picture.
  EXPECT_EQ(VXUI_GetBitmapResource(0), 0u);
  EXPECT_EQ(VXUI_GetBitmapResource(21), 0u);
}

// A dialog of pictures: the numbered ones shown through the fancy-bitmap
// subclass, and an owner-drawn combo box with an icon per item, dropped down,
// for a look at the screenshot.
TEST(Pictures, AScreenshotOfThePicturesAndAPictureComboBox) {
  // "#32770" is the system's dialog window class, which gives a dialog-like parent without a
  // dialog template.
  HWND window = CreateWindowExA(0, "#32770", "Pictures", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 560, 330, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // Lays the pictures out in two rows of ten, 52 pixels apart. Number 13 gets column 2 and row 1,
  // so it lies at x = 8 + 104 = 112 and y = 8 + 52 = 60.
  for (int n = 1; n <= 20; ++n) {
    HWND pic = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 8 + ((n - 1) % 10) * 52,
                               8 + ((n - 1) / 10) * 52, 50, 50, window, nullptr, nullptr, nullptr);
    EXPECT_TRUE(VXUI_SubclassFancyBitmap(pic, VXUI_GetBitmapResource(n), VXUI_GetBitmapInstance())) << n;
  }
  // Static, because the window procedure below is a lambda turned into a plain function pointer
  // and so cannot capture locals.
  static int measured = 0, drawn = 0;
  // The inner call runs first: it installs the new procedure and returns the old one, which the
  // outer call stores in the window's user data. This must come before the combo box is created,
  // since a fixed owner-drawn combo box asks its parent for its measures during creation.
  SetWindowLongPtrA(window, GWLP_USERDATA,
                    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp,
                                                                                             LPARAM lp) -> LRESULT {
                      if (m == WM_MEASUREITEM) {
                        // Adding the result counts requests the library accepted, not messages
                        // that merely arrived. TRUE then tells Windows that the message was
                        // handled.
                        measured += VXUI_MeasureCustomComboBox(w, reinterpret_cast<MEASUREITEMSTRUCT*>(lp));
                        return TRUE;
                      }
                      if (m == WM_DRAWITEM) {
                        drawn += VXUI_DrawCustomComboBox(reinterpret_cast<DRAWITEMSTRUCT*>(lp));
                        return TRUE;
                      }
                      // Other messages go on to the procedure saved in the user data.
                      auto base = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_USERDATA));
                      return CallWindowProcA(base, w, m, wp, lp);
                    })));
  // CBS_HASSTRINGS makes the control keep the item texts itself, which leaves the item data free
  // for the icon handle. The height of 160 includes the dropped list.
  HWND combo = CreateWindowExA(0, "COMBOBOX", "",
                               WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED |
                                   CBS_HASSTRINGS,
                               8, 120, 260, 160, window, reinterpret_cast<HMENU>(77), nullptr, nullptr);
  ASSERT_NE(combo, nullptr);
  const struct {
    const char* text;
    LPCSTR icon;
  } items[] = {{"Daily report (HTML)", IDI_INFORMATION}, {"Monthly summary (Word)", IDI_APPLICATION},
               {"No picture", nullptr}, {"Weekly errors (Excel)", IDI_WARNING}};
  for (const auto& item : items) {
    const LRESULT index = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text));
    // The index comes from CB_ADDSTRING, so text and icon stay on the same item. Null item data
    // covers the entry without a picture.
    SendMessageA(combo, CB_SETITEMDATA, index,
                 reinterpret_cast<LPARAM>(item.icon ? LoadIconA(nullptr, item.icon) : nullptr));
  }
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  // Painting happens while messages are dispatched, so the draw count and the screenshot need this
  // pause with a running message loop.
  vxtest::pump_messages(400);
  EXPECT_GT(measured, 0);
  EXPECT_GT(drawn, 0);
  // The braces set CtlType, the first member, and zero the rest. A request that is not for a combo
  // box must be turned down.
  MEASUREITEMSTRUCT list_box{ODT_LISTBOX};
  EXPECT_FALSE(VXUI_MeasureCustomComboBox(window, &list_box));
  EXPECT_FALSE(vxtest::take_screenshot("vx_ui_pictures_and_combo").empty());
  SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
  DestroyWindow(window);
}

// [eMail] of VEXLANE.INI beside the program, removed afterwards.
class Mail : public ::testing::Test {
 protected:
  // A full path is needed, because the profile functions look for a bare file name in the Windows
  // folder.
  void SetUp() override {
    char folder[VXUI_PATH_LEN];
    VXUI_ConstructFullFilename(VXUI_GetLocalDirectory(nullptr, folder), "VEXLANE.INI", ini_);
  }
  // A null key deletes the whole section, so no setting leaks into the next test. TearDown also
  // runs after a fatal check has ended the test body.
  void TearDown() override { WritePrivateProfileStringA("eMail", nullptr, nullptr, ini_); }
  // A null value deletes the key, which is how the table below expresses a field that is not set.
  void set(const char* key, const char* value) { WritePrivateProfileStringA("eMail", key, value, ini_); }
  char ini_[VXUI_PATH_LEN] = "";
};

TEST_F(Mail, SettingsAreCompleteOnlyWithEveryFieldOfTheirKind) {
  // Without a type the SMTP fields decide, so the first row is valid. The last row has all three
  // SMTP fields but is of type mapi, so the absent profile makes it invalid. The lower-case types
  // show that case does not matter.
  const struct {
    const char *type, *server, *from, *reply, *profile;
    BOOL valid;
  } cases[] = {
      {nullptr, "mail.example.com", "a@example.com", "b@example.com", nullptr, TRUE},
      {"SMTP", "mail.example.com", "a@example.com", nullptr, nullptr, FALSE},
      {"smtp", nullptr, "a@example.com", "b@example.com", nullptr, FALSE},
      {"MAPI", nullptr, nullptr, nullptr, "Outbox", TRUE},
      {"mapi", "mail.example.com", "a@example.com", "b@example.com", nullptr, FALSE},
  };
  for (const auto& c : cases) {
    // Also drops keys that the table does not set, such as Subject.
    WritePrivateProfileStringA("eMail", nullptr, nullptr, ini_);
    set("eMailType", c.type);
    set("SMTPServer", c.server);
    set("From", c.from);
    set("ReplyTo", c.reply);
    set("MAPIProfile", c.profile);
    // Null fields are replaced before printing, since streaming a null char pointer is undefined.
    EXPECT_EQ(VXUI_IsMailOptionsValid(), c.valid) << (c.type ? c.type : "(none)") << " " << (c.server ? c.server : "");
  }
}

// A small SMTP server: answers every command with `code` for RCPT and 250
// otherwise, and keeps what it was sent.
struct SmtpPeer {
  // Commands and message bodies are appended in the order received, across connections. The tests
  // read it after VXUI_SendMail has returned.
  std::string conversation;
  int rcpt_code = 250;
  // Declared last so that the members its handler uses exist before it starts and outlive it. The
  // handler captures this, so a peer must stay where it was created.
  vxtest::LoopbackServer server{[this](SOCKET s) {
    // In SMTP the server speaks first; a client waits for this greeting before it sends a command.
    vxtest::LoopbackServer::send_all(s, "220 test ready\r\n");
    for (;;) {
      const std::string line = vxtest::LoopbackServer::receive(s, "\r\n", 4096, 5000);
      // Ends the session when nothing arrives, so the loop does not go on for a client that has
      // left.
      if (line.empty()) return;
      conversation += line;
      // rfind with position 0 is a starts-with test. After the 354 reply the message runs up to a
      // line holding a single dot and is read in one piece, so its lines are not taken for
      // commands.
      if (line.rfind("DATA", 0) == 0) {
        vxtest::LoopbackServer::send_all(s, "354 go on\r\n");
        const std::string body = vxtest::LoopbackServer::receive(s, "\r\n.\r\n", 1 << 20, 5000);
        conversation += body;
        vxtest::LoopbackServer::send_all(s, "250 queued\r\n");
      } else if (line.rfind("QUIT", 0) == 0) {
        vxtest::LoopbackServer::send_all(s, "221 bye\r\n");
        return;
      } else if (line.rfind("EHLO", 0) == 0) {
        // A hyphen after the code announces another reply line, and a space marks the last one.
        vxtest::LoopbackServer::send_all(s, "250-test\r\n250 SIZE 1000000\r\n");
      } else if (line.rfind("RCPT", 0) == 0) {
        vxtest::LoopbackServer::send_all(s, std::to_string(rcpt_code) + " rcpt\r\n");
      } else {
        vxtest::LoopbackServer::send_all(s, "250 ok\r\n");
      }
    }
  }};
};

TEST_F(Mail, FilesGoAsAttachmentsOfOneMessage) {
  SmtpPeer peer;
  // The port is known only at run time, so the server setting carries it after a colon.
  const std::string server = "127.0.0.1:" + std::to_string(peer.server.port());
  set("SMTPServer", server.c_str());
  set("From", "reports@example.com");
  set("ReplyTo", "admin@example.com");
  set("Subject", "Daily reports");
  vxtest::TempFolder tmp;
  const std::string page = tmp.write("index.htm", "<html>report</html>");
  // The length is given because the bytes contain a zero: 6 letters plus 3 binary bytes make 9,
  // while a plain literal would end after 6.
  const std::string chart = tmp.write("chart.gif", std::string("GIF89a\0\x01\x02", 9));
  const char* files[] = {page.c_str(), chart.c_str()};
  // No type is set, so this goes by SMTP. The recipient list is split at the semicolon, which
  // gives the two RCPT commands checked below.
  ASSERT_EQ(VXUI_SendMail(nullptr, "boss@example.com; team@example.com", 2, files, 2), 0);
  const std::string& c = peer.conversation;
  EXPECT_NE(c.find("MAIL FROM:<reports@example.com>"), std::string::npos);
  EXPECT_NE(c.find("RCPT TO:<boss@example.com>"), std::string::npos);
  EXPECT_NE(c.find("RCPT TO:<team@example.com>"), std::string::npos);
  EXPECT_NE(c.find("Subject: Daily reports"), std::string::npos);
  EXPECT_NE(c.find("Reply-To: <admin@example.com>"), std::string::npos);
  EXPECT_NE(c.find("filename=\"index.htm\""), std::string::npos);
  EXPECT_NE(c.find("filename=\"chart.gif\""), std::string::npos);
  // The page's 19 bytes make 28 characters with two padding signs. The picture's 9 bytes make
  // exactly 12, and its ending AAEC stands for the bytes 0, 1 and 2.
  EXPECT_NE(c.find("PGh0bWw+cmVwb3J0PC9odG1sPg=="), std::string::npos);  // the page, base64
  EXPECT_NE(c.find("R0lGODlhAAEC"), std::string::npos);                  // the picture, binary safe
  EXPECT_NE(c.find("QUIT"), std::string::npos);
}

TEST_F(Mail, FailuresAreReportedAndUnsafeAddressesNeverSent) {
  SmtpPeer peer;
  peer.rcpt_code = 550;
  const std::string server = "127.0.0.1:" + std::to_string(peer.server.port());
  set("SMTPServer", server.c_str());
  set("From", "reports@example.com");
  set("ReplyTo", "admin@example.com");
  vxtest::TempFolder tmp;
  const std::string page = tmp.write("index.htm", "x");
  const std::string missing = tmp.file("gone.htm");
  const char* files[] = {page.c_str()};
  const char* gone[] = {missing.c_str()};
  EXPECT_EQ(VXUI_SendMail(nullptr, "nobody@example.com", 1, files, 2), -1);  // refused recipient
  // After a refused recipient the client must stop before DATA, so no message text leaves it.
  EXPECT_EQ(peer.conversation.find("DATA"), std::string::npos);
  // The results tell failures apart: -2 for an empty file list, -1 for a refused recipient, a
  // missing file or a bad address, and -3 further down when no mail program is registered.
  EXPECT_EQ(VXUI_SendMail(nullptr, "a@example.com", 0, files, 2), -2);
  EXPECT_EQ(VXUI_SendMail(nullptr, "a@example.com", 1, gone, 2), -1);
  // Taken here so that the last check can show that none of the following calls even connected.
  const int connections = peer.server.connections();
  // The line break would end the RCPT command and turn the rest of the address into a second
  // command, so the address is refused before connecting.
  EXPECT_EQ(VXUI_SendMail(nullptr, "a@example.com\r\nRCPT TO:<x@example.com>", 1, files, 2), -1);
  EXPECT_EQ(VXUI_SendMail(nullptr, "", 1, files, 2), -1);
  // A MAPI set-up goes to the mail program behind Simple MAPI, never to the
  // SMTP server; with none registered it says so.
  set("eMailType", "MAPI");
  {
    // The default value of this key names the machine's mail program. Changing it needs
    // administrator rights and affects the whole machine, so it is saved first and put back below.
    HKEY clients = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Clients\\Mail", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &clients,
                    nullptr);
    char old_client[256] = "";
    // One byte is held back because registry strings need not be stored with a terminator; the
    // zeroed buffer then supplies it.
    DWORD size = sizeof old_client - 1;
    const bool had = RegQueryValueExA(clients, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old_client), &size) ==
                     ERROR_SUCCESS;
    RegDeleteValueA(clients, nullptr);
    // Not fatal on purpose: an ASSERT would leave the test before the registry value is restored.
    EXPECT_EQ(VXUI_SendMail(nullptr, "a@example.com", 1, files, 2), -3);
    if (had)
      RegSetValueExA(clients, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(old_client),
                     static_cast<DWORD>(strlen(old_client) + 1));
    RegCloseKey(clients);
  }
  EXPECT_EQ(peer.server.connections(), connections);
}

TEST(Contents, ThePageListsEachPageAndItsMarkedPlacesByChapter) {
  vxtest::TempFolder tmp;
  // A place is marked by a named anchor whose content is an HTML comment, written as chapter::item
  // or as a single title. The last anchor holds plain text and must not be listed.
  tmp.write("body.htm",
            "<html><head><title>Site report</title></head><body>"
            "<a name=\"gen\"><!--General Statistics--></a>"
            "<a name=\"pages\"><!--Resources::Most Popular Pages--></a>"
            "<a name=\"files\"><!--Resources::Most Downloaded Files--></a>"
            "<a name=\"err\"><!--Errors::Client Errors \"4xx\"--></a>"
            "<a name=\"plain\">not a mark</a></body></html>");
  tmp.write("summary.htm", "<html><body>no title</body></html>");
  tmp.write("Style.ini", "[Ocean]\nTocBackground=#E0F0FF\nTocLink=#004080\n");
  // The page list is a run of zero-terminated paths closed by an extra zero. The zeros are
  // appended as counted strings, because a literal would stop at the first one.
  const std::string pages = tmp.file("body.htm") + std::string(1, '\0') + tmp.file("summary.htm") +
                            std::string(2, '\0');
  const std::string out = tmp.file("toc.htm");
  ASSERT_TRUE(VXUI_GenerateTocHtml(pages.c_str(), "CONTENT", "Ocean", tmp.file("Style.ini").c_str(), out.c_str()));
  const std::string html = tmp.read("toc.htm");
  // A chapter heading links to its first item, so Resources points to #pages. Quotes in a title
  // are escaped, and a page without a title is listed by its file name.
  const char* expected[] = {
      "<a href=\"body.htm\" target=\"CONTENT\">Site report</a>",
      "<a href=\"body.htm#gen\" target=\"CONTENT\">General Statistics</a>",
      "<a href=\"body.htm#pages\" target=\"CONTENT\">Resources</a>",
      "<li><a href=\"body.htm#pages\" target=\"CONTENT\">Most Popular Pages</a></li>",
      "<li><a href=\"body.htm#files\" target=\"CONTENT\">Most Downloaded Files</a></li>",
      "<li><a href=\"body.htm#err\" target=\"CONTENT\">Client Errors &quot;4xx&quot;</a></li>",
      "<a href=\"summary.htm\" target=\"CONTENT\">summary.htm</a>",
      "background: #E0F0FF",
  };
  for (const char* e : expected) EXPECT_NE(html.find(e), std::string::npos) << e;
  EXPECT_EQ(html.find("not a mark"), std::string::npos);
  // One chapter heading per run of its items.
  EXPECT_EQ(html.find(">Resources<"), html.rfind(">Resources<"));

  // A page that cannot be read fails and leaves the old contents page.
  const std::string broken = tmp.file("gone.htm") + std::string(2, '\0');
  EXPECT_FALSE(VXUI_GenerateTocHtml(broken.c_str(), "CONTENT", "", "", out.c_str()));
  // Comparing the whole text shows that the failed call did not touch the earlier page.
  EXPECT_EQ(tmp.read("toc.htm"), html);
}

}  // namespace
