// Hit record life cycle, finishing rules and the parsers' shared text helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <malloc.h>
#include <string>

#include "common_parsing_functions.h"
#include "engine_settings.h"
#include "quillan_time.h"
#include "record_blocks.h"

namespace {

// A record set up from a line, freed with the record's own operations.
struct Rec {
  // The record starts as zeroed memory from calloc, and it is handed back through RirRecord_Free,
  // not delete, because a record and its line buffer are given up together.
  RirRecord* r = static_cast<RirRecord*>(calloc(1, sizeof(RirRecord)));
  // EXPECT and not ASSERT, since gtest's ASSERT macros return from the function and cannot be used
  // in a constructor. The length is passed explicitly, and the default empty line still gives a
  // record with a buffer of pure slack.
  explicit Rec(const std::string& line = "") { EXPECT_EQ(1, RirRecord_InitFromLine(r, line.data(), (DWORD)line.size())); }
  // A Rec owns its record, so tests hand on r or a reference: a copied Rec would free the same
  // record twice.
  ~Rec() { RirRecord_Free(r); }
  RirRecord* operator->() { return r; }
};

// Engine_Settings() returns one shared object, so a test that changes it would affect the tests
// after it. This guard copies the settings when it is made and writes them back at the end of the
// scope, also when an ASSERT leaves the test early.
struct CookieSettings {
  EngineSettings saved = Engine_Settings();
  ~CookieSettings() { Engine_Settings() = saved; }
};

TEST(RirRecord, InitFromLineCopiesTheLineWithZeroSlack) {
  Rec rec("abc");
  // The buffer is the line plus its slack, here 3 + 128 = 131 bytes. The literal 128 pins the
  // value of RIR_LINE_SLACK; the loop below uses the constant, so changing the constant shows up
  // here.
  EXPECT_EQ(3u + 128u, rec->dwBufferSize);
  EXPECT_EQ(0, memcmp(rec->lpBuffer, "abc", 3));
  for (int i = 3; i < 3 + RIR_LINE_SLACK; ++i) ASSERT_EQ(0, rec->lpBuffer[i]);
  EXPECT_EQ(RIR_METHOD_OTHER, rec->wMethod);
  EXPECT_EQ(1, rec->wLogFormat);
  EXPECT_EQ(0u, rec->dwFromReader);
  // Pointers are compared, not texts: fields without a value point at the one shared empty text,
  // so code can read them without a null test. lpszSpare2 is the exception and starts as null.
  for (char* text : {rec->lpszProtocol, rec->lpszURL, rec->lpszServer, rec->lpszUserName, rec->lpszReferrer,
                     rec->lpszUserAgent, rec->lpszCookie, rec->lpszStatus, rec->lpszBytesReceived, rec->lpszBytesSent,
                     rec->lpszMethod, rec->lpszClientHost, rec->lpszDateTime, rec->lpszComputerName, rec->lpszSpare1})
    EXPECT_EQ(g_RirEmptyText, text);
  EXPECT_EQ(nullptr, rec->lpszSpare2);
}

// Freed records and buffers are reused, but a line never gets a buffer
// smaller than it needs, whoever allocated the buffer that came back.
TEST(RirRecord, RecycledBuffersAreOnlyReusedWhenLargeEnough) {
  // Drops blocks kept back by earlier tests, so that the buffers offered for reuse below are the
  // ones this test puts in.
  RecordBlocks_Release();
  std::string longLine(2000, 'x');
  // The line needs 2000 + 128 = 2128 bytes, so a buffer of any of these sizes would be overrun if
  // it were reused as it is.
  for (size_t small : {1u, 100u, 600u}) {
    RirRecord* record = RecordBlock_New();
    ASSERT_NE(record, nullptr);
    record->lpBuffer = static_cast<char*>(malloc(small));  // a buffer from elsewhere
    // The recorded size is one less than the allocation, which makes it 0 for the one-byte buffer.
    record->dwBufferSize = static_cast<DWORD>(small - 1);
    RirRecord_Free(record);
    // This record lives on the stack, so it must not go to RirRecord_Free; its buffer is released
    // by hand at the end of the round.
    RirRecord next{};
    ASSERT_EQ(RirRecord_InitFromLine(&next, longLine.c_str(), static_cast<DWORD>(longLine.size())), 1);
    // _msize asks the C heap how large the block really is, so the check does not depend on what
    // dwBufferSize claims.
    EXPECT_GE(_msize(next.lpBuffer), longLine.size() + RIR_LINE_SLACK) << small;
    EXPECT_EQ(memcmp(next.lpBuffer, longLine.c_str(), longLine.size()), 0);
    EXPECT_EQ(next.lpBuffer[longLine.size() + RIR_LINE_SLACK - 1], '\0');
    free(next.lpBuffer);  // still a C-heap block
  }
  // A recycled record comes back zeroed.
  RirRecord* used = RecordBlock_New();
  // The fill makes each field non-zero, so a recycled block that was not cleared cannot pass for a
  // new one. lpBuffer has to be set to null afterwards, or RirRecord_Free would treat the fill
  // bytes as a buffer's address.
  memset(used, 0xAB, sizeof *used);
  used->lpBuffer = nullptr;
  RirRecord_Free(used);
  RirRecord* again = RecordBlock_New();
  RirRecord zero{};
  // The whole struct is compared as bytes, so a field added later is covered without a change
  // here.
  EXPECT_EQ(memcmp(again, &zero, sizeof zero), 0);
  RirRecord_Free(again);
  RecordBlocks_Release();
}

// The reader takes record blocks without zeroing them: one that held
// anything reads, once set up from a line, as a zeroed one does.
TEST(RirRecord, TakenBlockSetUpFromALineReadsAsAZeroedOne) {
  RecordBlocks_Release();
  RirRecord* used = RecordBlock_New();
  ASSERT_NE(used, nullptr);
  memset(used, 0xAB, sizeof *used);
  used->lpBuffer = nullptr;
  RirRecord_Free(used);
  // Unlike RecordBlock_New, this leaves the old contents in place. The one field checked before
  // the record is set up is lpBuffer; the others are not to be relied on until
  // RirRecord_InitFromLine has run.
  RirRecord* taken = RecordBlock_Take();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->lpBuffer, nullptr);  // freeing it at once is safe
  const std::string line = "host - - [01/Jan/2024:00:00:00 +0000] \"GET / HTTP/1.0\" 200 5\n";
  ASSERT_EQ(1, RirRecord_InitFromLine(taken, line.data(), static_cast<DWORD>(line.size())));
  // The reference record starts from calloc, so any difference found below must come from the
  // leftovers in the taken block.
  Rec fresh(line);
  const RirRecord& a = *taken;
  const RirRecord& b = *fresh.r;
  // The fields are compared one by one, not with memcmp over the struct: lpBuffer rightly differs
  // between the two records, and bytes in padding or behind a string's terminator may still hold
  // the old fill.
  EXPECT_EQ(a.dwRecordSize, b.dwRecordSize);
  EXPECT_EQ(a.wRecordKind, b.wRecordKind);
  EXPECT_EQ(a.tTimeCopy, b.tTimeCopy);
  EXPECT_EQ(a.dwReserved, b.dwReserved);
  EXPECT_EQ(a.tHitTime, b.tHitTime);
  EXPECT_EQ(a.wMethod, b.wMethod);
  EXPECT_EQ(a.dwBytes, b.dwBytes);
  EXPECT_EQ(a.bSuccess, b.bSuccess);
  EXPECT_EQ(a.dwStatus, b.dwStatus);
  // The members in one braced list must have the same type, so name arrays of equal length share
  // this loop, and their texts are compared up to the terminator.
  for (auto text : {&RirRecord::szHostName, &RirRecord::szServerName, &RirRecord::szSpare})
    EXPECT_STREQ(a.*text, b.*text);
  EXPECT_STREQ(a.szDomain, b.szDomain);
  EXPECT_STREQ(a.szDomainType, b.szDomainType);
  EXPECT_STREQ(a.szCountry, b.szCountry);
  EXPECT_EQ(a.wLogFormat, b.wLogFormat);
  EXPECT_EQ(a.wServerIndex, b.wServerIndex);
  // These are pointer comparisons. Two records with separate buffers can match here only because
  // setting up a record does not parse the line: the text fields hold the shared empty text or
  // null, not positions in the buffer.
  for (auto field : {&RirRecord::lpszProtocol, &RirRecord::lpszURL, &RirRecord::lpszServer, &RirRecord::lpszUserName,
                     &RirRecord::lpszReferrer, &RirRecord::lpszUserAgent, &RirRecord::lpszCookie,
                     &RirRecord::lpszStatus, &RirRecord::lpszBytesReceived, &RirRecord::lpszBytesSent,
                     &RirRecord::lpszMethod, &RirRecord::lpszClientHost, &RirRecord::lpszDateTime,
                     &RirRecord::lpszComputerName, &RirRecord::lpszSpare1, &RirRecord::lpszSpare2})
    EXPECT_EQ(a.*field, b.*field);
  EXPECT_EQ(a.dwFromReader, b.dwFromReader);
  EXPECT_EQ(a.dwBufferSize, b.dwBufferSize);
  // dwBufferSize covers the slack too, so leftover bytes behind the line in a reused buffer would
  // be noticed.
  EXPECT_EQ(0, memcmp(a.lpBuffer, b.lpBuffer, a.dwBufferSize));
  EXPECT_EQ(a.dwRealtimeFlag, b.dwRealtimeFlag);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.dwSpare[i], b.dwSpare[i]) << i;
  RirRecord_Free(taken);
  RecordBlocks_Release();
}

