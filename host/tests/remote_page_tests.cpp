// The page-template interpreter: the language's forms, the rights each
// keyword needs, HTML escaping, reports and the settings keywords.
#include <gtest/gtest.h>

#include "remote_fixture.h"
#include "vx_mail_password.h"

namespace remote_test {
namespace {

using Pages = RemoteFixture;

// Feeds short templates to the page interpreter and compares what it sends, stores or deletes with
// what is expected. Most tests go through Run with a hand-filled Request; ServedFiles goes through
// RunRemotePage, where a file on disk and its first line decide how it is treated. Within a test
// the same Request, host and folder are often used again, so the order of steps matters: LogOn
// changes the rights for what follows, and deleted reports or saved settings stay that way.
TEST_F(Pages, LanguageForms) {
  // Operands that are numbers compare as numbers: "10>9" holds, though text order would put "10"
  // first, and "07=7" is equal. %checkcount% turns the counter into the result that a bare
  // condition tests, so with 3 the forms ">=3" and "!=4" hold, "<3" does not, and the output is
  // "gene". In brackets, "3>=3" is expected to come out false.
  struct Case {
    const char* page;
    const char* expected;
  } cases[] = {
      {"%count=5%%count++%%count%", "6"},
      {"%count=2%%count--%%count--%%count--%%count%", "-1"},
      {"%if(?Mode==on)%yes%endif%.", "yes."},
      {"%if(?Mode==off)%yes%endif%.", "."},
      {"%if(?Mode!==off)%differ%endif%", "differ"},
      {"%if(3>=3)%yes%endif%.", "."},
      {"%if(10>9)%num%endif%", "num"},
      {"%if(07=7)%eq%endif%", "eq"},
      {"%count=3%%checkcount%%if>=3%ge%endif%%if<3%lt%endif%%if!=4%ne%endif%", "gene"},
      {"%count=3%%checkcount%%results%", "3"},
      // A false outer condition skips its inner ones with it.
      {"%iftrue%a%iffalse%b%endif%c%endif%d", "d"},
      {"%count=1%%checkcount%%iftrue%a%iftrue%b%endif%c%endif%d", "abcd"},
      {"%iftrue%never closed", "never closed"},
      // Keywords alone on their line leave no empty line; a plain % too.
      {"a\r\n%count=1%\r\nb\r\n", "a\r\nb\r\n"},
      {"%goto:x%\r\nskipped\r\n%label:x%\r\nafter", "after"},
      {"%goto:nowhere%z", "nowhere%z"},
      {"100%\r\nx", "100%x"},
      {"%unknown%", "%unknown%"},
      {"%?Mode%|%?Absent%|%?Script%", "on||&lt;b&gt;&amp;&quot;&#39;"},
      {"%user%", "0"},
      {"%exit%gone", ""},
      {"%checkquery:Mode%%results%", "111"},
      {"%checkmodule:2%%results%%checkmodule:9%%results%", "10"},
  };
  for (const Case& c : cases) {
    // A new Request for each case keeps counters, labels and results of one page out of the next.
    Request r(&settings);
    // No request line is parsed here, so the query text and the variable of the same name are both
    // set by hand.
    r.data().query = "Mode=on";
    r.SetVariable("Mode", "on");
    r.SetVariable("Script", "<b>&\"'");
    EXPECT_EQ(Run(r, c.page), c.expected) << c.page;
  }
}

TEST_F(Pages, ListLoops) {
  Request r(&settings);
  // The body between the list keyword and %end% is dropped as a whole, and the page goes on behind
  // it.
  EXPECT_EQ(Run(r, "%listmodule%[%itemid%]%end%!"), "!") << "no session, no list";
  LogOn(r);
  // %loopcount% starts at 0. The line holding only %end% adds no empty line, while the line end
  // inside the body is repeated with each entry.
  EXPECT_EQ(Run(r, "%listmodule%[%itemid%:%item%:%?ItemType%:%loopcount%]\r\n%end%\r\n!"),
            "[1:Web &lt;Log&gt;:1:0]\r\n[2:Proxy:2:1]\r\n!");

  host.profiles = {{"p1", "Mine", "ubob", 1}, {"p2", "Group", "gStaff", 1}, {"p3", "<Other>", "ualice", 1}};
  // The first letter of the owner tells a user from a group: bob gets "ubob" by name and "gStaff"
  // because the host says he is in Staff. The profile of "ualice" is left out.
  EXPECT_EQ(Run(r, "%listlog%%itemid%,%checklogowner%%results% %end%"), "p1,1 p2,1 ");
  LogOn(r, "root", true);
  // The same three profiles for an administrator: ownership no longer filters, and the names are
  // still escaped.
  EXPECT_EQ(Run(r, "%listlog%%item%;%end%"), "Mine;Group;&lt;Other&gt;;");

  // A user without reports: the loop ends at once.
  LogOn(r);
  EXPECT_EQ(Run(r, "%listrep%x%end%done"), "done");
  WriteStatus("bob\\7", 0);
  WriteStatus("alice\\8", 100);
  // Both users have a report by now, but %listrep% shows only the one under bob's own folder.
  EXPECT_EQ(Run(r, "%listrep%%itemid%=%item%%end%"), "bob\\7=Desc of bob\\7");
  EXPECT_EQ(Run(r, "%listallrep%%itemid%;%end%end"), "end") << "needs the administrator";
  LogOn(r, "root", true);
  EXPECT_EQ(Run(r, "%listallrep%%itemid%;%end%end"), "alice\\8;bob\\7;end");
}

// Walks one report for each kind of status: 0 and 40 answer as still running, 110 passes on the
// message from the status file, and 100 sends the browser to the finished file. The deletions come
// last because the checks before them need the files.
TEST_F(Pages, ReportsByStatus) {
  WriteStatus("bob\\5", 0);
  WriteStatus("bob\\6", 40);
  WriteStatus("bob\\7", 110, "0", "<i>disk full</i>");
  WriteStatus("bob\\8", 100, "3");
  WriteStatus("alice\\9", 100);
  Request r(&settings);
  LogOn(r);
  auto with_item = [&](const char* item, const char* page) {
    strcpy(r.vars()->item, item);
    // Cleared before each page, or a message left by the previous item could pass for this one's.
    r.vars()->error_message[0] = 0;
    return Run(r, page);
  };
  EXPECT_EQ(with_item("bob\\5", "%viewreport%%results% %errormsg%"), "0 Still running");
  EXPECT_EQ(with_item("bob\\6", "%viewreport%%results% %errormsg%"), "40 Still running");
  EXPECT_EQ(with_item("bob\\7", "%checkreport%%results% %errormsg%"), "110 &lt;i&gt;disk full&lt;/i&gt;");
  std::string sent = with_item("bob\\8", "%viewreport%after");
  // rfind with position 0 matches only at the very start, so the redirect has to be the first
  // thing sent. The status file's format "3" is what makes the target end in rep.cvs.
  EXPECT_EQ(sent.rfind("HTTP/1.0 301 Redirect\r\nLocation: http://127.0.0.1:99/" + std::string(kToken) +
                           "/bob/8/rep.cvs\r\n\r\n",
                       0),
            0u)
      << sent;
  // A redirect ends the page: the text behind the keyword must not follow it.
  EXPECT_EQ(sent.find("after"), std::string::npos);

  // Another user's report, and items that are no report folder.
  for (const char* item : {"alice\\9", "..\\..\\x", "bob\\..\\alice\\9", "bob", "bob\\12a", "C:\\x\\1"}) {
    // Alice's existing report and the malformed items give the same 200, so a page learns nothing
    // about what other users have.
    EXPECT_EQ(with_item(item, "%viewreport%%results%"), "200") << item;
    EXPECT_EQ(with_item(item, "%deletereport%%results%"), "200") << item;
  }
  // The loop above also asked to delete this report as bob, so the file has to be there still.
  EXPECT_TRUE(folder.exists("users\\alice\\9\\status.rep"));

  // A report with status 40 is not deleted: the result is 1, the folder stays and the host is not
  // told to remove an event.
  EXPECT_EQ(with_item("bob\\6", "%deletereport%%results% %errormsg%"), "1 Still running");
  EXPECT_TRUE(folder.exists("users\\bob\\6\\status.rep"));
  EXPECT_TRUE(host.removed_events.empty());
  // A forward slash is accepted in the item, yet the host is given the name with a backslash.
  EXPECT_EQ(with_item("bob/8", "%deletereport%%results%"), "0");
  EXPECT_FALSE(folder.exists("users\\bob\\8"));
  EXPECT_EQ(host.removed_events, std::vector<std::string>{"bob\\8"});

  // An administrator reaches everyone's.
  LogOn(r, "root", true);
  EXPECT_EQ(with_item("alice\\9", "%deletereport%%results%"), "0");
  // It was alice's last report, and her emptied user folder goes with it.
  EXPECT_FALSE(folder.exists("users\\alice"));
}

TEST_F(Pages, RightsAreCheckedInCode) {
  host.profiles = {{"p1", "Mine", "ubob", 1}, {"p2", "Theirs", "ualice", 1}};
  Request r(&settings);
  // Without a session no module keyword reaches a module.
  EXPECT_EQ(Run(r, "%LoadLogProfile%%results%"), "1");
  // The result alone would not prove this; the host's list shows that the keyword was stopped
  // before a module saw it.
  EXPECT_TRUE(host.offered.empty());
  LogOn(r);
  // The rules for bob, who is no administrator: he may load and submit his own p1 but not p2, and
  // may not save, delete or add even where the profile is his. A word the interpreter has no rule
  // for goes to the modules.
  struct Case {
    const char* item;
    const char* page;
    bool offered;
  } cases[] = {
      {"p1", "%LoadLogProfile%", true},       {"p2", "%LoadLogProfile%", false},
      {"p2", "%SubmitLogReport%", false},     {"p1", "%SubmitLogReport%", true},
      {"p1", "%SaveLogProfile%", false},      {"p1", "%DeleteLogProfile%", false},
      {"", "%AddLogProfile%", false},         {"", "%LoadLogOptGeneral%", false},
      {"", "%saveLogOptCookie%", false},      {"p2", "%logcheckclusterprofile%", false},
      {"", "%SomeOtherModuleWord%", true},
  };
  for (const Case& c : cases) {
    host.offered.clear();
    strcpy(r.vars()->item, c.item);
    std::string out = Run(r, c.page);
    EXPECT_EQ(!host.offered.empty(), c.offered) << c.page << " " << c.item;
    // Refused and accepted keywords both leave no text, which is why the host's list is what tells
    // them apart.
    EXPECT_EQ(out, "") << c.page;
  }
  // Settings keywords need the administrator.
  folder.write("VEXLANE.INI", "[Defaults]\r\nWebNoReports=5\r\n");
  // The variable stays empty as well, so the stored 5 does not leak beside the refusal.
  EXPECT_EQ(Run(r, "%loadOptRemote%%?RemoteNo%|%results% %errormsg%"), "|1 Access Denied");
  r.SetVariable("RemoteNo", "99");
  Run(r, "%saveOptRemote%");
  // The host is told after a save, so a count of 0 means that bob's attempt stopped before that
  // point.
  EXPECT_EQ(host.settings_changed, 0);
  LogOn(r, "root", true);
  host.offered.clear();
  // The item is still empty from the last case; an administrator's keyword reaches the module all
  // the same.
  Run(r, "%SaveLogProfile%");
  EXPECT_EQ(host.offered.size(), 1u);
}

TEST_F(Pages, RemoteSettingsRoundTrip) {
  Request r(&settings);
  LogOn(r, "root", true);
  r.SetVariable("RemoteNo", "5");
  r.SetVariable("RemoteDays", "3");
  r.SetVariable("RemoteDelete", "on");
  r.SetVariable("RemoteLogging", "on");
  Run(r, "%saveOptRemote%");
  EXPECT_EQ(host.settings_changed, 1);
  char value[64];
  GetPrivateProfileStringA("Defaults", "WebNoReports", "", value, sizeof value, settings.settings_path);
  // The number is stored with its sign turned: 5 becomes -5, and loads below as RemoteNo 5 with
  // RemoteReport 0.
  EXPECT_STREQ(value, "-5");
  GetPrivateProfileStringA("Defaults", "WebNoDays", "", value, sizeof value, settings.settings_path);
  EXPECT_STREQ(value, "3");
  // A second Request has none of the variables set above, so what it shows can only come from the
  // INI file. The boxes sent as "on" come back as 1, and RemoteAllow, never sent, as 0.
  Request fresh(&settings);
  LogOn(fresh, "root", true);
  EXPECT_EQ(Run(fresh, "%loadOptRemote%%?RemoteReport% %?RemoteNo% %?RemoteDelete% %?RemoteDays% %?RemoteLogging% "
                       "%?RemoteAllow%"),
            "0 5 1 3 1 0");
}

TEST_F(Pages, PasswordsNeverReachAPage) {
  folder.write("VEXLANE.INI",
               "[Defaults]\r\nHTTPProxy=proxy.example.com\r\nHTTPProxyAuth=joe:clearsecret\r\nProxyEnable=TRUE\r\n"
               "[eMail]\r\nMAPIPassword=" +
                   vxh::scramble_mail_password("mailsecret") + "\r\n");
  Request r(&settings);
  LogOn(r, "root", true);
  // The stored "joe:clearsecret" is split at the colon, and only the name reaches the page; both
  // password fields come out empty between their brackets. Port 80, the mail server and the
  // subject are not in the file written above, so they are defaults.
  EXPECT_EQ(Run(r, "%LoadOptProxy%%?HTTPProxy% %?HTTPProxyAddr% %?HTTPProxyPort% %?HTTPProxyUsername% "
                   "[%?HTTPProxyPassword%]%LoadOptEMail%[%?MailPassword%] %?MailServer% %?MailSubject%"),
            "1 proxy.example.com 80 joe [][] mail Vexlanes Reports");

  // Saving with empty password fields keeps the stored ones; values are
  // single INI lines.
  r.SetVariable("MailSubject", "Weekly\r\nMAPIPassword=x");
  // The line break in the subject is dropped on saving. Kept, it would start a second MAPIPassword
  // line in the file; instead the whole text becomes one subject, and the password checked next is
  // still the old one.
  Run(r, "%SaveOptProxy%%SaveOptEMail%");
  char value[300];
  GetPrivateProfileStringA("eMail", "MAPIPassword", "", value, sizeof value, settings.settings_path);
  EXPECT_EQ(vxh::unscramble_mail_password(value), "mailsecret");
  GetPrivateProfileStringA("eMail", "Subject", "", value, sizeof value, settings.settings_path);
  EXPECT_STREQ(value, "WeeklyMAPIPassword=x");
  GetPrivateProfileStringA("Defaults", "HTTPProxyAuth", "", value, sizeof value, settings.settings_path);
  EXPECT_EQ(std::string(value).find("clearsecret"), std::string::npos) << "stored in the clear";
  Request again(&settings);
  LogOn(again, "root", true);
  // The name still loads after the save, so the rewritten entry is one the loader can read.
  EXPECT_EQ(Run(again, "%LoadOptProxy%%?HTTPProxyUsername% [%?HTTPProxyPassword%]"), "joe []");
  // A new password replaces the old.
  again.SetVariable("MailPassword", "newsecret");
  Run(again, "%SaveOptEMail%");
  GetPrivateProfileStringA("eMail", "MAPIPassword", "", value, sizeof value, settings.settings_path);
  EXPECT_EQ(vxh::unscramble_mail_password(value), "newsecret");
}

TEST_F(Pages, ServedFiles) {
  // A file is run as a template only if it starts with this line including its CR LF; the first
  // case below ends it with LF alone and is sent as it stands.
  std::string marker = "<!-- Vexlanes Script -->\r\n";
  auto serve = [&](const std::string& name, const std::string& bytes) {
    folder.write("wwwroot\\" + name, bytes);
    Request r(&settings);
    strcpy(r.vars()->file_path, folder.file("wwwroot\\" + name).c_str());
    strcpy(r.vars()->host, "h");
    host.sent.clear();
    RunRemotePage(r, host);
    return host.sent;
  };
  // Not interpreted: the marker with LF only.
  std::string plain = serve("lf.htm", "<!-- Vexlanes Script -->\n%count%");
  EXPECT_EQ(plain.rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
  EXPECT_NE(plain.find("Content-Type: text/html\r\n"), std::string::npos);
  // The last 7 characters are the keyword itself, untouched.
  EXPECT_EQ(plain.substr(plain.size() - 7), "%count%");
  // Without %sendheader% a template sends no header at all.
  EXPECT_EQ(serve("t.htm", marker + "%count=4%%count%"), marker + "4");
  // The 5 taken off is the length of "%exit", which brings the file to exactly 20480 bytes. The
  // keyword lacks its closing sign at the very end of the text, so it is sent as plain text and
  // all bytes come back. One more byte, as in the next case, is too many.
  std::string exact = marker + std::string(20480 - marker.size() - 5, 'x') + "%exit";
  ASSERT_EQ(exact.size(), 20480u);
  EXPECT_EQ(serve("exact.htm", exact).size(), 20480u);
  std::string big = serve("big.htm", exact + "y");
  EXPECT_NE(big.find("File is too big to fit in memory"), std::string::npos);
  EXPECT_EQ(big.rfind("HTTP/1.0 200 OK", 0), 0u);

  std::string redirected = serve("r.htm", marker + "%redirect%logon.htm\r\n%sendheader%");
  EXPECT_NE(redirected.find("HTTP/1.0 301 Redirect\r\nLocation: http://h/logon.htm\r\n"), std::string::npos)
      << redirected;
  // The page's text so far follows the header.
  EXPECT_EQ(redirected.substr(redirected.find("URL Moved #42\r\n")), "URL Moved #42\r\n" + marker + "logon.htm\r\n");

  // With no file path set, as after a refused request, the answer is 404.
  Request missing(&settings);
  host.sent.clear();
  RunRemotePage(missing, host);
  EXPECT_EQ(host.sent.rfind("HTTP/1.0 404 URL Not Found\r\n", 0), 0u);
}

TEST_F(Pages, RedirectTargetCannotSplitTheHeader) {
  Request r(&settings);
  strcpy(r.vars()->file_path, folder.file("wwwroot\\a.htm").c_str());
  strcpy(r.vars()->item, "x\r\nSet-Cookie: y");
  // %qitem% writes the item percent-encoded, so the line break becomes %0D%0A and the blank %20.
  // Written raw, it would end the Location line and add a header of its own.
  Run(r, "%redirect%go.htm?Item=%qitem%\r\n%sendheader%");
  EXPECT_NE(host.sent.find("Location: http://127.0.0.1:99/go.htm?Item=x%0D%0ASet-Cookie:%20y\r\n\r\n"),
            std::string::npos)
      << host.sent;
}

}  // namespace
}  // namespace remote_test
