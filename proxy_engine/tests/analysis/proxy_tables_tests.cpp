// The proxy tables block of a run: its fresh state, items added and aged
// through it (companies with a top list of three, surf sessions ending with
// their time on pages), 32-bit TopName sets, user-site links with their
// visits and time, and arrays that cannot grow.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "day_summary.h"
#include "proxy_tables.h"
#include "report_language.h"
#include "table_memory.h"

namespace {

// Checks the proxy analysis block by feeding a small one items or hits at chosen times and
// comparing the fields with figures worked out by hand. Tables owns the block and frees it at the
// end of its scope, so the items and links reached through it must not be used after that.
// LinkFixture builds on it for user-site links, and GateShut makes growth fail for one scope. The
// order of calls matters: with a limit of 1800 s, a gap of 1801 s ages an item or ends a visit,
// and that happens inside the next add or hit, not by itself.
struct Tables {
  ProxAnalysisTables* t = ProxAllocAnalysisTables();
  ~Tables() { ProxFreeAnalysisTables(t, 0); }
  SummaryTable& operator[](ProxSection s) { return t->Sections[s]; }
};

// Turns the number that ProxAddTableItem returns into an item. Numbers start at 1 and 0 stands for
// a failed insert, so number 1 is ItemArray index 0. EXPECT_NE only records the failure and lets
// the code run on, so callers must still be ready for nullptr.
ProxNameTable* Item(SummaryTable& table, uint32_t number) {
  EXPECT_NE(number, 0u);
  return number ? ProxItem(&table, number - 1) : nullptr;
}

// Labels of a table's live items in sort order.
std::vector<std::string> SortedLabels(SummaryTable& table) {
  // SortIndex holds positions in ItemArray, not items, and is read here only after this call has
  // brought it up to date with earlier inserts, folds and relabelling.
  UpdateSortIndex(&table);
  std::vector<std::string> labels;
  for (uint32_t i = 0; i < table.vxCount; ++i) labels.push_back(table.ItemArray[table.SortIndex[i]]->vxString);
  return labels;
}

TEST(ProxyTablesBlock, FreshBlockIsStampedWithEveryTableHungOnItsTemplate) {
  Tables tables;
  ASSERT_NE(tables.t, nullptr);
  ProxAnalysisTables& t = *tables.t;
  EXPECT_EQ(t.size, 6267u);
  EXPECT_EQ(t.version, 768u);
  EXPECT_EQ(t.Template.size, 6267u);
  EXPECT_EQ(t.Template.version, 768u);
  EXPECT_EQ(t.Template.QuietestHitsDayHits, UINT32_MAX);
  ASSERT_EQ(t.Template.TopTablesCount, 34u);
  // The template points back into its own block: at the Sections array and at SurfSessions, which
  // is a table of its own outside Sections. A bytewise copy of the block would therefore still
  // point at the tables of the old one.
  EXPECT_EQ(t.Template.TopTablesPtr, t.Sections);
  EXPECT_EQ(t.Template.TopUsersPtr, &t.SurfSessions);
  for (uint32_t i = 0; i < 34; ++i) {
    EXPECT_EQ(t.Sections[i].size, 56u) << i;
    EXPECT_EQ(t.Sections[i].version, 768u) << i;
    EXPECT_EQ(t.Sections[i].vxCount, 0u) << i;
  }
  // The first item gives the table room for 100, and items their 400-byte stamp.
  uint32_t site = ProxAddTableItem(&tables[PROX_TopVisitedSites], "www.example.com");
  ASSERT_EQ(site, 1u);
  EXPECT_EQ(tables[PROX_TopVisitedSites].ChunkSize, 100u);
  NameTableCommonRecord stored;
  ItemToCommonRecord(*Item(tables[PROX_TopVisitedSites], site), &stored, true);
  EXPECT_EQ(stored.size, 400u);
  EXPECT_EQ(stored.version, 768u);
}

// Only users and sites carry link fields; other tables' items end after the
// shared item and read as having no links.
TEST(ProxyTablesBlock, ItemsCarryOnlyTheLinkFieldsOfTheirTable) {
  Tables tables;
  ASSERT_NE(tables.t, nullptr);
  // The two flags say which link arrays must be the item's own. A visited site has users,
  // authUsers and sites, a user has only sites, and the other tables here have none of them.
  struct Case {
    SummaryTable* table;
    size_t itemBytes;
    bool sites, users;
  };
  const Case cases[] = {
      {&tables[PROX_TopVisitedSites], sizeof(ProxNameTable), true, true},
      {&tables[PROX_TopUsers], sizeof(ProxUserItem), true, false},
      {&tables[PROX_TopAuthUsers], sizeof(ProxUserItem), true, false},
      {&tables[PROX_TopDownloads], sizeof(NameTable), false, false},
      {&tables.t->SurfSessions, sizeof(NameTable), false, false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(TableItemBytes(c.table), c.itemBytes);
    ASSERT_EQ(ProxAddTableItem(c.table, "a"), 1u);
    ASSERT_EQ(ProxAddTableItem(c.table, "b"), 2u);
    // Items lie one after another at the table's size.
    EXPECT_EQ(reinterpret_cast<char*>(c.table->ItemArray[1]) - reinterpret_cast<char*>(c.table->ItemArray[0]),
              static_cast<ptrdiff_t>(c.itemBytes));
    // The pointer has the full item type even where the table's items are shorter. For those
    // tables the fields past the shared part are only compared by address here, never read.
    ProxNameTable* first = ProxItem(c.table, 0);
    // ProxLinksOf hides the difference in item size. Where the table has a link array, the result
    // refers to the item's own one, which the address comparisons show; where it has none, it
    // refers to something else that reads as empty, so callers can loop over the count without
    // asking which table they hold.
    const ProxItemLinks links = ProxLinksOf(*c.table, *first);
    EXPECT_EQ(&links.sites == &first->sites, c.sites);
    EXPECT_EQ(&links.users == &first->users, c.users);
    EXPECT_EQ(&links.authUsers == &first->authUsers, c.users);
    EXPECT_EQ(links.users.count + links.authUsers.count + links.sites.count, 0u);
  }
  // A table with items keeps the size it has.
  EXPECT_FALSE(SetTableItemBytes(&tables[PROX_TopDownloads], sizeof(ProxNameTable)));
  // The refused call must leave the old size in force. Items lie at fixed steps of that size, so a
  // new value would make every position after the first one wrong.
  EXPECT_EQ(TableItemBytes(&tables[PROX_TopDownloads]), sizeof(NameTable));
}

// Companies: aged by CachedTime into a top list of MaxTopCount - 1 items.
TEST(ProxyTablesAgeing, TopListOfThreeTakesTwoThenFoldsTheFewestHitsIntoOthers) {
  Tables tables;
  // The overflow item takes the report language's "Others".
  ReportLanguage* lang = static_cast<ReportLanguage*>(calloc(1, sizeof(ReportLanguage)));
  // The record comes from calloc, so every text but the one set below is null. The settings take
  // ownership of it through reset, and ProxApplySettings runs before the first insert so that the
  // overflow item is made with the new label.
  ASSERT_NE(lang, nullptr);
  lang->genericTexts[2] = strdup("Andere");
  tables.t->Settings.language.reset(lang);
  ProxApplySettings(tables.t);
  SummaryTable& companies = tables[PROX_TopCompanies];
  // Adds a name at a given time and returns whether a new item was made. The insert does not count
  // hits itself; the caller adds them to the item afterwards. 1800 is the idle time in seconds and
  // 3 is MaxTopCount, which leaves room for two names in the top list.
  auto add = [&](const char* name, uint32_t time, uint32_t hits) {
    uint32_t isNew = 0;
    uint32_t n = ProxAddTableItem(tables.t, 0, &isNew, &companies, name, nullptr, time, 1800, 3);
    ProxNameTable* item = Item(companies, n);
    if (item) item->vxTotalByHits += hits;
    return isNew;
  };
  // Follows the top list from its head. The links are indexes into ItemArray and a negative one
  // ends the list. The checks below show that the item aged last stands at the head whatever its
  // hits: b.example with 2 comes before a.example with 5.
  auto top = [&] {
    std::vector<std::string> labels;
    for (int32_t i = companies.TopTableListHead; i >= 0; i = companies.ItemArray[i]->vxNextLink)
      labels.push_back(companies.ItemArray[i]->vxString);
    return labels;
  };
  EXPECT_EQ(add("a.example", 0, 5), 1u);
  add("b.example", 10, 2);
  add("c.example", 20, 7);
  // Time 0 and no hits are given on purpose: a.example keeps its 5 hits and its old time, so it is
  // still the first to age below.
  EXPECT_EQ(add("a.example", 0, 0), 0u);  // seen again: no new item
  EXPECT_STREQ(companies.ItemArray[0]->vxString, "Andere");

  add("z.example", 1801, 1);  // a.example ages
  EXPECT_EQ(top(), (std::vector<std::string>{"a.example"}));
  // The later adds of z.example only move the clock. At 1811 b.example has been idle for 1811 - 10
  // = 1801 s and ages, while c.example, at 1791 s, stays for one more step. z.example itself was
  // seen 10 s before and stays live.
  add("z.example", 1811, 0);  // b.example
  EXPECT_EQ(top(), (std::vector<std::string>{"b.example", "a.example"}));
  EXPECT_EQ(companies.TopCount, 2u);
  add("z.example", 1821, 0);  // c.example: b.example (2 hits) folds into Others
  EXPECT_EQ(top(), (std::vector<std::string>{"c.example", "a.example"}));
  EXPECT_EQ(companies.ItemArray[0]->vxTotalByHits, 2u);
  // The folded b.example is gone from the sort order, and its hits live on only in the overflow
  // item. The two top items and the live z.example remain.
  EXPECT_EQ(SortedLabels(companies), (std::vector<std::string>{"Andere", "a.example", "c.example", "z.example"}));
}

// A name may stand twice in the table: once as a top item and once as a live item that is still
// gathering hits. Both share one label, so a lookup by label has to land on the top item, with the
// live one directly behind it. When the live twin ages it adds its counts to the top item and does
// not take a place in the list.
TEST(ProxyTablesAgeing, TopItemThatComesBackGetsItsTwinRightAfterItAndTakesItsCountsWhenItAges) {
  Tables tables;
  SummaryTable& companies = tables[PROX_TopCompanies];
  auto add = [&](const char* name, uint32_t time, uint32_t hits) {
    uint32_t n = ProxAddTableItem(tables.t, 0, nullptr, &companies, name, nullptr, time, 1800, 3);
    ProxNameTable* item = Item(companies, n);
    if (item) item->vxTotalByHits += hits;
    return item;
  };
  add("m.example", 0, 4);
  add("b.example", 1801, 1);  // m.example into the top list
  // m.example went into the top list at 1801, so this hit starts a second item instead of
  // reopening the first one. The first keeps its 4 hits and the twin gets 3.
  ProxNameTable* twin = add("m.example", 1802, 3);
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->vxTopFlag, 0u);
  EXPECT_EQ(SortedLabels(companies), (std::vector<std::string>{"Others", "b.example", "m.example", "m.example"}));
  uint32_t position = 0;
  // The position is an index into SortIndex, not into ItemArray. With two equal labels it must be
  // that of the first one, otherwise position + 1 would miss the twin.
  ASSERT_EQ(FindItemByName("m.example", &companies, 1, &position), 1);
  EXPECT_EQ(companies.ItemArray[companies.SortIndex[position]]->vxTopFlag, 1u);
  EXPECT_EQ(companies.ItemArray[companies.SortIndex[position + 1]], twin);
  // At 3603 b.example has been idle for 1802 s and the twin for 1801 s, so both age in this one
  // insert. The list has two places, held by m.example and b.example, and the twin needs no third
  // one: its 3 hits join the 4 of the top item, giving 7.
  add("q.example", 3603, 0);  // b.example into the top list, the twin into its top item
  // The position is looked up again because the insert changed the order; the old value must not
  // be reused.
  ASSERT_EQ(FindItemByName("m.example", &companies, 1, &position), 1);
  EXPECT_EQ(companies.ItemArray[companies.SortIndex[position]]->vxTotalByHits, 7u);
  EXPECT_EQ(SortedLabels(companies), (std::vector<std::string>{"Others", "b.example", "m.example", "q.example"}));
}

// Surf sessions: aged by CachedTime with every aged session closed into the
// template's session time, relabelled by the hit's cookie.
TEST(ProxyTablesAgeing, SurfSessionEndsAfterCachedTimeWithItsTimeOnPagesAndTakesTheCookieLabel) {
  Tables tables;
  SummaryTable& sessions = tables.t->SurfSessions;
  // Adds one hit of a session and returns the item number with the new-item flag, so that a test
  // can tell a continued session from one begun again for the same client. The cookie may be null,
  // in which case the client is the label.
  auto hit = [&](const char* client, const char* cookie, uint32_t time) {
    uint32_t isNew = 0;
    uint32_t n = ProxAddTableItem(tables.t, 1, &isNew, &sessions, client, cookie, time, 1800, 0);
    EXPECT_NE(n, 0u);
    return std::pair<uint32_t, uint32_t>{n, isNew};
  };
  // 10:00 as seconds since midnight, which makes ten + 1200 10:20 and ten + 3600 11:00.
  const uint32_t ten = 36000;
  auto first = hit("10.0.0.1", nullptr, ten);
  EXPECT_EQ(first.second, 1u);
  // 1200 s is within the limit of 1800 s, so the hit must return the same number and a flag of 0.
  EXPECT_EQ(hit("10.0.0.1", nullptr, ten + 1200), (std::pair<uint32_t, uint32_t>{first.first, 0}));
  ProxNameTable* session = Item(sessions, first.first);
  // The insert only finds or makes the session. Its page figures are set by hand here, since
  // closing reads them to decide what goes into the template.
  session->vxLastPageTime = ten + 1200;
  session->vxTimeOnPages = 300;
  session->vxTimeOnPagesCount = 2;
  session->vxTotalByHits = 2;
  // 11:00: the 10:20 session ends, its time counted, its hits into Others.
  auto later = hit("10.0.0.1", nullptr, ten + 3600);
  // The gap from 10:20 is 2400 s, so the old session is closed and the same client gets a new
  // item. The template then counts one session of 300 s, and the 2 hits move to the overflow item
  // at index 0.
  EXPECT_EQ(later.second, 1u);
  EXPECT_EQ(tables.t->Template.UserSessionsTime, 300u);
  EXPECT_EQ(tables.t->Template.UserSessionsTimeCount, 1u);
  EXPECT_EQ(sessions.ItemArray[0]->vxTotalByHits, 2u);
  // A session found by its client while a cookie comes takes the cookie's
  // label and moves in the order.
  hit("10.0.0.9", nullptr, ten + 3601);
  EXPECT_EQ(hit("10.0.0.1", "0cookie", ten + 3602), (std::pair<uint32_t, uint32_t>{later.first, 0}));
  EXPECT_EQ(SortedLabels(sessions), (std::vector<std::string>{"Others", "0cookie", "10.0.0.9"}));
}

// The sets of a session tell whether a value is new to it: the call returns 1 for a value added
// and 0 for one already there. 70000 is 65536 + 4464, so a set that kept only 16 bits would take
// the second value for a repeat. The same value may stand in two different sets, and entry 12 is
// refused because the entries run from 0 to 11.
TEST(ProxyTopNames, SetsHoldThirtyTwoBitValuesEachOnce) {
  Tables tables;
  SummaryTable& sessions = tables.t->SurfSessions;
  ProxNameTable* session = Item(sessions, ProxAddTableItem(tables.t, 1, nullptr, &sessions, "10.0.0.1", nullptr, 1, 1800, 0));
  ASSERT_NE(session, nullptr);
  // 70000 and 4464 share their low 16 bits.
  const struct {
    uint32_t entry, value;
    int added;
  } cases[] = {{PROX_SEEN_SITES, 70000, 1}, {PROX_SEEN_SITES, 4464, 1}, {PROX_SEEN_SITES, 70000, 0},
               {PROX_SEEN_DOCUMENTS, 70000, 1}, {12, 1, 0}};
  for (const auto& c : cases) EXPECT_EQ(ProxAddTopNameValue(&sessions, session, c.entry, c.value), c.added) << c.value;
  ASSERT_EQ(session->vxTopNamesCount, 12u);
  // vxTopNames is an untyped pointer and must be cast before it is indexed, with vxTopNamesCount
  // as the bound.
  auto* entries = static_cast<TopNameTable*>(session->vxTopNames);
  EXPECT_EQ(entries[PROX_SEEN_SITES].count, 2u);
  EXPECT_EQ(entries[PROX_SEEN_SITES].pathSteps[0], 70000u);
  EXPECT_EQ(entries[PROX_SEEN_SITES].pathSteps[1], 4464u);
  EXPECT_EQ(entries[PROX_SEEN_DOCUMENTS].count, 1u);
  // Entry 11 never got a value, yet it carries its size and version: the whole array is stamped
  // when it is made, not entry by entry on first use.
  EXPECT_EQ(entries[11].size, 14u);
  EXPECT_EQ(entries[11].version, 768u);
}

// Short forms for link tests. Members are initialised in the order they are declared, so tables
// must stay ahead of sites, which refers into it. Asking for a site or user twice returns the same
// item, so names can be used as keys.
struct LinkFixture {
  Tables tables;
  SummaryTable& sites = tables[PROX_TopVisitedSites];
  ProxNameTable* site(const char* name) { return Item(sites, ProxAddTableItem(&sites, name)); }
  ProxNameTable* user(ProxUserTable table, const char* name) {
    // ProxUserTable values are also section numbers, which is why the cast picks the right table.
    return Item(tables[static_cast<ProxSection>(table)], ProxAddTableItem(&tables[static_cast<ProxSection>(table)], name));
  }
  // Returns 1 when nothing failed, which includes a hit that makes no link because the site has no
  // name, and 0 when the link could not be made.
  int hit(ProxNameTable* u, ProxNameTable* s, uint32_t time, double bytes = 100, ProxUserTable table = PROX_USERS) {
    return ProxCountUserOnSite(tables.t, u, s, time, bytes, table);
  }
};

// Time is handed out at hits on links that already exist: the link that was current gets the
// seconds since it became so. A link's first hit hands out nothing. Here a.example becomes current
// at 100, its second hit, and the hit on b.example at 200 gives it 200 - 100 = 100 s. The hit at
// 130 made the link of b.example and moved no time.
TEST(ProxyUserLinks, TimeGoesToTheSiteTheUserWasOnAndSilenceClosesEveryVisit) {
  LinkFixture f;
  ProxNameTable* user = f.user(PROX_USERS, "10.0.0.1");
  ProxNameTable* a = f.site("a.example");
  ProxNameTable* b = f.site("b.example");
  for (uint32_t t : {0u, 100u}) ASSERT_EQ(f.hit(user, a, t), 1);
  for (uint32_t t : {130u, 200u}) ASSERT_EQ(f.hit(user, b, t), 1);
  UserOnSite* onA = ProxFindUserOnSite(f.tables.t, user, a);
  UserOnSite* onB = ProxFindUserOnSite(f.tables.t, user, b);
  ASSERT_TRUE(onA && onB);
  // vxFirstTime and vxLastTime are those of the latest visit, not of the whole run: after the
  // silence a.example shows 2001 for both, while hits, visits, time and bytes go on adding up.
  struct Want {
    uint32_t hits, visits, time, first, last, open;
    double bytes;
  };
  auto check = [](const UserOnSite* link, Want w, const char* when) {
    EXPECT_EQ(link->vxHits, w.hits) << when;
    EXPECT_EQ(link->vxSessions, w.visits) << when;
    EXPECT_EQ(link->vxTime, w.time) << when;
    EXPECT_EQ(link->vxFirstTime, w.first) << when;
    EXPECT_EQ(link->vxLastTime, w.last) << when;
    EXPECT_EQ(link->vxOpen, w.open) << when;
    EXPECT_EQ(link->vxBytes, w.bytes) << when;
  };
  check(onA, {2, 1, 100, 0, 100, 1, 200}, "A after 200 s");
  check(onB, {2, 1, 0, 130, 200, 1, 200}, "B after 200 s");
  // b.example is current since 200, so the time from then on would be its own. The silence that
  // follows is longer than the limit, and it gets 1 s for the closed visit instead of 1801 s.
  EXPECT_EQ(user->currentLink, onB);

  // 1801 s of silence: both visits end (B counts its second), and each link
  // hit again begins a new visit.
  ASSERT_EQ(f.hit(user, a, 2001), 1);
  check(onB, {2, 1, 1, 130, 200, 0, 200}, "B after the silence");
  check(onA, {3, 2, 100, 2001, 2001, 1, 300}, "A after the silence");
  // a.example has been current since 2001, so this hit gives it 2011 - 2001 = 10 s, from 100 to
  // 110. b.example was closed by the silence and begins its second visit without new time.
  ASSERT_EQ(f.hit(user, b, 2011), 1);
  check(onA, {3, 2, 110, 2001, 2001, 1, 300}, "A after B again");
  check(onB, {3, 2, 1, 2011, 2011, 1, 300}, "B again");

  // Each link stands once on each side.
  ASSERT_EQ(user->sites.count, 2u);
  // One link record is shared by both sides: the site's users array holds the same pointer that
  // the lookup by user returns, so a figure changed through one side shows on the other.
  EXPECT_EQ(a->users.count, 1u);
  EXPECT_EQ(a->users.links[0], onA);
  EXPECT_EQ(b->users.count, 1u);
  EXPECT_EQ(b->authUsers.count, 0u);
}

TEST(ProxyUserLinks, LinksKeepLabelOrderOnEachSideAndAuthUsersTheirOwnArray) {
  LinkFixture f;
  ProxNameTable* site = f.site("www.example.com");
  const char* names[] = {"10.0.0.9", "10.0.0.3", "10.0.0.30", "10.0.0.1"};
  std::vector<ProxNameTable*> users;
  for (const char* name : names) {
    users.push_back(f.user(PROX_USERS, name));
    ASSERT_EQ(f.hit(users.back(), site, 10), 1);
  }
  ProxNameTable* auth = f.user(PROX_AUTH_USERS, "<jane>");
  ASSERT_EQ(f.hit(auth, site, 10, 5, PROX_AUTH_USERS), 1);
  ASSERT_EQ(site->users.count, 4u);
  UserOnSite* const* ordered = ProxOrderedLinks(&site->users, 0);
  std::vector<std::string> labels;
  for (uint32_t i = 0; i < site->users.count; ++i) labels.push_back(ordered[i]->user->vxString);
  EXPECT_EQ(labels, (std::vector<std::string>{"10.0.0.1", "10.0.0.3", "10.0.0.30", "10.0.0.9"}));
  // The name from the other user table went into authUsers and did not raise the count of 4 in
  // users.
  ASSERT_EQ(site->authUsers.count, 1u);
  EXPECT_EQ(site->authUsers.links[0]->user, auth);

  // A user's sites, added out of order, come out by site label.
  ProxNameTable* user = users[0];
  for (const char* name : {"z.example", "b.example", "A.example"}) ASSERT_EQ(f.hit(user, f.site(name), 20), 1);
  ordered = ProxOrderedLinks(&user->sites, 1);
  labels.clear();
  for (uint32_t i = 0; i < user->sites.count; ++i) labels.push_back(ordered[i]->site->vxString);
  EXPECT_EQ(labels, (std::vector<std::string>{"A.example", "b.example", "www.example.com", "z.example"}));
  // A hit without a site makes no link.
  ASSERT_EQ(f.hit(user, f.site(""), 30), 1);
  EXPECT_EQ(user->sites.count, 4u);
}

// Looking up a link has to work the same for a user with three sites and for one with twenty, and
// the two must not be mixed up where they share a site.
TEST(ProxyUserLinks, LinksAreFoundAgainBeforeAndAfterTheirUserHasManySites) {
  LinkFixture f;
  ProxNameTable* many = f.user(PROX_USERS, "10.0.0.1");
  ProxNameTable* few = f.user(PROX_USERS, "10.0.0.2");
  std::vector<ProxNameTable*> sites;
  char name[32];
  for (int i = 0; i < 20; ++i) {
    snprintf(name, sizeof name, "site%02d.example", i);
    sites.push_back(f.site(name));
  }
  // Each round of visits passes the sites in another order; the second user
  // keeps to three of them.
  for (uint32_t round = 0; round < 3; ++round)
    for (size_t i = 0; i < sites.size(); ++i) {
      // 7 and 20 have no common factor, so each round passes every site exactly once: round 0 goes
      // 0, 7, 14, 1, 8 and so on, and the next round starts one further. Three rounds thus give
      // three hits on each link.
      ProxNameTable* site = sites[(i * 7 + round) % sites.size()];
      ASSERT_EQ(f.hit(many, site, round * 100 + static_cast<uint32_t>(i)), 1);
      if (i < 3) {
        ASSERT_EQ(f.hit(few, sites[i], round * 100 + static_cast<uint32_t>(i)), 1);
      }
    }
  ASSERT_EQ(many->sites.count, 20u);
  ASSERT_EQ(few->sites.count, 3u);
  for (size_t i = 0; i < sites.size(); ++i) {
    UserOnSite* link = ProxFindUserOnSite(f.tables.t, many, sites[i]);
    ASSERT_NE(link, nullptr) << i;
    EXPECT_EQ(link->site, sites[i]);
    EXPECT_EQ(link->user, many);
    EXPECT_EQ(link->vxHits, 3u) << i;
    UserOnSite* other = ProxFindUserOnSite(f.tables.t, few, sites[i]);
    if (i < 3) {
      ASSERT_NE(other, nullptr) << i;
      EXPECT_NE(other, link);
      EXPECT_EQ(other->vxHits, 3u);
      EXPECT_EQ(sites[i]->users.count, 2u);
    } else {
      EXPECT_EQ(other, nullptr) << i;
      EXPECT_EQ(sites[i]->users.count, 1u);
    }
  }
}

// Links that came into a user's array another way (a stored file's reader
// puts them there) are found by the hits that follow, before and after the
// user's first new site.
TEST(ProxyUserLinks, LinksPutInTheArrayByAReaderAreFoundByLaterHits) {
  LinkFixture f;
  ProxNameTable* user = f.user(PROX_USERS, "10.0.0.1");
  ProxNameTable* read[] = {f.site("a.example"), f.site("b.example"), f.site("c.example")};
  ProxNameTable* fresh = f.site("d.example");
  // A reference to the user's own array, so the count checked after each hit is the live one.
  ProxLinkArray& sites = user->sites;
  sites.links = static_cast<UserOnSite**>(NewDetailRoom(&f.tables[PROX_TopUsers], 8 * sizeof(UserOnSite*)));
  ASSERT_NE(sites.links, nullptr);
  for (ProxNameTable* site : read) {
    // Only the user's side is filled here; the sites' own users arrays do not get these links. The
    // hits below must find them from the user alone.
    auto* link = static_cast<UserOnSite*>(NewDetailRoom(&f.sites, sizeof(UserOnSite)));
    ASSERT_NE(link, nullptr);
    *link = UserOnSite{site, user, 1, 1, 10, 1, 5, 5, 0};
    sites.links[sites.count++] = link;
  }
  sites.allocated = 8;
  // Each row gives the site, the number of links after the hit and the hits of its link. A stored
  // link starts with 1 hit, so finding it gives 2, while a miss would show as a fifth link or as a
  // count of 1. The new site raises the links from 3 to 4 once, and its second hit finds it again.
  const struct {
    ProxNameTable* site;
    uint32_t links, hits;
  } hits[] = {{read[1], 3, 2}, {fresh, 4, 1}, {read[0], 4, 2}, {read[2], 4, 2}, {fresh, 4, 2}};
  uint32_t time = 100;
  for (const auto& h : hits) {
    ASSERT_EQ(f.hit(user, h.site, time += 10), 1);
    EXPECT_EQ(sites.count, h.links) << h.site->vxString;
    UserOnSite* link = ProxFindUserOnSite(f.tables.t, user, h.site);
    ASSERT_NE(link, nullptr) << h.site->vxString;
    EXPECT_EQ(link->vxHits, h.hits) << h.site->vxString;
  }
}

// A new block's link hash starts in the array a freed block left, and
// grows past it: each block finds its own links and no other.
TEST(ProxyUserLinks, BlockAfterAFreedOneFindsItsOwnLinksInTheArrayItLeft) {
  char name[32];
  auto visit = [&](LinkFixture& f, const char* who, int count, uint32_t time) {
    ProxNameTable* user = f.user(PROX_USERS, who);
    std::vector<ProxNameTable*> sites;
    for (int i = 0; i < count; ++i) {
      snprintf(name, sizeof name, "site%04d.example", i);
      sites.push_back(f.site(name));
      EXPECT_EQ(f.hit(user, sites.back(), time + static_cast<uint32_t>(i)), 1);
    }
    return std::make_pair(user, sites);
  };
  { LinkFixture first; visit(first, "10.0.0.1", 300, 0); }
  // The first block was freed at the end of its own braces, so this one starts after it. Its 300
  // links belong to items that no longer exist, and none of them may turn up here.
  LinkFixture f;
  auto [few, fewSites] = visit(f, "10.0.0.2", 20, 1000);
  // Site names repeat from one visit to the next, so within this block the first 20 sites are the
  // same items for both users. The starts 1000 and 2000 keep the links apart: site 5 shows 1005
  // for the one and 2005 for the other. The 2000 links also force growth while the first 20 are in
  // use.
  auto [many, manySites] = visit(f, "10.0.0.3", 2000, 2000);
  for (size_t i = 0; i < manySites.size(); ++i) {
    UserOnSite* link = ProxFindUserOnSite(f.tables.t, many, manySites[i]);
    ASSERT_NE(link, nullptr) << i;
    EXPECT_EQ(link->vxLastTime, 2000 + i);
    UserOnSite* other = ProxFindUserOnSite(f.tables.t, few, manySites[i]);
    if (i < fewSites.size()) {
      ASSERT_NE(other, nullptr) << i;
      EXPECT_EQ(other->vxLastTime, 1000 + i);
    } else {
      EXPECT_EQ(other, nullptr) << i;
    }
  }
}

// Sites whose user arrays outgrow their first room give that room to the
// links made next: every link keeps its own figures and every array its
// links.
TEST(ProxyUserLinks, LinksMadeAfterSiteArraysGrewKeepTheirOwnFiguresAndArrays) {
  LinkFixture f;
  std::vector<ProxNameTable*> sites, users;
  char name[32];
  for (int i = 0; i < 3; ++i) {
    snprintf(name, sizeof name, "site%d.example", i);
    sites.push_back(f.site(name));
  }
  for (int i = 0; i < 40; ++i) {
    snprintf(name, sizeof name, "10.0.1.%d", i);
    users.push_back(f.user(PROX_USERS, name));
  }
  // Site 0 passes 8 and 16 users and so on; user i takes sites in turn, so
  // links of sites 1 and 2 come after site 0's array grew.
  for (uint32_t i = 0; i < users.size(); ++i)
    for (uint32_t s = 0; s <= i % 3; ++s) ASSERT_EQ(f.hit(users[i], sites[s], i, 10.0 * (i + 1) + s), 1);
  for (uint32_t i = 0; i < users.size(); ++i)
    for (uint32_t s = 0; s < 3; ++s) {
      UserOnSite* link = ProxFindUserOnSite(f.tables.t, users[i], sites[s]);
      // User i has links to sites 0 up to i % 3 only. User 4 (4 % 3 = 1) has sites 0 and 1, with
      // 50 and 51 bytes, and a lookup for site 2 must give nullptr. The byte figures differ for
      // each pair, so a link overwritten by another one would show.
      if (s > i % 3) {
        EXPECT_EQ(link, nullptr) << i << " " << s;
        continue;
      }
      ASSERT_NE(link, nullptr) << i << " " << s;
      EXPECT_EQ(link->user, users[i]);
      EXPECT_EQ(link->site, sites[s]);
      EXPECT_EQ(link->vxHits, 1u);
      EXPECT_EQ(link->vxBytes, 10.0 * (i + 1) + s);
      EXPECT_EQ(link->vxLastTime, i);
    }
  // Of the numbers 0 to 39, all reach site 0, 26 have a remainder of at least 1 and 13 have a
  // remainder of 2.
  const uint32_t want[] = {40, 26, 13};
  for (uint32_t s = 0; s < 3; ++s) {
    ASSERT_EQ(sites[s]->users.count, want[s]);
    UserOnSite* const* ordered = ProxOrderedLinks(&sites[s]->users, 0);
    std::vector<std::string> labels;
    for (uint32_t k = 0; k < sites[s]->users.count; ++k) {
      EXPECT_EQ(ordered[k]->site, sites[s]);
      labels.push_back(ordered[k]->user->vxString);
    }
    std::vector<std::string> expected;
    for (uint32_t i = 0; i < users.size(); ++i)
      if (s <= i % 3) expected.push_back(users[i]->vxString);
    std::sort(expected.begin(), expected.end(),
              [](const std::string& a, const std::string& b) { return CompareItemLabels(a.c_str(), b.c_str()) < 0; });
    EXPECT_EQ(labels, expected) << s;
  }
}

// The report copy is kept between calls, which is why two calls in a row return the same pointer.
// It must still follow the data: the second half adds a link and moves time, and the next call has
// to show both.
TEST(ProxyUserLinks, ReportCopyIsByTimeWithTiesInArrayOrderAndFollowsNewLinks) {
  LinkFixture f;
  ProxNameTable* user = f.user(PROX_USERS, "10.0.0.1");
  ProxNameTable* a = f.site("a.example");
  ProxNameTable* b = f.site("b.example");
  ProxNameTable* c = f.site("c.example");
  // Time moves to a site at a hit on a known link: a gets 5 s, b 50 s, c
  // none yet.
  const std::vector<std::pair<ProxNameTable*, uint32_t>> hits = {{a, 0}, {a, 1}, {b, 5}, {b, 6}, {c, 6}, {c, 56}};
  for (const auto& [site, time] : hits) ASSERT_EQ(f.hit(user, site, time), 1);
  EXPECT_EQ(ProxReportLinks(f.tables.t, &user->sites), ProxReportLinks(f.tables.t, &user->sites));
  auto sites = [&] {
    std::vector<std::string> labels;
    // The copy is null for an empty array, so the loop tests it before reading.
    UserOnSite* const* copy = ProxReportLinks(f.tables.t, &user->sites);
    for (uint32_t i = 0; copy && i < user->sites.count; ++i) labels.push_back(copy[i]->site->vxString);
    return labels;
  };
  EXPECT_EQ(sites(), (std::vector<std::string>{"b.example", "a.example", "c.example"}));
  // A new link; c takes 5 s, as a had, and stands after it.
  ProxNameTable* d = f.site("d.example");
  ASSERT_EQ(f.hit(user, d, 57), 1);
  ASSERT_EQ(f.hit(user, d, 61), 1);
  EXPECT_EQ(sites(), (std::vector<std::string>{"b.example", "a.example", "c.example", "d.example"}));
  EXPECT_EQ(ProxReportLinks(f.tables.t, &a->authUsers), nullptr);
}

// Merging adds hits, visits, bytes and time, takes the smaller first time and the larger last
// time: 400 and 300 give 300, 500 and 900 give 900.
TEST(ProxyUserLinks, MergedLinkAddsFiguresAndWidensItsTimes) {
  UserOnSite into{nullptr, nullptr, 2, 1, 50, 10, 500, 400, 0};
  const UserOnSite from{nullptr, nullptr, 3, 2, 25, 5, 900, 300, 1};
  ProxAddUserOnSite(&into, &from);
  EXPECT_EQ(into.vxHits, 5u);
  EXPECT_EQ(into.vxSessions, 3u);
  EXPECT_EQ(into.vxTime, 15u);
  EXPECT_EQ(into.vxBytes, 75);
  EXPECT_EQ(into.vxFirstTime, 300u);
  EXPECT_EQ(into.vxLastTime, 900u);
  // A link of zeros has no first time yet. Its 0 must not win as the smaller value, so the merge
  // takes 300 from the other link.
  UserOnSite empty{};
  ProxAddUserOnSite(&empty, &from);
  EXPECT_EQ(empty.vxFirstTime, 300u);
  // Largest time first.
  UserOnSite* pair[] = {&empty, &into};
  // The comparison takes pointers to link pointers, as qsort passes them for an array of links.
  // The merged empty link has 5 s against 15 s, so it sorts second and the result is 1.
  EXPECT_EQ(ProxCompareLinksByTime(&pair[0], &pair[1]), 1);
  EXPECT_EQ(ProxCompareLinksByTime(&pair[1], &pair[0]), -1);
  EXPECT_EQ(ProxCompareLinksByTime(&pair[0], &pair[0]), 0);
}

// Growth refused through the tables' growth gate.
int Refuse(size_t) { return 0; }
// Closes the growth gate for the length of a scope. The gate is shared by all tables, so the
// destructor has to open it again even when an ASSERT leaves the test early; otherwise later tests
// could not grow their tables.
struct GateShut {
  GateShut() { SetTableGrowthGate(Refuse); }
  ~GateShut() { SetTableGrowthGate(nullptr); }
};

// 100 items fill the first room exactly, so the next insert is the first that needs a larger
// array. Refusing it must leave the old arrays in place and usable, not half replaced.
TEST(ProxyTablesGrowth, ItemArraysThatCannotGrowKeepTheirItemsAndTheInsertFails) {
  Tables tables;
  SummaryTable& sites = tables[PROX_TopVisitedSites];
  char name[32];
  for (int i = 0; i < 100; ++i) {
    snprintf(name, sizeof name, "site%03d.example", i);
    ASSERT_NE(ProxAddTableItem(&sites, name), 0u);
  }
  EXPECT_EQ(sites.ChunkSize, 100u);
  {
    GateShut shut;
    EXPECT_EQ(ProxAddTableItem(&sites, "new.example"), 0u);
  }
  ASSERT_EQ(sites.vxCount, 100u);
  ASSERT_NE(sites.ItemArray, nullptr);
  for (int i = 0; i < 100; i += 33) {
    snprintf(name, sizeof name, "site%03d.example", i);
    // Adding a known name returns its old number, 1, 34, 67 or 100, which shows that both the
    // items and the lookup by label survived the failed insert.
    EXPECT_EQ(ProxAddTableItem(&sites, name), static_cast<uint32_t>(i + 1)) << name;
  }
  // Once memory is back the table grows by its step.
  EXPECT_EQ(ProxAddTableItem(&sites, "new.example"), 101u);
  EXPECT_EQ(sites.ChunkSize % 100, 0u);
  EXPECT_EQ(SortedLabels(sites).size(), 101u);
}

// A link has to stand on both sides or on neither. When the user's array cannot grow, the site
// must not keep a link that the user does not know.
TEST(ProxyTablesGrowth, LinkArrayThatCannotGrowKeepsItsLinksAndNoHalfLinkRemains) {
  LinkFixture f;
  ProxNameTable* user = f.user(PROX_USERS, "10.0.0.1");
  char name[32];
  // 64 links fill the user's array; the 65th needs a larger one.
  for (int i = 0; i < 64; ++i) {
    snprintf(name, sizeof name, "site%02d.example", i);
    ASSERT_EQ(f.hit(user, f.site(name), i), 1);
  }
  // The site is made before the gate is shut, so the only thing that can fail below is the link
  // and not the item.
  ProxNameTable* last = f.site("site64.example");
  ASSERT_NE(last, nullptr);
  {
    GateShut shut;
    EXPECT_EQ(f.hit(user, last, 100), 0);
  }
  EXPECT_EQ(user->sites.count, 64u);
  EXPECT_EQ(last->users.count, 0u);
  EXPECT_EQ(ProxFindUserOnSite(f.tables.t, user, last), nullptr);
  // Ordering the links again after the failure shows that the 64 pointers in the array are still
  // whole.
  UserOnSite* const* ordered = ProxOrderedLinks(&user->sites, 1);
  EXPECT_STREQ(ordered[0]->site->vxString, "site00.example");
  EXPECT_STREQ(ordered[63]->site->vxString, "site63.example");
  // Memory back: the hit makes its link.
  ASSERT_EQ(f.hit(user, last, 101), 1);
  EXPECT_EQ(user->sites.count, 65u);
  ASSERT_EQ(last->users.count, 1u);
  EXPECT_EQ(last->users.links[0]->vxHits, 1u);
}


// Report order.
std::vector<std::string> RowLabels(SummaryTable& table) {
  std::vector<std::string> labels;
  // Folded items stay in ItemArray but are no longer counted in vxCount, so both counts are needed
  // to reach every row. The rows are read in array order, without SortIndex, because
  // ProxSortAllTables puts the array itself in report order.
  for (uint32_t i = 0; i < table.vxCount + table.DeleteCount; ++i) {
    const NameTable* row = table.ItemArray[i];
    labels.push_back(row->vxDeleted ? "(folded)" : row->vxString);
  }
  return labels;
}

void Fill(SummaryTable& table, const std::vector<std::pair<const char*, uint32_t>>& rows) {
  for (const auto& row : rows) {
    // A repeated name would return its old item, and its hits would add up there.
    uint32_t n = ProxAddTableItem(&table, row.first);
    ASSERT_NE(n, 0u);
    table.ItemArray[n - 1]->vxTotalByHits += row.second;
  }
}

TEST(ProxyTableOrder, TablesSortByHitsWithTiesInLabelOrderAndDocumentsKeepTheirFirstPosition) {
  Tables tables;
  // The sections are switched on first, so that a section found off after the sort was switched
  // off by it.
  for (ProxSection s : {PROX_SummaryProxyStatus, PROX_TopUsers, PROX_TopAuthUsers}) {
    tables.t->Settings.sections.entries[s].selected = 1;
    tables.t->Settings.sections.entries[s].empty = 0;
  }
  Fill(tables[PROX_TopDocuments], {{"/b", 2}, {"/c", 2}, {"/a", 2}, {"/d", 5}});
  Fill(tables[PROX_TopVisitedSites], {{"y.example", 1}, {"X.example", 1}, {"w.example", 3}});
  Fill(tables[PROX_TopUsers], {{"10.0.0.2", 1}});
  Fill(tables[PROX_SummaryProxyStatus], {{"From the Cache", 4}});
  Fill(tables[PROX_TopHours], {{"00:00-00:59", 1}, {"01:00-01:59", 9}});
  ProxSortAllTables(tables.t, 1);

  EXPECT_EQ(RowLabels(tables[PROX_TopDocuments]), (std::vector<std::string>{"/d", "/a", "/b", "/c"}));
  std::vector<uint32_t> before;
  for (uint32_t i = 0; i < 4; ++i) before.push_back(tables[PROX_TopDocuments].ItemArray[i]->vxOriginalIndex);
  // vxOriginalIndex is the place an item had before sorting. /d was added fourth and now leads, so
  // the list starts with 3, followed by 2, 0 and 1 for /a, /b and /c.
  EXPECT_EQ(before, (std::vector<uint32_t>{3, 2, 0, 1}));
  EXPECT_EQ(RowLabels(tables[PROX_TopVisitedSites]), (std::vector<std::string>{"w.example", "X.example", "y.example"}));
  // Hours stay in the order of the clock, although the second one has 9 hits against 1.
  EXPECT_EQ(RowLabels(tables[PROX_TopHours]), (std::vector<std::string>{"00:00-00:59", "01:00-01:59"}));
  // A single source class switches its section off; a users table that never
  // got an item does the same for its section.
  const ProxReportSectionList& list = tables.t->Settings.sections;
  EXPECT_EQ(list.entries[PROX_SummaryProxyStatus].selected, 0u);
  EXPECT_EQ(list.entries[PROX_SummaryProxyStatus].empty, 1u);
  EXPECT_EQ(list.entries[PROX_TopAuthUsers].selected, 0u);
  EXPECT_EQ(list.entries[PROX_TopAuthUsers].empty, 1u);
  EXPECT_EQ(list.entries[PROX_TopUsers].selected, 1u);
  EXPECT_EQ(list.entries[PROX_TopUsers].empty, 0u);
}

// Sorting also merges a live twin that has not aged yet. That has to happen before rows are
// compared: m.example has 2 and 3 hits, each less than the 4 of b.example, and only the sum of 5
// puts it ahead. The emptied twin goes behind the live rows.
TEST(ProxyTableOrder, CompaniesFoldDuplicatesIntoTheirTopItemAndKeepOthersFirst) {
  Tables tables;
  SummaryTable& companies = tables[PROX_TopCompanies];
  auto add = [&](const char* name, uint32_t time, uint32_t hits) {
    uint32_t n = ProxAddTableItem(tables.t, 0, nullptr, &companies, name, nullptr, time, 1800, 3);
    ASSERT_NE(n, 0u);
    companies.ItemArray[n - 1]->vxTotalByHits += hits;
  };
  add("m.example", 0, 2);
  add("b.example", 1801, 4);  // m.example into the top list
  add("m.example", 1802, 3);  // its twin
  companies.ItemArray[0]->vxTotalByHits = 9;
  ProxSortAllTables(tables.t, 1);
  EXPECT_EQ(RowLabels(companies), (std::vector<std::string>{"Others", "m.example", "b.example", "(folded)"}));
  EXPECT_EQ(companies.ItemArray[1]->vxTotalByHits, 5u);
}


TEST(ProxyTableOrder, FinishingClosesTheDayAndCountsTheTimeOfSessionsStillOpen) {
  Tables tables;
  ProxAnalysisTables* t = tables.t;
  // 1704499200 is a multiple of 86400 and so a midnight in UTC; the day opens at 01:00. The hits
  // are set by hand afterwards, and the finish must count them as those of a full day.
  UpdateDailySummary(t, &t->Template, 1704499200 + 3600);  // opens the day
  t->Template.TodaysHits = 3;
  SummaryTable& sessions = t->SurfSessions;
  // A session counts at the finish only if it has both a last page time and time on pages. The
  // second row has no time and the third no last page, so the totals are 50 s and one session, not
  // 70 s and two.
  const struct {
    const char* client;
    uint32_t lastPage, timeOnPages, steps;
  } open[] = {{"10.0.0.1", 1704499200 + 3700, 50, 1}, {"10.0.0.2", 1704499200 + 3700, 0, 0}, {"10.0.0.3", 0, 20, 1}};
  for (const auto& o : open) {
    ProxNameTable* session =
        Item(sessions, ProxAddTableItem(t, 1, nullptr, &sessions, o.client, nullptr, 1704499200 + 3600, 1800, 0));
    ASSERT_NE(session, nullptr);
    session->vxLastPageTime = o.lastPage;
    session->vxTimeOnPages = o.timeOnPages;
    session->vxTimeOnPagesCount = o.steps;
  }
  ProxFinishAnalysis(t);
  EXPECT_EQ(t->Template.DaysCounted, 1u);
  EXPECT_EQ(t->Template.BusiestHitsDayHits, 3u);
  EXPECT_EQ(t->Template.UserSessionsTime, 50u);
  EXPECT_EQ(t->Template.UserSessionsTimeCount, 1u);
}

}  // namespace