// A text field can point into the line buffer, into one of the record's own arrays, at the shared
// empty text, or be null. A copy has to move the first two kinds to the same offset in its own
// storage and keep the last two as they are; otherwise its fields would dangle once the source is
// freed.
TEST(RirRecord, CopyMovesPointersIntoTheCopysOwnStorage) {
  Rec src("host GET /a.html");
  // "host GET " is 4 + 1 + 3 + 1 = 9 characters, so the URL starts at offset 9.
  src->lpszURL = src->lpBuffer + 9;
  strcpy(src->szHostName, "client.example.com");
  src->lpszClientHost = src->szHostName;
  strcpy(src->szServerName, "www");
  // Pointing one character into the array checks that the offset is kept, not just that the field
  // is set to the array's start.
  src->lpszServer = src->szServerName + 1;
  src->lpszCookie = nullptr;

  RirRecord* clone = RirRecord_Clone(src.r, 0, 0);
  ASSERT_NE(nullptr, clone);
  EXPECT_NE(src->lpBuffer, clone->lpBuffer);
  EXPECT_EQ(clone->lpBuffer + 9, clone->lpszURL);
  EXPECT_STREQ("/a.html", clone->lpszURL);
  EXPECT_EQ(clone->szHostName, clone->lpszClientHost);
  EXPECT_EQ(clone->szServerName + 1, clone->lpszServer);
  EXPECT_EQ(nullptr, clone->lpszCookie);
  EXPECT_EQ(g_RirEmptyText, clone->lpszReferrer);

  // Freeing the source buffer leaves the clone intact.
  RirRecord other = {};
  // The second copy is made from the clone, so its pointers have to be moved once more, now into a
  // record on the stack.
  ASSERT_EQ(1, RirRecord_Copy(clone, &other, 1, 1));
  EXPECT_STREQ("/a.html", other.lpszURL);
  EXPECT_EQ(other.szHostName, other.lpszClientHost);
  free(other.lpBuffer);

  // A null source is refused, with 0 from RirRecord_Copy and a null pointer from RirRecord_Clone.
  EXPECT_EQ(0, RirRecord_Copy(nullptr, &other, 0, 0));
  EXPECT_EQ(nullptr, RirRecord_Clone(nullptr, 0, 0));
}

