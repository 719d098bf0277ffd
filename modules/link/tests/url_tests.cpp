// URL handling and the classification tables, as tables of edge cases.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "link_tables.h"
#include "link_url.h"
#include "vx_testkit.h"

using namespace vxlink;

namespace {

std::unique_ptr<LinkAnalysisDataStruct> SiteData(const char* server, int start_port = 0) {
  auto data = std::make_unique<LinkAnalysisDataStruct>();
  memset(data.get(), 0, sizeof *data);
  strcpy(data->webServerName, server);
  LinkUrl_SiteKey(server, data->siteKey);
  data->startPort = start_port;
  return data;
}

TEST(LinkUrl, SplittingTakesCredentialsPortsAndTheSide) {
  auto data = SiteData("www.example.com", 81);
  struct Case {
    const char* url;
    const char* host;
    const char* rest;
    int port;
    const char* user;
    const char* password;
    bool outside;
    int kind;
  } cases[] = {
      {"http://joe:secret@www.example.com:8080/a/b.html", "www.example.com", "/a/b.html", 8080, "joe", "secret", false, 1},
      {"http://www.example.com:12345/x", "www.example.com:12345", "/x", 81, "", "", false, 1},  // five digits stay
      {"http://shop.example.org/x", "shop.example.org", "/x", 81, "", "", false, 1},  // same second label
      {"http://example.net", "example.net", "/", 81, "", "", false, 1},               // starts with the key
      {"HTTP://other.com/example", "other.com", "/example", 0, "", "", true, 1},
      {"http://other.com:8000/", "other.com", "/", 8000, "", "", true, 1},
      {"https://www.example.com/s", "www.example.com", "/s", 81, "", "", false, 8},
      {"//www.example.com/p", "www.example.com", "/p", 81, "", "", false, 1},
      {"a/b.html", "base.host", "/a/b.html", 81, "", "", false, 1},
      {"mailto:x@y.com", "base.host", "mailto:x@y.com", 0, "", "", true, 3},
      {"ftp://u:p@ftp.x.com/pub/", "base.host", "ftp.x.com/pub/", 0, "u", "p", true, 2},
      {"news:comp.lang", "base.host", "news:comp.lang", 0, "", "", true, 6},
  };
  for (const Case& c : cases) {
    char host[256] = "?", url[kUrlLen], user[LINK_USER_LEN] = "old", password[LINK_USER_LEN] = "old";
    strcpy(url, c.url);
    uint32_t flags = 0;
    int kind = 0, port = -1;
    EXPECT_EQ(LinkUrl_Split(data.get(), "base.host", host, url, &flags, &kind, &port, user, password), 1);
    EXPECT_STREQ(host, c.host) << c.url;
    EXPECT_STREQ(url, c.rest) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
    EXPECT_STREQ(user, c.user) << c.url;
    EXPECT_STREQ(password, c.password) << c.url;
    EXPECT_EQ((flags & LINK_PAGE_OUTSIDE) != 0, c.outside) << c.url;
    EXPECT_EQ(kind, c.kind) << c.url;
  }
}

TEST(LinkUrl, CredentialsLongerThanTheirFieldsAreCut) {
  auto data = SiteData("www.example.com");
  std::string long_user(300, 'u'), long_password(300, 'p');
  char url[kUrlLen];
  snprintf(url, sizeof url, "http://%s:%s@www.example.com/x", long_user.c_str(), long_password.c_str());
  char host[256], user[LINK_USER_LEN + 8], password[LINK_USER_LEN + 8];
  memset(user, 'Z', sizeof user);
  memset(password, 'Z', sizeof password);
  uint32_t flags = 0;
  int kind = 0, port = 0;
  LinkUrl_Split(data.get(), "", host, url, &flags, &kind, &port, user, password);
  EXPECT_EQ(std::string(user), std::string(40, 'u'));
  EXPECT_EQ(std::string(password), std::string(40, 'p'));
  EXPECT_EQ(user[LINK_USER_LEN], 'Z');  // nothing written past the field
  EXPECT_EQ(password[LINK_USER_LEN], 'Z');
  EXPECT_STREQ(url, "/x");
}

TEST(LinkUrl, PortsSchemesAndSiteKeys) {
  struct PortCase {
    const char* in;
    const char* out;
    int port;
  } ports[] = {{"host:8080/x", "host/x", 8080}, {"host:12345/x", "host:12345/x", 0}, {"h:80", "h", 80},
               {"host/x:81", "host/x:81", 0}, {"host", "host", 0}};
  for (const PortCase& c : ports) {
    char text[kUrlLen];
    strcpy(text, c.in);
    int port = 0;
    LinkUrl_TakePort(text, &port);
    EXPECT_STREQ(text, c.out) << c.in;
    EXPECT_EQ(port, c.port) << c.in;
  }
  struct KeyCase {
    const char* server;
    const char* key;
  } keys[] = {{"www.example.com", "example"}, {"example.com", "example"}, {"localhost", "localhost"},
              {"a.b.c.d", "b"}};
  for (const KeyCase& c : keys) {
    char key[64];
    LinkUrl_SiteKey(c.server, key);
    EXPECT_STREQ(key, c.key) << c.server;
  }
  EXPECT_EQ(LinkUrl_HasScheme("SNEWS://x"), 1);
  EXPECT_EQ(LinkUrl_HasScheme("//x"), 0);
  EXPECT_EQ(LinkUrl_SchemeClass("ftp://x"), 1);
  EXPECT_EQ(LinkUrl_SchemeClass("mailto:x"), 3);
  EXPECT_EQ(LinkUrl_SchemeClass("file://x"), 0);
  EXPECT_EQ(LinkUrl_SchemeClass("x.html"), 2);
  int kind = 8;
  uint32_t flags = 0;
  LinkUrl_Classify("http://x", &kind, &flags);
  EXPECT_EQ(kind, 8);  // https stays https
}

TEST(LinkUrl, HashIgnoresCaseAndQueryAndCountsModulo256) {
  // "ab" + "/c": 98*1 + 99*1, lengths 4, four distinct bytes once each.
  EXPECT_EQ(LinkUrl_Hash("Ab", "/C?x=1"), 98u + 99u + 4u + 4u);
  EXPECT_EQ(LinkUrl_Hash("WWW.Example.COM", "/A.html"), LinkUrl_Hash("www.example.com", "/a.html"));
  // 256 equal bytes count 0 modulo 256.
  EXPECT_EQ(LinkUrl_Hash("", std::string(256, 'a').c_str()), 97u * 32640u + 256u);
  // Only 63 characters of the host count.
  std::string host(63, 'h');
  EXPECT_EQ(LinkUrl_Hash((host + "tail").c_str(), "/"), LinkUrl_Hash(host.c_str(), "/"));
}

TEST(LinkUrl, EntitiesDecodeAndBytesArePercentEncoded) {
  struct Case {
    const char* text;
    int out_size;
    int result;
    const char* out;
  } cases[] = {
      {"a&AMP;b", 64, 1, "a&b"},       {"a b", 64, 1, "a%20b"},     {"\xE9", 64, 1, "%E9"},
      {"&agrave;", 64, 1, "%C0"},      {"&nbsp;&yuml;", 64, 1, "%A0%FF"}, {"&unknown;", 64, 1, "&unknown;"},
      {"&lt;&quot;", 64, 1, "<\""},   {"a b", 6, 1, "a%20b"},      {"a b", 5, 0, ""},
      {"abcd", 4, 0, ""},
  };
  for (const Case& c : cases) {
    char out[64];
    EXPECT_EQ(LinkUrl_Encode(c.text, static_cast<int>(strlen(c.text)), out, c.out_size), c.result) << c.text;
    if (c.result) {
      EXPECT_STREQ(out, c.out) << c.text;
    }
  }
  // Only `length` bytes are read: an entity cut by the length stays text.
  char out[64];
  EXPECT_EQ(LinkUrl_Encode("abc&amp;", 6, out, sizeof out), 1);
  EXPECT_STREQ(out, "abc&am");
}

TEST(LinkUrl, AttributeReaderCodes) {
  struct Case {
    const char* text;
    bool seek;
    int status;
    int value_at;  // offset of the value start
  } cases[] = {
      {"href=\"x.html\">", true, 0, 6}, {"href = 'x'>", true, 0, 8},  {"href=x.html>", true, 50011, 5},
      {"href x>", true, 50010, 6},      {"href", true, 50010, 4},      {"href=", true, 50010, 5},
      {"href=   ", true, 50014, 8},     {"href=\"   ", true, 50014, 6}, {"", true, 50014, 0},
      {"\"v\"", false, 0, 1},
  };
  for (const Case& c : cases) {
    int remaining = static_cast<int>(strlen(c.text)), status = 0;
    const char* at = LinkUrl_FindAttributeValue(nullptr, c.text, &remaining, c.seek, &status);
    EXPECT_EQ(status, c.status) << c.text;
    EXPECT_EQ(at - c.text, c.value_at) << c.text;
  }
}

TEST(LinkUrl, AttributeCopyCodes) {
  struct Case {
    const char* text;
    int status_in;
    int out_size;
    int status;
    const char* out;
    int end_at;  // -1: the start is returned
  } cases[] = {
      {"abc\"", 0, 64, 0, "abc", 3},        {"a\r\nbc'", 0, 64, 0, "abc", 5},
      {"ab c\"", 0, 64, 50012, "ab", -1},   {"ab<c\"", 0, 64, 50013, "ab", -1},
      {"ab\x01\"", 0, 64, 50013, "ab", -1}, {"ab\xE9\"", 0, 64, 50013, "ab", -1},
      {"abc", 0, 64, 50014, "", -1},        {"abcd\"", 0, 3, 50015, "ab", -1},
      {"ab>", 0, 64, 50012, "ab", -1},      {"x.html>", 50011, 64, 0, "x.html", 6},
      {"ab c>", 50011, 64, 0, "ab", 3},     {"ab\"", 50011, 64, 50011, "ab", -1},
      {"abc", 50011, 64, 50011, "", -1},
  };
  for (const Case& c : cases) {
    int remaining = static_cast<int>(strlen(c.text)), status = c.status_in;
    char out[64];
    const char* at = LinkUrl_CopyAttributeValue(nullptr, c.text, &remaining, out, c.out_size, &status, '"', '\'');
    EXPECT_EQ(status, c.status) << c.text;
    EXPECT_STREQ(out, c.out) << c.text;
    EXPECT_EQ(at - c.text, c.end_at < 0 ? 0 : c.end_at) << c.text;
    if (c.end_at >= 0) {
      EXPECT_EQ(remaining, static_cast<int>(strlen(c.text)) - c.end_at) << c.text;
    }
  }
  // A 2,000-character value is cut at the buffer, never past it.
  std::string big = std::string(2000, 'v') + "\"";
  char out[1025];
  out[1024] = 'Z';
  int remaining = static_cast<int>(big.size()), status = 0;
  LinkUrl_CopyAttributeValue(nullptr, big.c_str(), &remaining, out, 1024, &status, '"', '\'');
  EXPECT_EQ(status, 50015);
  EXPECT_EQ(strlen(out), 1023u);
  EXPECT_EQ(out[1024], 'Z');
}

TEST(LinkUrl, ResolvingJoiningAndSplittingForDisplay) {
  struct ResolveCase {
    const char* relative;
    const char* base;
    int kind;
    const char* out;
  } resolves[] = {
      {"b.html", "www.example.com/a/index.html", 1, "http://www.example.com/a/b.html"},
      {"../c.html", "http://h/a/b/x.html", 1, "http://h/a/c.html"},
      {"/d", "h/a/x", 8, "https://h/d"},
      {"http://o.com/x/../y", "h/", 1, "http://o.com/y"},
  };
  for (const ResolveCase& c : resolves) {
    char relative[kUrlLen], out[kUrlLen];
    strcpy(relative, c.relative);
    ASSERT_NE(LinkUrl_Resolve(relative, c.base, c.kind, out), nullptr) << c.relative;
    EXPECT_STREQ(out, c.out) << c.relative;
  }

  auto data = SiteData("www.example.com");
  struct JoinCase {
    const char* host;
    const char* path;
    int mode;
    const char* out;
  } joins[] = {
      {"www.example.com", "/a", 0, "http://www.example.com/a"},
      {"www.example.com/", "/a", 0, "http://www.example.com/a"},
      {"www.example.com", "a", 0, "http://www.example.com/a"},
      {"https://h", "/a", 0, "https://h/a"},
      {"www.example.com", "mailto:x@y.z", 0, "mailto:x@y.z"},
      {"www.example.com", "/a", 1, "/a"},
      {"file://C:/site", "/a", 0, "file://C:/site/a"},
  };
  for (const JoinCase& c : joins) {
    char out[kUrlLen];
    LinkUrl_Join(data.get(), nullptr, c.host, c.path, out, c.mode, false);
    EXPECT_STREQ(out, c.out) << c.host << " " << c.path;
  }

  struct SplitCase {
    const char* url;
    const char* changed;
    const char* host;
    const char* path;
  } splits[] = {
      {"http://h.com", "http://h.com/", "http://h.com", "/"},
      {"https://h/a/b", "https://h/a/b", "http://h", "/a/b"},
      {"ftp://f.com/x", "ftp://f.com/x", "ftp://f.com", "/x"},
  };
  for (const SplitCase& c : splits) {
    char url[kUrlLen], host[kUrlLen], path[kUrlLen];
    strcpy(url, c.url);
    LinkUrl_SplitHostPath(url, host, path, true);
    EXPECT_STREQ(url, c.changed) << c.url;
    EXPECT_STREQ(host, c.host) << c.url;
    EXPECT_STREQ(path, c.path) << c.url;
  }

  int had_query = 0;
  EXPECT_EQ(LinkUrl_IsSame(data.get(), "H", "/a?x", "h", "/A", &had_query), 1);
  EXPECT_EQ(had_query, 1);
  data->flags |= LINK_CASE_SENSITIVE;
  EXPECT_EQ(LinkUrl_IsSame(data.get(), "h", "/a", "h", "/A", &had_query), 0);
  EXPECT_EQ(LinkUrl_IsBelow(data.get(), "h", "/docs/index.html", "h", "/docs/sub/x.html"), 1);
  EXPECT_EQ(LinkUrl_IsBelow(data.get(), "h", "/docs/index.html", "h", "/other/x.html"), 0);
}

TEST(LinkUrl, MailAddressesAndDottedNumbers) {
  struct Case {
    const char* address;
    int valid;
  } cases[] = {{"a@b.com", 1}, {"a@b.com?subject=x", 1}, {"@b.com", 0}, {"a@.com", 0},
               {"a@b.", 0},     {"ab.com", 0},            {"a.b@com", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(LinkUrl_IsValidMailto(c.address), c.valid) << c.address;
  EXPECT_EQ(LinkUrl_IsDottedNumber("127.0.0.1"), 1);
  EXPECT_EQ(LinkUrl_IsDottedNumber("127.0.0.x"), 0);
}

TEST(LinkTables, ContentClassesByExtension) {
  vxtest::TempFolder tmp;
  std::string ini = tmp.write("DOZAZADO.INI",
                              "[FileExtensions]\r\nHTML=html htm\tshtml\r\nGraphicsImages=gif jpg jpeg png\r\n"
                              "Documents=doc pdf\r\nText=txt\r\n");
  auto data = SiteData("h");
  struct Case {
    const char* url;
    int with_lists;
    int without;
  } cases[] = {
      {"/a/b.htm", 1, 1},   {"/a/b.HTML", 1, 1},        {"/x.gif", 2, 1},   {"/x.jp", 2, 1},
      {"/x.doc", 8, 1},     {"/readme.txt", 3, 1},      {"/x.html?q=1", 1, 1}, {"/sitemap.xyz", 13, 13},
      {"/x.zip", 1, 1},     {"/a.map/b", 1, 1},         {"/MAP.zzz", 1, 1}, {"/x", 1, 1},
      {"/x.gif?v=1", 1, 1}, {"/imagemap.gif", 2, 13},
  };
  HMODULE lib = LoadLibraryA(vxtest::product_file("vxm_link.dll").c_str());
  ASSERT_NE(lib, nullptr);
  auto get_type = reinterpret_cast<decltype(&GetHTTPContentType)>(
      reinterpret_cast<void*>(GetProcAddress(lib, "GetHTTPContentType")));
  ASSERT_NE(get_type, nullptr);
  InitFileTypes(data->fileTypes);
  for (const Case& c : cases) EXPECT_EQ(get_type(data.get(), c.url), c.without) << c.url;
  LoadFileTypes(data->fileTypes, ini.c_str());
  EXPECT_EQ(data->fileTypes[0].count, 3);
  for (const Case& c : cases) EXPECT_EQ(get_type(data.get(), c.url), c.with_lists) << c.url;
  FreeLibrary(lib);
}

}  // namespace

#include "link_profile.h"

namespace {

TEST(LinkSettings, WhichLinksAreVerifiedAndFetched) {
  auto data = SiteData("h");
  data->flags = LINK_OUTSIDE_LINKS;
  data->serverLinks = 0x2 | 0x8;
  struct ServerCase {
    int kind;
    int wanted;
  } servers[] = {{LINK_SCHEME_HTTP, 0}, {LINK_SCHEME_HTTPS, 0}, {LINK_SCHEME_FTP, 1},   {LINK_SCHEME_MAILTO, 0},
                 {LINK_SCHEME_NEWS, 1}, {LINK_SCHEME_GOPHER, 0}, {LINK_SCHEME_FILE, 0}, {LINK_SCHEME_TELNET, 0}};
  for (const ServerCase& c : servers) EXPECT_EQ(LinkSettings_IsServerLinkWanted(data.get(), c.kind), c.wanted) << c.kind;
  data->serverLinks = 31;
  EXPECT_EQ(LinkSettings_IsServerLinkWanted(data.get(), LINK_SCHEME_TELNET), 0);
  data->flags = 0;
  EXPECT_EQ(LinkSettings_IsServerLinkWanted(data.get(), LINK_SCHEME_HTTP), 0);

  struct TypeCase {
    uint32_t mask;
    int content_class;
    int wanted;
  } types[] = {{0, 1, 1},        {0x8000, 13, 0}, {0x8000, 2, 1}, {0x8000, 5, 1}, {0x2, 2, 1},  {0x2, 3, 0},
               {0x4, 3, 1},      {0x8, 7, 1},     {0x10, 11, 1},  {0x20, 8, 1},   {0x40, 5, 1}, {0x40, 8, 0},
               {0x40, 13, 0},    {0, 2, 0}};
  for (const TypeCase& c : types) {
    data->fileTypeLinks = c.mask;
    EXPECT_EQ(LinkSettings_IsFileTypeWanted(data.get(), c.content_class), c.wanted) << c.mask << " " << c.content_class;
  }
}

TEST(LinkUrl, ReplacingCharactersStaysInsideTheBuffer) {
  char out[kUrlLen + 8];
  memset(out, 'Z', sizeof out);
  LinkUrl_ReplaceChar("/a/b", '/', '\\', 4, out, true);
  EXPECT_STREQ(out, "\\a\\b");
  std::string long_text(5000, '/');
  memset(out, 'Z', sizeof out);
  LinkUrl_ReplaceChar(long_text.c_str(), '/', 'x', 5000, out, true);
  EXPECT_EQ(strlen(out), 1023u);
  EXPECT_EQ(out[1024], 'Z');
}

}  // namespace