namespace {

// A language record with the texts that fixed labels are made of.
ReportLanguage* Language(const char* sunday, const char* unknown, const char* notFound, const char* commercial,
                         const char* march) {
  // Texts not set here stay null, and translation has to leave labels without a text as they are.
  // The texts are copied with strdup because the record owns them and frees them with itself.
  ReportLanguage* lang = static_cast<ReportLanguage*>(calloc(1, sizeof(ReportLanguage)));
  lang->shortWeekdays[0] = strdup(sunday);
  lang->legendTexts[1] = strdup(unknown);
  lang->returnCodeTexts[4] = strdup(notFound);
  lang->suffixTexts[7] = strdup(commercial);
  lang->longMonths[2] = strdup(march);
  return lang;
}

}  // namespace

// The call returns the whole array once the index is known to be below the count, and the caller
// does the indexing. A missing table or one without items gives nullptr for index 0 too.
// UINT32_MAX is tried because adding 1 to it wraps to 0, which would pass a check written that
// way.
TEST(ProxyTableAccess, ItemsAreHandedOutOnlyForAnIndexBelowTheItemCount) {
  Tables tables;
  SummaryTable& sites = tables[PROX_TopVisitedSites];
  EXPECT_EQ(ProxGetCheckedItems(&sites, 0), nullptr) << "no item array yet";
  EXPECT_EQ(ProxGetCheckedItems(nullptr, 0), nullptr);
  ASSERT_EQ(ProxAddTableItem(&sites, "a.example.com"), 1u);
  ASSERT_EQ(ProxAddTableItem(&sites, "b.example.com"), 2u);
  EXPECT_EQ(ProxGetCheckedItems(&sites, 0), sites.ItemArray);
  EXPECT_EQ(ProxGetCheckedItems(&sites, 1), sites.ItemArray);
  EXPECT_EQ(ProxGetCheckedItems(&sites, 2), nullptr);
  EXPECT_EQ(ProxGetCheckedItems(&sites, UINT32_MAX), nullptr);
}