TEST(RirRecord, SetBufferGrowsAndKeepsTheBytes) {
  Rec rec("0123456789");
  // The buffer holds 10 + 128 = 138 bytes, so this asks for 158.
  DWORD size = rec->dwBufferSize + 20;
  char* old = rec->lpBuffer;
  // The buffer may move when it grows, so from here on the test reads through the returned pointer
  // and not through old.
  char* grown = RirRecord_SetBuffer(rec.r, old, size, 1);
  ASSERT_NE(nullptr, grown);
  EXPECT_EQ(size, rec->dwBufferSize);
  EXPECT_EQ(0, memcmp(grown, "0123456789", 10));
  EXPECT_EQ(0, grown[size - 1]);
}

TEST(RirRecord, ParseHttpMethod) {
  // Letter case does not matter, but the whole name must match: "PO" is not taken for POST. An
  // empty text and an unknown name both give RIR_METHOD_OTHER, and just the return value tells
  // them apart, 1 for empty and 0 for unknown.
  struct Case { const char* text; int ok; WORD method; } cases[] = {
      {"GET", 1, RIR_METHOD_GET},   {"get", 1, RIR_METHOD_GET},     {"PUT", 1, RIR_METHOD_PUT},
      {"POST", 1, RIR_METHOD_POST}, {"HEAD", 1, RIR_METHOD_HEAD},   {"", 1, RIR_METHOD_OTHER},
      {"OPTIONS", 0, RIR_METHOD_OTHER}, {"PO", 0, RIR_METHOD_OTHER},
  };
  // One record serves all the cases, so the empty text, which comes after HEAD, also shows that
  // the call writes wMethod and does not leave the previous method standing.
  Rec rec;
  for (const Case& c : cases) {
    EXPECT_EQ(c.ok, ParseHttpMethod(rec.r, c.text)) << c.text;
    EXPECT_EQ(c.method, rec->wMethod) << c.text;
  }
}

