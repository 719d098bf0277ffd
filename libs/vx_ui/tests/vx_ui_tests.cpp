/*
 * Checks the string, path, URL and IPv4 helpers of vx_ui on fixed inputs, with no window or file
 * involved. The tests share no state. Each one fills local buffers, most of them VXUI_PATH_LEN
 * long, and compares the exact text that comes out. Where two helpers are inverses, as with
 * splitting and joining a URL or reading and writing an address range, the output of one is fed to
 * the other, so a format change on one side alone fails here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vx_ui.h"

TEST(BufCopy, CutsToCapacityAndAlwaysTerminates) {
  char buf[8];
  // Filling the buffer with 'x' leaves no stray zero behind, so the comparison passes only if the
  // copy writes its own terminator: seven characters and a zero in eight bytes.
  memset(buf, 'x', sizeof buf);
  VXUI_BufCopy(buf, "abcdefghijkl", sizeof buf);
  EXPECT_STREQ(buf, "abcdefg");
  VXUI_BufCopy(buf, nullptr, sizeof buf);
  EXPECT_STREQ(buf, "");
  buf[0] = 'q';
  VXUI_BufCopy(buf, "abc", 0);  // capacity 0 writes nothing
  EXPECT_EQ(buf[0], 'q');
  VXUI_BufCopy(buf, "abc", 1);
  EXPECT_STREQ(buf, "");
}

TEST(Stricmpf, IgnoresCaseAndSeparatorKind) {
  EXPECT_EQ(VXUI_stricmpf("C:\\Logs\\Ex0101.LOG", "c:/logs/ex0101.log"), 0);
  EXPECT_NE(VXUI_stricmpf("a.log", "b.log"), 0);
  // The sign matters as well as equality: a text that is a prefix of the other sorts first.
  EXPECT_LT(VXUI_stricmpf("a", "ab"), 0);
}

TEST(PathHelpers, EndSeparatorsAreAddedOnceAndBounded) {
  char p[VXUI_PATH_LEN] = "C:\\Logs";
  VXUI_EnsureEndBackslash(p);
  VXUI_EnsureEndBackslash(p);
  EXPECT_STREQ(p, "C:\\Logs\\");
  char u[VXUI_PATH_LEN] = "http://h/a";
  VXUI_EnsureEndSlash(u);
  EXPECT_STREQ(u, "http://h/a/");
  VXUI_StripEndSlash(u);
  EXPECT_STREQ(u, "http://h/a");
  char full[VXUI_PATH_LEN];
  memset(full, 'a', sizeof full - 1);
  // The text already takes VXUI_PATH_LEN - 1 characters, so one more separator would push the
  // terminator out of the array.
  full[sizeof full - 1] = '\0';
  VXUI_EnsureEndBackslash(full);  // no room: unchanged, still terminated
  EXPECT_EQ(strlen(full), sizeof full - 1);
}

TEST(ParsePath, SplitsDirectoryNameAndExtension) {
  struct Case {
    const char* in;
    const char* dir;
    const char* name;
    const char* ext;
  } cases[] = {
      {"/docs/guide/index.html", "/docs/guide/", "index.html", "html"},
      {"/cgi-bin/search.pl?q=a.b", "/cgi-bin/", "search.pl", "pl"},
      {"/images/", "/images/", "", ""},
      {"readme", "", "readme", ""},
      {"C:\\Logs\\access.log.gz", "C:\\Logs\\", "access.log.gz", "gz"},
  };
  // The directory keeps its last separator and the extension loses its dot. A query is dropped
  // before the extension is taken, otherwise "search.pl?q=a.b" would give "b". Only the last dot
  // counts, so "access.log.gz" gives "gz".
  for (const auto& c : cases) {
    char d[VXUI_PATH_LEN], n[VXUI_PATH_LEN], e[VXUI_PATH_LEN];
    VXUI_ParsePath(c.in, nullptr, d, n, e);
    EXPECT_STREQ(d, c.dir) << c.in;
    EXPECT_STREQ(n, c.name) << c.in;
    EXPECT_STREQ(e, c.ext) << c.in;
  }
}

TEST(ParseURL, TakesSchemeAndHost) {
  char s[VXUI_PATH_LEN], h[VXUI_PATH_LEN], r[VXUI_PATH_LEN];
  EXPECT_TRUE(VXUI_ParseURL("ftp://user:pw@logs.example.com:2121/w3svc1/ex01.log", s, h, r));
  EXPECT_STREQ(s, "ftp");
  EXPECT_STREQ(h, "logs.example.com");
  // The user and password are dropped, while the port stays at the front of the rest. An address
  // with a login therefore can't be rebuilt from these three parts.
  EXPECT_STREQ(r, ":2121/w3svc1/ex01.log");
  EXPECT_TRUE(VXUI_ParseURL("http://www.example.com", s, h, r));
  EXPECT_STREQ(h, "www.example.com");
  EXPECT_STREQ(r, "");
  EXPECT_FALSE(VXUI_ParseURL("C:\\Logs\\a.log", s, h, r));
  // A text without a scheme fails, and the scheme left by the previous call is cleared.
  EXPECT_STREQ(s, "");
}

TEST(BuildURL, JoinsWhatParseURLSplits) {
  struct Case {
    const char* scheme;
    const char* host;
    const char* path;
    const char* rest;
    const char* url;
  } cases[] = {
      {"http", "www.example.com", "/docs/a.htm", "?q=1", "http://www.example.com/docs/a.htm?q=1"},
      {"http", "www.example.com", "docs/a.htm", "", "http://www.example.com/docs/a.htm"},
      {"http", "www.example.com", ":8080/a", nullptr, "http://www.example.com:8080/a"},
      {"file", "", "C:/site/index.htm", "", "file://C:/site/index.htm"},
      {"", nullptr, "/a/b.htm", "#top", "/a/b.htm#top"},
  };
  // A slash is put between host and path only when there is a host and the path starts with
  // neither a slash nor a port: "docs/a.htm" gains one, ":8080/a" and the host-less
  // "C:/site/index.htm" do not. An empty scheme also leaves out "://".
  for (const auto& c : cases) {
    char out[VXUI_PATH_LEN];
    EXPECT_TRUE(VXUI_BuildURL(out, c.scheme, c.host, c.path, c.rest));
    EXPECT_STREQ(out, c.url);
  }
  // Split and joined again gives the address back.
  for (const char* url : {"http://www.example.com:8080/a/b.htm?x=1", "ftp://logs.example.com/w3svc1/"}) {
    char s[VXUI_PATH_LEN], h[VXUI_PATH_LEN], r[VXUI_PATH_LEN], out[VXUI_PATH_LEN];
    ASSERT_TRUE(VXUI_ParseURL(url, s, h, r));
    VXUI_BuildURL(out, s, h, r, nullptr);
    EXPECT_STREQ(out, url);
  }
  std::string longPath(300, 'p');
  char out[VXUI_PATH_LEN];
  EXPECT_FALSE(VXUI_BuildURL(out, "http", "h", longPath.c_str(), ""));
  EXPECT_EQ(strlen(out), VXUI_PATH_LEN - 1u);
}

TEST(Addresses, RangesRoundTripAndContain) {
  VXUI_ADDRESS_PAIR r{};
  ASSERT_TRUE(VXUI_ParseAddressRangeString(" 192.0.2.10 - 192.0.2.20 ", &r));
  EXPECT_EQ(r.first, 0xC000020Au);
  char text[32];
  VXUI_AddressRangeToString(&r, text);
  EXPECT_STREQ(text, "192.0.2.10-192.0.2.20");
  VXUI_ADDRESS_PAIR back{};
  ASSERT_TRUE(VXUI_ParseAddressRangeString(text, &back));
  EXPECT_EQ(back.first, r.first);
  EXPECT_EQ(back.second, r.second);
  // Both ends belong to the range, and a host name is simply not in it.
  EXPECT_TRUE(VXUI_IsAddressStringInAddressRange("192.0.2.10", &r));
  EXPECT_TRUE(VXUI_IsAddressStringInAddressRange("192.0.2.20", &r));
  EXPECT_FALSE(VXUI_IsAddressStringInAddressRange("192.0.2.21", &r));
  EXPECT_FALSE(VXUI_IsAddressStringInAddressRange("host.example.com", &r));
}

TEST(Addresses, SubnetsRoundTripAndContain) {
  for (const char* in : {"192.0.2.77/24", "192.0.2.0/255.255.255.0"}) {
    VXUI_ADDRESS_PAIR s{};
    ASSERT_TRUE(VXUI_ParseSubnetString(in, &s)) << in;
    char text[32];
    VXUI_SubnetToString(&s, text);
    EXPECT_STREQ(text, "192.0.2.0/255.255.255.0");
    VXUI_ADDRESS_PAIR back{};
    ASSERT_TRUE(VXUI_ParseSubnetString(text, &back));
    EXPECT_EQ(back.first, s.first);
    EXPECT_EQ(back.second, s.second);
    EXPECT_TRUE(VXUI_IsAddressStringInSubnet("192.0.2.255", &s));
    EXPECT_FALSE(VXUI_IsAddressStringInSubnet("192.0.3.1", &s));
    EXPECT_TRUE(VXUI_IsAddressInSubnet(0xC0000201u, &s));
  }
  VXUI_ADDRESS_PAIR all{};
  ASSERT_TRUE(VXUI_ParseSubnetString("0.0.0.0/0", &all));
  // A prefix of 0 is valid and matches an address from an unrelated network.
  EXPECT_TRUE(VXUI_IsAddressStringInSubnet("203.0.113.9", &all));
}

TEST(Addresses, RejectsMalformedTexts) {
  // Besides bad syntax, these cover an octet above 255, a range whose end lies before its start,
  // and an address of three octets.
  for (const char* bad : {"", "192.0.2.1", "192.0.2.300-192.0.2.4", "192.0.2.9-192.0.2.1", "1.2.3-1.2.3.4",
                          "a.b.c.d-1.2.3.4", "192.0.2.1--192.0.2.2"})
    EXPECT_FALSE(VXUI_IsAddressRangeString(bad)) << bad;
  // A prefix above 32 and a mask with a gap in its one bits are refused, as is either half
  // standing alone.
  for (const char* bad : {"", "192.0.2.0", "192.0.2.0/33", "192.0.2.0/255.0.255.0", "192.0.2.0/", "/24"})
    EXPECT_FALSE(VXUI_IsSubnetString(bad)) << bad;
}