// Tables drawn from the database hold English labels; the report shows
// those of its own language, and leaves every other label alone.
TEST(ProxyTableLabels, StoredEnglishLabelsTakeTheReportLanguagesTexts) {
  Tables tables;
  ReportLanguage* english = Language("Sun", "Unknown", "404 Not Found", "Commercial", "March");
  // \xE4 is the single Latin-1 byte for the umlaut. The escape ends there because r is not a hex
  // digit. This record belongs to the settings, while the English one stays with the test.
  tables.t->Settings.language.reset(Language("So", "Unbekannt", "404 Nicht gefunden", "Kommerziell", "M\xE4rz"));
  ProxApplySettings(tables.t);
  // Weekday "Mon" has no text in either record and must stay. "Unknown" is translated for visitors
  // but not for countries, so it is the table that decides and not the label alone.
  struct {
    ProxSection section;
    const char* stored;
    const char* shown;
  } const rows[] = {
      {PROX_TopWeekdays, "SUN", "So"},  // case ignored
      {PROX_TopWeekdays, "Mon", "Mon"},
      {PROX_TopVisitors, "Unknown", "Unbekannt"},
      {PROX_TopClientErrors, "404 Not Found", "404 Nicht gefunden"},
      {PROX_TopServerErrors, "404 Not Found", "404 Nicht gefunden"},
      {PROX_TopSuffixes, "Commercial", "Kommerziell"},
      // Tables whose labels come from the log keep them.
      {PROX_TopVisitedSites, "Sun", "Sun"},
      {PROX_TopCountries, "Unknown", "Unknown"},
  };
  for (const auto& r : rows) ASSERT_NE(ProxAddTableItem(&tables[r.section], r.stored), 0u) << r.stored;
  // Here the month stands inside a longer text: only that word may change, while weekday, day and
  // year stay.
  snprintf(tables.t->Template.BusiestHitsDay, sizeof tables.t->Template.BusiestHitsDay, "Tuesday, March 5, 2024");
  // Emptied first, so that any text found afterwards was written by the translation.
  tables.t->ReportCreatedText[0] = '\0';

  ASSERT_EQ(ProxTranslateTableLabels(tables.t, english), 1);
  for (const auto& r : rows) {
    SummaryTable& table = tables[r.section];
    bool found = false;
    // All rows are searched, so the check does not depend on where a label stands after
    // translation.
    for (uint32_t i = 0; i < table.vxCount; ++i) found |= strcmp(table.ItemArray[i]->vxString, r.shown) == 0;
    EXPECT_TRUE(found) << r.stored << " -> " << r.shown;
  }
  EXPECT_STREQ(tables.t->Template.BusiestHitsDay, "Tuesday, M\xE4rz 5, 2024");
  EXPECT_NE(tables.t->ReportCreatedText[0], '\0') << "the creation text is made anew";
  // The translated labels are found again by label.
  EXPECT_EQ(ProxAddTableItem(&tables[PROX_TopWeekdays], "So"), 1u);
  // The tables never owned this record, so the test frees it.
  FreeReportLanguage(english);
}