TEST(RirRecord, CookieValidation) {
  CookieSettings restore;
  // An expected null means the field itself becomes null, while "" means it becomes an empty text.
  // When the cookie holds name=value pairs, the value shaped like an address, a dash and a number
  // is picked out, and null is the result if there is none; "10.0.0-1.2" fails with three address
  // parts. Without a '=' the whole text is judged, and a bad one becomes empty.
  struct Case { const char* cookie; const char* expected; } cases[] = {
      {"id=10.0.0.1-1.25", "10.0.0.1-1.25"},
      {"a=b; id=10.0.0.1-1.2", "10.0.0.1-1.2"},
      {"a=b", nullptr},
      {"a=b; c=d", nullptr},
      {"10.0.0.1-1.2", "10.0.0.1-1.2"},
      {"xyz", ""},
      {"-", ""},
      {"id=10.0.0-1.2", nullptr},
  };
  Engine_Settings().cookieEnable = 1;
  Engine_Settings().cookieValidate = 1;
  for (const Case& c : cases) {
    Rec rec(c.cookie);
    rec->lpszCookie = rec->lpBuffer;
    RirRecord_Finish(rec.r);
    // A null result is settled here, before the text comparison and the second finishing pass,
    // which need a cookie to look at.
    if (!c.expected) {
      EXPECT_EQ(nullptr, rec->lpszCookie) << c.cookie;
      continue;
    }
    ASSERT_NE(nullptr, rec->lpszCookie) << c.cookie;
    EXPECT_STREQ(c.expected, rec->lpszCookie) << c.cookie;
    // Finishing again changes nothing.
    char* first = rec->lpszCookie;
    RirRecord_Finish(rec.r);
    EXPECT_EQ(first, rec->lpszCookie) << c.cookie;
  }

  // With cookies switched off even a well-formed cookie is dropped, and it becomes the empty text,
  // not null.
  Engine_Settings().cookieEnable = 0;
  Rec off("id=10.0.0.1-1.25");
  off->lpszCookie = off->lpBuffer;
  RirRecord_Finish(off.r);
  EXPECT_STREQ("", off->lpszCookie);

  Engine_Settings().cookieEnable = 1;
  // Without validation the cookie stays as it was logged; the same "a=b" becomes null in the table
  // above.
  Engine_Settings().cookieValidate = 0;
  Rec raw("a=b");
  raw->lpszCookie = raw->lpBuffer;
  RirRecord_Finish(raw.r);
  EXPECT_STREQ("a=b", raw->lpszCookie);
}

// The queue's second finishing pass: a finished record comes out of
// RirRecord_Refinish as out of RirRecord_Finish, cookies that validate
// differently the second time included.
TEST(RirRecord, RefinishEqualsASecondFinish) {
  CookieSettings restore;
  // The two cookies ending in "=x" have a second '=' behind the id, so what the first pass leaves
  // may itself look like a name and a value to the second.
  const char* cookies[] = {"id=10.0.0.1-1.25", "a=10.0.0.1-1.2=x", "a=b; id=10.0.0.1-1.2=x",
                           "10.0.0.1-1.2",     "a=b",              "-"};
  struct Setting { int enable, validate; } settings[] = {{1, 1}, {1, 0}, {0, 1}};
  for (const Setting& setting : settings) {
    Engine_Settings().cookieEnable = setting.enable;
    Engine_Settings().cookieValidate = setting.validate;
    for (const char* cookie : cookies) {
      // Both records are set up alike and finished once. After that they differ only in how the
      // second pass is done, so a mismatch points at RirRecord_Refinish.
      Rec twice(cookie), refinished(cookie);
      for (RirRecord* r : {twice.r, refinished.r}) {
        r->lpszCookie = r->lpBuffer;
        // These fields point at string literals, so finishing may repoint them but must not write
        // through them.
        r->lpszStatus = const_cast<char*>("304");
        r->lpszBytesSent = const_cast<char*>("-");
        r->lpszReferrer = const_cast<char*>("-");
        r->tHitTime = 777;
        RirRecord_Finish(r);
      }
      RirRecord_Finish(twice.r);
      RirRecord_Refinish(refinished.r);
      // The two records have separate buffers, so their cookie pointers cannot be compared
      // directly. This turns a pointer into an offset in its own buffer, with -1 for null and -2
      // for the shared empty text, values that no real offset takes.
      auto where = [](const RirRecord* r) -> long {
        if (!r->lpszCookie) return -1;
        return r->lpszCookie == g_RirEmptyText ? -2 : static_cast<long>(r->lpszCookie - r->lpBuffer);
      };
      SCOPED_TRACE(cookie);
      EXPECT_EQ(where(twice.r), where(refinished.r));
      // The length includes the terminator, so a cookie cut short in place by one pass and not by
      // the other is noticed.
      EXPECT_EQ(0, memcmp(twice->lpBuffer, refinished->lpBuffer, strlen(cookie) + 1));
      EXPECT_EQ(twice->dwStatus, refinished->dwStatus);
      EXPECT_EQ(twice->bSuccess, refinished->bSuccess);
      EXPECT_EQ(twice->dwBytes, refinished->dwBytes);
      EXPECT_STREQ(twice->lpszReferrer, refinished->lpszReferrer);
      EXPECT_EQ(twice->dwRecordSize, refinished->dwRecordSize);
      EXPECT_EQ(twice->tTimeCopy, refinished->tTimeCopy);
    }
  }
}

