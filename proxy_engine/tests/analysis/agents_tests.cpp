// Browser, version, platform and robot of real agent texts, and the run's
// cache that classifies each distinct agent once.
#include <gtest/gtest.h>

#include <string>

#include "proxy_agents.h"

namespace {

// Runs agent texts through ProxClassifyAgent and compares the browser, version, Explorer flag,
// platform and robot it fills in with a table of expected values. The second test goes through
// ProxAgentCache, which takes the raw text and returns a pointer to the class it keeps. There the
// pointers themselves are compared, since an equal address shows that a kept class was reused.
TEST(ProxAgents, RealAgentTexts) {
  // The text has 140 characters: 19 before the filling, 120 of filling and the closing bracket. A
  // browser name keeps only 99, so this row tests the cut.
  const std::string longRobot = "ExampleSpider/1.0 (" + std::string(120, 'x') + ")";
  struct Case {
    std::string agent;
    // An empty text stands for the agent itself, cut to its first 99 characters.
    const char* browser;
    // Family and major number only: MSIE 5.01 and 5.5 both give Explorer 5.x, and an MSIE without
    // a number counts as Explorer 1.x.
    const char* version;
    bool explorer;
    const char* platform;
    std::string robot;
  } cases[] = {
      {"Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0)", "Microsoft Internet Explorer", "Explorer 5.x", true,
       "Windows NT", ""},
      {"Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)", "Microsoft Internet Explorer", "Explorer 4.x", true,
       "Windows 95", ""},
      {"Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; Win 9x 4.90)", "Microsoft Internet Explorer", "Explorer 5.x",
       true, "Others", ""},
      {"Mozilla/4.0 (compatible; MSIE 10.0; Windows NT 6.1; Trident/6.0)", "Microsoft Internet Explorer",
       "Explorer 10.x", true, "Windows NT", ""},
      {"Microsoft Internet Explorer/4.40.308 (Windows 95)", "Microsoft Internet Explorer", "Explorer 4.x", true,
       "Windows 95", ""},
      {"Mozilla/4.0 (compatible; MSIE; Win32)", "Microsoft Internet Explorer", "Explorer 1.x", true,
       "Windows Win32s", ""},
      {"Mozilla/4.7 [en] (WinNT; I)", "Netscape", "Netscape 4.x", false, "Windows NT", ""},
      {"Mozilla/4.08 [en] (Win95; U ;Nav)", "Netscape", "Netscape 4.x", false, "Windows 95", ""},
      {"Mozilla/3.01 (X11; I; SunOS 5.5 sun4m)", "Netscape", "Netscape 3.x", false, "SunOS", ""},
      {"Mozilla/2.02 [en] (OS/2; I)", "Netscape", "Netscape 2.x", false, "OS/2", ""},
      {"Mozilla/3.0 (Win16; I)", "Netscape", "Netscape 3.x", false, "Windows 3.x", ""},
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
       "Safari/537.36",
       "Netscape", "Netscape 5.x", false, "Windows NT", ""},
      {"Mozilla/5.0 (X11; Linux x86_64; rv:109.0) Gecko/20100101 Firefox/115.0", "Netscape", "Netscape 5.x", false,
       "Linux", ""},
      {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.1 "
       "Safari/605.1.15",
       "Netscape", "Netscape 5.x", false, "Macintosh", ""},
      {"Mozilla/5.0 (compatible; Baiduspider/2.0; +http://www.baidu.com/search/spider.html)",
       "Other Netscape Compatible", "", false, "Others",
       "Mozilla/5.0 (compatible; Baiduspider/2.0; +http://www.baidu.com/search/spider.html)"},
      {"WebCrawler/3.0 Robot libwww/5.0a", "WebCrawler/3.0 Robot libwww/5.0a", "", false, "Others", "WebCrawler"},
      {"ArchitextSpider", "ArchitextSpider", "", false, "Others", "ArchitextSpider"},
      {longRobot, "", "", false, "Others", "ExampleSpider"},
      {"Lynx/2.8.3rel.1 libwww-FM/2.14", "Lynx", "", false, "Others", ""},
      {"Wget/1.21.3", "Wget/1.21.3", "", false, "Others", ""},
      {"", "Others", "", false, "Others", ""},
      // The agent ends at its first pair of blanks.
      {"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)  Linux", "Microsoft Internet Explorer", "Explorer 6.x",
       true, "Windows NT", ""},
  };
  for (const Case& c : cases) {
    ProxAgentClass k;
    ProxClassifyAgent(ProxAgentText(c.agent.c_str()), "Others", &k);
    const std::string browser = *c.browser ? c.browser : c.agent.substr(0, 99);
    EXPECT_EQ(k.browser, browser) << c.agent;
    EXPECT_STREQ(k.version, c.version) << c.agent;
    EXPECT_EQ(k.explorer, c.explorer) << c.agent;
    EXPECT_STREQ(k.platform, c.platform) << c.agent;
    EXPECT_EQ(k.robot, c.robot) << c.agent;
  }
}

TEST(ProxAgents, EachDistinctAgentIsClassifiedOncePerRun) {
  // A fallback text other than Others shows that the cache uses the one it was built with.
  ProxAgentCache run("Andere");
  const ProxAgentClass* first = run.Classify("Mozilla/4.7 [en] (WinNT; I)");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(run.Classify("Mozilla/4.7 [en] (WinNT; I)"), first);
  // Text after a pair of blanks does not make another agent.
  EXPECT_EQ(run.Classify("Mozilla/4.7 [en] (WinNT; I)  trailing"), first);
  EXPECT_NE(run.Classify("Mozilla/4.7 [en] (Win95; I)"), first);
  // Four calls so far, but two distinct agents. The size is read before the null and empty agents
  // below, so they have no part in it.
  EXPECT_EQ(run.size(), 2u);
  const ProxAgentClass* none = run.Classify(nullptr);
  EXPECT_STREQ(none->browser, "Andere");
  EXPECT_STREQ(none->platform, "Andere");
  // Null and empty text share one kept class.
  EXPECT_EQ(run.Classify(""), none);
  // The first pointer is read again after other agents were classified: an entry must keep its
  // address while the cache grows.
  EXPECT_STREQ(first->version, "Netscape 4.x");
}

}  // namespace