TEST(RirRecord, FinishWorksOutStatusSuccessAndBytes) {
  // Status 0 counts as a success when the protocol starts with FTP, in either case, but not for
  // HTTP. Of the HTTP codes here 200, 201 and 304 succeed, while 100, 404 and 500 do not. The PUT
  // row gets its 2048 bytes from the received field, the GET rows use the sent field, and "-" or
  // "junk" counts as 0.
  struct Case {
    const char* status; const char* protocol; WORD method; const char* received; const char* sent;
    DWORD expectStatus; BYTE success; DWORD bytes;
  } cases[] = {
      {"0", "FTP", RIR_METHOD_GET, "", "10", 0, 1, 10},
      {"0", "ftp/1", RIR_METHOD_GET, "", "10", 0, 1, 10},
      {"0", "HTTP/1.0", RIR_METHOD_GET, "", "10", 0, 0, 10},
      {"100", "HTTP/1.0", RIR_METHOD_GET, "", "1", 100, 0, 1},
      {"200", "HTTP/1.0", RIR_METHOD_GET, "", "2326", 200, 1, 2326},
      {"304", "HTTP/1.0", RIR_METHOD_GET, "", "-", 304, 1, 0},
      {"404", "HTTP/1.0", RIR_METHOD_GET, "", "512", 404, 0, 512},
      {"500", "HTTP/1.0", RIR_METHOD_GET, "", "512", 500, 0, 512},
      {"201", "HTTP/1.0", RIR_METHOD_PUT, "2048", "-", 201, 1, 2048},
      {"-", "HTTP/1.0", RIR_METHOD_GET, "", "junk", 0, 0, 0},
  };
  for (const Case& c : cases) {
    Rec rec;
    rec->lpszStatus = const_cast<char*>(c.status);
    rec->lpszProtocol = const_cast<char*>(c.protocol);
    rec->lpszBytesReceived = const_cast<char*>(c.received);
    rec->lpszBytesSent = const_cast<char*>(c.sent);
    rec->lpszReferrer = const_cast<char*>("-");
    rec->wMethod = c.method;
    // tHitTime has to be set before finishing, because RirRecord_Finish copies it into tTimeCopy.
    rec->tHitTime = 12345;
    RirRecord_Finish(rec.r);
    EXPECT_EQ(c.expectStatus, rec->dwStatus) << c.status;
    EXPECT_EQ(c.success, rec->bSuccess) << c.status << " " << c.protocol;
    EXPECT_EQ(c.bytes, rec->dwBytes) << c.status;
    EXPECT_STREQ("", rec->lpszReferrer);
    EXPECT_EQ(sizeof(RirRecord), rec->dwRecordSize);
    EXPECT_EQ(12345, rec->tTimeCopy);
  }
}

TEST(RirRecord, FillDefaultsShortensLongHostNames) {
  // Up to 59 characters are shown whole. A longer name keeps its tail from a dot: the fourth host
  // is 24 + 4 * 11 + 12 = 80 characters, its tail from ".aaaaaaaaaa" is 56 and too long, so the 45
  // from ".bbbbbbbbbb" remain. A long name without a dot is cut to its first 59.
  struct Case { std::string host; std::string shown; } cases[] = {
      {"192.0.2.7", "192.0.2.7"},
      {"", "Unknown"},
      {std::string(59, 'a'), std::string(59, 'a')},
      // 80 characters of dotted labels: the last labels that fit in 55
      // (the tail from ".aaa..." is 56).
      {std::string(24, 'x') + ".aaaaaaaaaa.bbbbbbbbbb.cccccccccc.dddddddddd.example.com",
       ".bbbbbbbbbb.cccccccccc.dddddddddd.example.com"},
      {std::string(70, 'z'), std::string(59, 'z')},
  };
  // The client's length measured by the call, and handed over by a parser
  // that knows it; a stale host name field must not show through.
  for (const Case& c : cases) {
    for (const size_t length : {kClientUnmeasured, c.host.size()}) {
      Rec rec(c.host);
      rec->lpszClientHost = rec->lpBuffer;
      // The fill leaves no terminator anywhere in the field, so the comparison also fails if the
      // call copies the name without ending it.
      memset(rec->szHostName, 'q', sizeof rec->szHostName);
      RirRecord_FillDefaults(rec.r, length);
      EXPECT_EQ(c.shown, rec->szHostName) << c.host << " " << length;
      EXPECT_LE(strlen(rec->szHostName), 59u);
      // These are fixed defaults and not worked out from the host: names made of letters get
      // "Numeric IP" as well.
      EXPECT_STREQ("Numeric IP", rec->szDomain);
      EXPECT_STREQ("None", rec->szDomainType);
      EXPECT_STREQ("Unknown", rec->szCountry);
    }
  }
  // Guards the arithmetic behind the fourth case against an edit of its labels.
  EXPECT_EQ(80u, cases[3].host.size());
}

TEST(FieldHelpers, EndFieldAtAndSkipBlankRun) {
  char line[] = "host   - x";
  // Given index 5, the call leaves a text of 4 characters, so the terminator falls before the
  // index and the blank there does not stay in the field.
  EndFieldAt(line, 5);
  EXPECT_STREQ("host", line);
  // The result is the last blank of the run, one before the next field, so the caller still steps
  // on by one: in "a   b" it goes from 0 to 3, with 'b' at 4. Where no blank follows, the index
  // comes back unchanged.
  EXPECT_EQ(6, SkipBlankRun(line, 6));  // next char is '-'
  char blanks[] = "a   b";
  EXPECT_EQ(3, SkipBlankRun(blanks, 0));
  EXPECT_EQ(0, SkipBlankRun("ab", 0));

  char* field = const_cast<char*>("x");
  // As with strcmp, 0 means a match. Only a lone dash repoints the field; "--" and an empty text
  // leave it alone.
  EXPECT_EQ(0, DashToEmpty("-", &field));
  EXPECT_EQ(g_RirEmptyText, field);
  char* keep = const_cast<char*>("x");
  EXPECT_NE(0, DashToEmpty("--", &keep));
  EXPECT_NE(0, DashToEmpty("", &keep));
  EXPECT_STREQ("x", keep);
}

TEST(FieldHelpers, LimitURLLength) {
  // 1 + 100 + 1 + 198 = 300 characters with the '?' at index 101. A URL with a query within its
  // first 260 characters is cut to 256 and gets "...", 259 in all.
  std::string withQuery = "/" + std::string(100, 'a') + "?" + std::string(198, 'b');  // 300
  std::string cut = withQuery;
  LimitURLLength(cut.data());
  // The cut writes a terminator into the string's storage, but the std::string still has its old
  // size, so the result is read through c_str().
  EXPECT_EQ(withQuery.substr(0, 256) + "...", std::string(cut.c_str()));

  // Without a query the first 260 characters are kept and no dots are added.
  std::string plain = "/" + std::string(299, 'c');
  std::string cut2 = plain;
  LimitURLLength(cut2.data());
  EXPECT_EQ(plain.substr(0, 260), std::string(cut2.c_str()));

  // A '?' only beyond 260 does not count.
  std::string lateQuery = "/" + std::string(270, 'd') + "?x";
  LimitURLLength(lateQuery.data());
  EXPECT_EQ(260u, strlen(lateQuery.c_str()));
  EXPECT_EQ('d', lateQuery[259]);

  // Exactly 260 characters is the limit itself and stays unchanged.
  std::string exact = "/" + std::string(259, 'e');
  std::string same = exact;
  LimitURLLength(same.data());
  EXPECT_EQ(exact, std::string(same.c_str()));
}

TEST(FieldHelpers, UnescapeURL) {
  // Decoding is done once: "%2541" gives "%41", which is not decoded again. An escape that is cut
  // off or has a bad digit stays as written, '+' does not become a blank, and hex digits may be in
  // either case.
  struct Case { const char* in; const char* out; } cases[] = {
      {"%41%2541", "A%41"}, {"%4G", "%4G"}, {"a+b%20c", "a+b c"}, {"%", "%"}, {"x%4", "x%4"}, {"%7e%7E", "~~"},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    UnescapeURL(s.data());
    EXPECT_STREQ(c.out, s.c_str()) << c.in;
  }
}

TEST(FieldHelpers, LinesAndStarts) {
  char crlf[] = "one\r\n\r\ntwo";
  // The result is where the next line starts. The whole run of break characters is passed, a blank
  // line included: 3 + 4 = 7. The last argument 1 also ends the text at the break, while 0 leaves
  // the bytes alone.
  EXPECT_EQ(7, SplitLineAtBreak(crlf, 1));
  EXPECT_STREQ("one", crlf);
  char lf[] = "one\ntwo";
  EXPECT_EQ(4, SplitLineAtBreak(lf, 0));
  EXPECT_EQ('\n', lf[3]);
  char none[] = "single";
  // Without a break the result is the text's length.
  EXPECT_EQ(6, SplitLineAtBreak(none, 1));

  DWORD skip = 99;
  // The literal is split because a hex escape takes every hex digit that follows, so "abc" would
  // become part of \xC3. The three bytes before 'a' are to be skipped.
  const char bytes[] = "\x01\t\xC3" "abc\n";
  EXPECT_EQ(1, FindLineStart(bytes, sizeof bytes - 1, &skip));
  EXPECT_EQ(3u, skip);
  EXPECT_EQ(0, FindLineStart("abc", 3, &skip));
  // The count is written even when nothing is skipped, so a value from an earlier call does not
  // linger.
  EXPECT_EQ(0u, skip);
}

TEST(FieldHelpers, MonthsYearsAndTimes) {
  // Months count from 0, as in struct tm. The first three letters decide, in any case, so "MARCH"
  // works and the two letters of "Ja" do not.
  EXPECT_EQ(0, MonthFromName("Jan"));
  EXPECT_EQ(11, MonthFromName("dec"));
  EXPECT_EQ(2, MonthFromName("MARCH"));
  EXPECT_EQ(-1, MonthFromName("Ja"));
  EXPECT_EQ(-1, MonthFromName("Foo"));

  // Results are years since 1900, as in tm_year. Two-digit years turn at 70: "69" is 2069 and
  // gives 169, "70" is 1970 and gives 70. "0" stands for 2000, and "150" fits neither form.
  EXPECT_EQ(169, YearFromText("69"));
  EXPECT_EQ(70, YearFromText("70"));
  EXPECT_EQ(99, YearFromText("1999"));
  EXPECT_EQ(-1, YearFromText("150"));
  EXPECT_EQ(100, YearFromText("0"));
  EXPECT_EQ(-1, YearFromText("x"));

  struct tm ok = {};
  // The last second that is accepted: tm_year 135 is 2035. The cases below each spoil one field of
  // this time, so a refusal has a single cause; 92 is 1992 and 136 is 2036.
  ok.tm_mday = 31; ok.tm_mon = 11; ok.tm_year = 135; ok.tm_hour = 23; ok.tm_min = 59; ok.tm_sec = 59;
  EXPECT_EQ(1, IsValidLogTime(&ok));
  struct tm bad = ok;
  bad.tm_year = 92;
  EXPECT_EQ(0, IsValidLogTime(&bad));
  bad = ok; bad.tm_year = 136;
  EXPECT_EQ(0, IsValidLogTime(&bad));
  bad = ok; bad.tm_mday = 0;
  EXPECT_EQ(0, IsValidLogTime(&bad));
  // Second 60 is refused, which rules out leap seconds.
  bad = ok; bad.tm_sec = 60;
  EXPECT_EQ(0, IsValidLogTime(&bad));
}

TEST(FieldHelpers, IsItAnIPAddr) {
  EXPECT_EQ(1, IsItAnIPAddr("10.0.0.1"));
  EXPECT_EQ(0, IsItAnIPAddr("10.0.0"));
  EXPECT_EQ(0, IsItAnIPAddr("10.0.0.1.5"));
  EXPECT_EQ(0, IsItAnIPAddr("10.0.a.1"));
  EXPECT_EQ(0, IsItAnIPAddr(""));
  EXPECT_EQ(0, IsItAnIPAddr(nullptr));

  // Digits and three dots, whatever the length, at every place in a block
  // of 16 (short texts are read by whole aligned blocks).
  struct Case { const char* text; int ip; } cases[] = {
      {"255.255.255.255", 1}, {"1.2.3.4", 1}, {"...", 1}, {"1..2.3", 1},
      {"1234567890123.4.5.6", 1}, {"1.2.3.4.", 0}, {"1.2.3.4 ", 0}, {" 1.2.3.4", 0},
      {"1.2.3.4a", 0}, {"1.2/3.4", 0}, {"1.2.3:4", 0}, {"host1.example.com", 0},
      {"1234567890123.4.5.x", 0}, {"1", 0}, {".", 0},
  };
  // The alignment makes `at` the text's true offset in a 16-byte block. The longest text needs 15
  // + 19 + 1 = 35 bytes, well within 64.
  alignas(16) char block[64];
  for (const Case& c : cases) {
    for (size_t at = 0; at < 16; ++at) {
      // The bytes around the text are neither digits nor dots, so an address is recognised only if
      // the bytes before it and behind its terminator are ignored.
      memset(block, 'x', sizeof block);
      strcpy(block + at, c.text);
      EXPECT_EQ(c.ip, IsItAnIPAddr(block + at)) << c.text << " at " << at;
    }
  }
}

TEST(FieldHelpers, SplitURLPath) {
  // The directory loses its closing slash except at the root. A last part without a dot is not
  // taken as a file name: "/a.b/c" goes whole into the directory, and the dot in "a.b" does not
  // start an extension.
  struct Case { const char* url; const char* dir; const char* base; const char* ext; } cases[] = {
      {"/docs/index.html", "/docs", "index", "html"},
      {"/index.html", "/", "index", "html"},
      {"/docs/", "/docs", "", ""},
      {"index.html", "", "index", "html"},
      {"/a.b/c", "/a.b/c", "", ""},
  };
  for (const Case& c : cases) {
    // The "?" shows that an output was written even where the expected text is empty.
    char dir[32] = "?", base[32] = "?", ext[32] = "?";
    SplitURLPath(c.url, dir, sizeof dir, base, sizeof base, ext, sizeof ext);
    EXPECT_STREQ(c.dir, dir) << c.url;
    EXPECT_STREQ(c.base, base) << c.url;
    EXPECT_STREQ(c.ext, ext) << c.url;
  }
  // Too long for its output: made empty, the others still written.
  char dir[4] = "?", base[32] = "?", ext[32] = "?";
  // "/longdir" needs 9 bytes with its terminator and dir has 4. The output becomes empty and is
  // not cut short, so a caller does not mistake part of a path for the whole.
  SplitURLPath("/longdir/x.htm", dir, sizeof dir, base, sizeof base, ext, sizeof ext);
  EXPECT_STREQ("", dir);
  EXPECT_STREQ("x", base);
  // Null or empty url leaves everything untouched.
  SplitURLPath("", dir, sizeof dir, base, sizeof base, ext, sizeof ext);
  EXPECT_STREQ("x", base);
}

TEST(FieldHelpers, DynamicPageURLRewrite) {
  EngineSettings saved = Engine_Settings();
  Rec rec("/cgi-bin/DBML.exe?template=/shop/cart.dbm&id=7&x=1");
  rec->lpszURL = rec->lpBuffer;
  Engine_Settings().disableColdFusion = 0;
  // The template's path becomes the URL and the parameters after it become its query, so the first
  // '&' turns into '?'. The program name is recognised here in upper case.
  RewriteDynamicPageURL(rec.r);
  EXPECT_STREQ("/shop/cart.dbm?id=7&x=1", rec->lpszURL);

  Rec noDbm("/cgi-bin/dbml.exe?template=/shop/cart.html&id=7");
  noDbm->lpszURL = noDbm->lpBuffer;
  RewriteDynamicPageURL(noDbm.r);
  // The pointer itself must be unchanged: a template that is not a .dbm page is left alone.
  EXPECT_EQ(noDbm->lpBuffer, noDbm->lpszURL);

  Rec off("/cgi-bin/dbml.exe?template=/shop/cart.dbm&id=7");
  off->lpszURL = off->lpBuffer;
  // The setting is an off switch: with 1 even a .dbm template stays as logged.
  Engine_Settings().disableColdFusion = 1;
  RewriteDynamicPageURL(off.r);
  EXPECT_EQ(off->lpBuffer, off->lpszURL);
  Engine_Settings() = saved;
}

}  // namespace

namespace {

// The parsing and time helpers are exports of Quillan.dll: bind each one by
// name the way a client does, typed from the header's declaration.
TEST(Exports, ParsingAndTimeHelpersAreBoundByName) {
  HMODULE dll = LoadLibraryA(VX_PRODUCT_DIR "\\Quillan.dll");
  ASSERT_NE(nullptr, dll);
  // decltype takes just the type from the header, so the call goes through the pointer looked up
  // in the DLL and not through a linked copy. The step through void* keeps compilers from warning
  // about the change of function type.
  auto isIp = reinterpret_cast<decltype(&IsItAnIPAddr)>(reinterpret_cast<void*>(GetProcAddress(dll, "IsItAnIPAddr")));
  ASSERT_NE(nullptr, isIp);
  EXPECT_EQ(1, isIp("192.0.2.1"));
  // These are checked for presence only, which still catches an export whose name became
  // decorated.
  for (const char* name : {"SplitURLPath", "Y2K_mktime", "Y2K_mkGMT", "Y2K_mktimeEx", "GetLocalTm", "GetGmTm",
                           "FormatIntlDateTime"}) {
    EXPECT_NE(nullptr, GetProcAddress(dll, name)) << name;
  }
  FreeLibrary(dll);
}

}  // namespace
