// A proxy day's interval file: tables written and read back with their
// links, a version-768 file made here from the stored layout, and damaged
// files that must read as errors, never crash.
#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "brisklane_master.h"
#include "day_file_image.h"
#include "proxy_interval_file.h"
#include "vx_testkit.h"

namespace {

struct Block {
  ProxAnalysisTables* t;
  explicit Block(ProxAnalysisTables* tables = ProxAllocAnalysisTables()) : t(tables) {}
  ~Block() { ProxFreeAnalysisTables(t, 0); }
  SummaryTable& operator[](ProxSection s) { return t->Sections[s]; }
};

ProxNameTable* Add(SummaryTable& table, const std::string& label, uint32_t hits) {
  uint32_t n = ProxAddTableItem(&table, label.c_str());
  EXPECT_NE(n, 0u);
  ProxNameTable* item = ProxItem(&table, n - 1);
  item->vxTotalByHits += hits;
  AddIntervalCounts(item, 3, hits, 0);
  item->vxTotalBytes += hits * 1000.5;
  return item;
}

// A day: two users on two sites (one site label of 300 characters), an
// authenticated user, a surf session with TopName sets and a pair entry.
void Fill(Block& b) {
  const std::string longSite = "www." + std::string(292, 'x') + ".com";
  ProxNameTable* a = Add(b[PROX_TopUsers], "10.0.0.1", 5);
  ProxNameTable* c = Add(b[PROX_TopUsers], "10.0.0.2", 2);
  ProxNameTable* s1 = Add(b[PROX_TopVisitedSites], "www.example.com", 4);
  ProxNameTable* s2 = Add(b[PROX_TopVisitedSites], longSite, 3);
  ProxNameTable* u = Add(b[PROX_TopAuthUsers], "alice", 1);
  ASSERT_EQ(ProxCountUserOnSite(b.t, a, s1, 1000, 10, PROX_USERS), 1);
  ASSERT_EQ(ProxCountUserOnSite(b.t, a, s2, 1010, 20, PROX_USERS), 1);
  ASSERT_EQ(ProxCountUserOnSite(b.t, a, s2, 1015, 5, PROX_USERS), 1);  // now the current one
  ASSERT_EQ(ProxCountUserOnSite(b.t, c, s1, 1020, 30, PROX_USERS), 1);
  ASSERT_EQ(ProxCountUserOnSite(b.t, u, s2, 1030, 40, PROX_AUTH_USERS), 1);
  Add(b[PROX_TopWeekdays], "Monday", 7);
  ProxNameTable* session = Add(b.t->SurfSessions, "10.0.0.1", 1);
  ASSERT_EQ(ProxAddTopNameValue(&b.t->SurfSessions, session, PROX_SEEN_SITES, 42), 1);
  auto* entries = static_cast<TopNameTable*>(session->vxTopNames);
  entries[11].count = 3;  // three pairs
  entries[11].values = malloc(6 * sizeof(uint32_t));
  for (uint32_t i = 0; i < 6; ++i) static_cast<uint32_t*>(entries[11].values)[i] = 100 + i;
  UpdateSortIndex(&b[PROX_TopUsers]);
  UpdateSortIndex(&b[PROX_TopVisitedSites]);
  b.t->Template.Hits[3] = 8;
  b.t->Template.InternetBytes[3] = 1234567.89;
  b.t->Template.FailedClient[4] = 2;
}

std::string Image(Block& b) {
  std::string image, error;
  EXPECT_TRUE(ProxBuildIntervalImage(b.t, &image, &error)) << error;
  return image;
}

int Read(const std::string& image, Block* out) {
  ProxAnalysisTables* t = nullptr;
  int r = ProxReadIntervalImage(reinterpret_cast<const uint8_t*>(image.data()), image.size(), &t);
  if (out) {
    ProxFreeAnalysisTables(out->t, 0);
    out->t = t;
  } else {
    ProxFreeAnalysisTables(t, 0);
  }
  return r;
}

template <class T>
T At(const std::string& bytes, size_t offset) {
  T value;
  memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

ProxNameTable* Find(SummaryTable& table, const std::string& label) {
  for (uint32_t i = 0; i < table.vxCount + table.DeleteCount; ++i)
    if (ProxItem(&table, i)->vxString && label == ProxItem(&table, i)->vxString) return ProxItem(&table, i);
  return nullptr;
}

TEST(ProxyIntervalFile, TablesLinksAndTemplateComeBackAsWritten) {
  Block b;
  Fill(b);
  const std::string image = Image(b);
  // Header, then the template last, stamped for a file.
  const uint32_t templateAt = At<uint32_t>(image, 0);
  ASSERT_EQ(templateAt + 3404u, image.size());
  EXPECT_EQ(At<uint32_t>(image, templateAt), 3404u);
  EXPECT_EQ(At<uint32_t>(image, templateAt + 4), 1024u);
  EXPECT_EQ(At<uint32_t>(image, templateAt + 3392), 34u);
  // The first link record follows the header; its site name is cut.
  EXPECT_EQ(At<uint32_t>(image, 512), 560u);
  EXPECT_EQ(At<uint32_t>(image, 516), 1024u);

  Block back(nullptr);
  ASSERT_EQ(Read(image, &back), kIntervalLoaded);
  ProxAnalysisTables& t = *back.t;
  EXPECT_EQ(t.Template.Hits[3], 8u);
  EXPECT_EQ(t.Template.InternetBytes[3], 1234567.89);
  EXPECT_EQ(t.Template.FailedClient[4], 2u);
  EXPECT_EQ(t.Template.TopTablesPtr, t.Sections);
  for (uint32_t i = 0; i < 34; ++i) {
    EXPECT_EQ(t.Sections[i].vxCount, b.t->Sections[i].vxCount) << i;
    EXPECT_EQ(t.Sections[i].size, 56u);
  }
  ProxNameTable* a = Find(t.Sections[PROX_TopUsers], "10.0.0.1");
  ProxNameTable* site = Find(t.Sections[PROX_TopVisitedSites], "www.example.com");
  ASSERT_TRUE(a && site);
  EXPECT_EQ(a->vxTotalByHits, 5u);
  EXPECT_EQ(IntervalHits(a, 3), 5u);
  EXPECT_EQ(a->vxTotalBytes, 5 * 1000.5);
  ASSERT_EQ(a->sites.count, 2u);
  EXPECT_EQ(site->users.count, 2u);
  // The long site was found again by the cut name of its link.
  const UserOnSite* first = a->sites.links[0];
  const UserOnSite* second = a->sites.links[1];
  EXPECT_EQ(first->site, site);
  EXPECT_EQ(first->user, a);
  EXPECT_EQ(first->vxHits, 1u);
  EXPECT_EQ(first->vxBytes, 10.0);
  EXPECT_EQ(strlen(second->site->vxString), 300u);
  EXPECT_EQ(a->currentLink, second);
  ProxNameTable* alice = Find(t.Sections[PROX_TopAuthUsers], "alice");
  ASSERT_TRUE(alice);
  ASSERT_EQ(alice->sites.count, 1u);
  EXPECT_EQ(alice->sites.links[0]->site->authUsers.count, 1u);
  EXPECT_EQ(alice->sites.links[0]->site->authUsers.links[0], alice->sites.links[0]);
  // The pair entry: three pairs read back, six values stored.
  ASSERT_EQ(t.SurfSessions.vxCount, 1u);
  auto* entries = static_cast<TopNameTable*>(ProxItem(&t.SurfSessions, 0)->vxTopNames);
  ASSERT_NE(entries, nullptr);
  EXPECT_EQ(entries[PROX_SEEN_SITES].count, 1u);
  EXPECT_EQ(static_cast<uint32_t*>(entries[PROX_SEEN_SITES].values)[0], 42u);
  EXPECT_EQ(entries[11].count, 3u);
  EXPECT_EQ(static_cast<uint32_t*>(entries[11].values)[5], 105u);
  // The same tables write the same file again.
  EXPECT_EQ(Image(back), image);
}

// A version-768 file made here from the layout: 388-byte items, one user
// linked to one site, and a template whose table array holds two tables.
TEST(ProxyIntervalFile, OldFileWith388ByteItemsReadsWith34Tables) {
  std::string f(512, '\0');
  auto put = [&f](const void* p, size_t n) {
    uint32_t at = static_cast<uint32_t>(f.size());
    f.append(static_cast<const char*>(p), n);
    return at;
  };
  ProxUserOnSiteRecord link{};
  link.size = 560;
  link.version = 768;
  strcpy(link.SiteName, "old.example.com");
  link.vxHits = 9;
  const uint32_t linkAt = put(&link, sizeof link);
  const uint32_t userArray = put(&linkAt, 4);
  const uint32_t siteArray = put(&linkAt, 4);
  const uint32_t siteLabel = put("old.example.com", 16);
  const uint32_t userLabel = put("10.1.1.1", 9);
  auto item = [](uint32_t label) {
    ProxOldNameTableRecord r{};
    uint32_t head[2] = {388, 768};
    memcpy(r.head, head, 8);
    int32_t none = -1;
    memcpy(r.head + 20, &none, 4);
    memcpy(r.head + 24, &none, 4);
    uint32_t hits = 9;
    memcpy(r.head + 36, &hits, 4);
    memcpy(r.head + 332, &label, 4);
    return r;
  };
  ProxOldNameTableRecord site = item(siteLabel);
  site.vxUserCount = 1;
  site.UserLinks = siteArray;
  ProxOldNameTableRecord user = item(userLabel);
  user.vxSiteCount = 1;
  user.SiteLinks = userArray;
  user.CurrentLink = linkAt;
  const uint32_t siteItem = put(&site, sizeof site);
  const uint32_t userItem = put(&user, sizeof user);
  auto table = [](uint32_t items) {
    ProxSummaryTableRecord r{};
    r.size = 56;
    r.version = 768;
    r.vxCount = 1;
    r.DeleteListHead = r.DateListHead = r.DateListTail = r.TopTableListHead = r.TopTableListTail = -1;
    r.ChunkSize = 100;
    r.ItemArray = items;
    return r;
  };
  // Only tables up to 29 are stored; 10 holds the site, 29 the user.
  std::vector<ProxSummaryTableRecord> tables(30, ProxSummaryTableRecord{56, 768});
  for (auto& r : tables) r.DeleteListHead = r.DateListHead = r.DateListTail = r.TopTableListHead = r.TopTableListTail = -1;
  tables[PROX_TopVisitedSites] = table(siteItem);
  tables[PROX_TopUsers] = table(userItem);
  const uint32_t tablesAt = put(tables.data(), tables.size() * sizeof tables[0]);
  ProxTemplateTableRecord t{};
  uint32_t head[2] = {3404, 768};
  memcpy(t.daySummary, head, 8);
  t.Hits[0] = 9;
  t.TopTablesCount = 30;
  t.TopTablesPtr = tablesAt;
  const uint32_t templateAt = put(&t, sizeof t);
  memcpy(&f[0], &templateAt, 4);

  Block back(nullptr);
  ASSERT_EQ(Read(f, &back), kIntervalLoaded);
  EXPECT_EQ(back.t->Template.TopTablesCount, 34u);
  EXPECT_EQ(back.t->Template.TopUsersPtr, &back.t->SurfSessions);
  EXPECT_EQ(back.t->SurfSessions.vxCount, 0u);
  EXPECT_EQ(back.t->Template.Hits[0], 9u);
  ProxNameTable* u = Find(back.t->Sections[PROX_TopUsers], "10.1.1.1");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->vxTotalByHits, 9u);
  NameTableCommonRecord stored;
  ItemToCommonRecord(*u, &stored, true);
  EXPECT_EQ(stored.size, 400u);
  ASSERT_EQ(u->sites.count, 1u);
  EXPECT_EQ(u->sites.links[0]->vxHits, 9u);
  EXPECT_EQ(u->sites.links[0]->site, Find(back.t->Sections[PROX_TopVisitedSites], "old.example.com"));
  EXPECT_EQ(u->currentLink, u->sites.links[0]);

  // No table array at all: 34 empty tables.
  ProxTemplateTableRecord bare = t;
  bare.TopTablesPtr = 0;
  memcpy(&f[templateAt], &bare, sizeof bare);
  ASSERT_EQ(Read(f, &back), kIntervalLoaded);
  for (uint32_t i = 0; i < 34; ++i) {
    EXPECT_EQ(back.t->Sections[i].vxCount, 0u);
    EXPECT_EQ(back.t->Sections[i].size, 56u);
    EXPECT_EQ(back.t->Sections[i].version, 768u);
  }
}

// A link whose site is not in the sites table fails the load.
TEST(ProxyIntervalFile, LinkToAMissingSiteIsAReadError) {
  Block b;
  Fill(b);
  std::string image = Image(b);
  ASSERT_EQ(image.compare(520, 15, "www.example.com"), 0);
  image[520] = 'W';
  EXPECT_EQ(Read(image, nullptr), kIntervalReadError);
}

// Truncated files and mutated offsets and counts: each is loaded or a read
// error, never a crash or a hang.
TEST(ProxyIntervalFile, DamagedFilesReadAsErrorsNeverCrash) {
  Block b;
  Fill(b);
  const std::string good = Image(b);
  std::mt19937 random(20261215);
  int loaded = 0, errors = 0;
  for (int round = 0; round < 600; ++round) {
    std::string bad = good;
    if (round % 4 == 0) {
      bad.resize(random() % good.size());
    } else {
      // Words at 4-byte steps hold most offsets and counts.
      for (int n = 1 + round % 3; n > 0; --n) {
        size_t at = (random() % (good.size() / 4)) * 4;
        uint32_t values[] = {0, 1, 0xFFFFFFFFu, 0x7FFFFFFFu, static_cast<uint32_t>(good.size()),
                             static_cast<uint32_t>(random() % good.size()), 512, 100000};
        uint32_t v = values[random() % 8];
        memcpy(&bad[at], &v, 4);
      }
    }
    int r = Read(bad, nullptr);
    ASSERT_TRUE(r == kIntervalLoaded || r == kIntervalReadError) << round;
    (r == kIntervalLoaded ? loaded : errors)++;
  }
  EXPECT_GT(errors, 0);
}

// With the image buffer kept from day to day, a shorter day read after a
// longer one is read from its own bytes alone.
TEST(ProxyIntervalFile, ShorterDayAfterALongerOneInAKeptBuffer) {
  vxtest::TempFolder dir;
  const std::string path = dir.file("386bf200.dat");
  Block b;
  Fill(b);
  ASSERT_EQ(ProxSaveIntervalFile(path, b.t), kIntervalSaved);
  const std::string good = dir.read("386bf200.dat");
  KeepDayImages keep;
  ProxAnalysisTables* t = nullptr;
  ASSERT_EQ(ProxLoadIntervalFile(path, &t), kIntervalLoaded);
  ProxFreeAnalysisTables(t, 0);
  for (size_t cut : {good.size() - 1, good.size() / 2, size_t{600}}) {
    dir.write("386bf200.dat", good.substr(0, cut));
    EXPECT_EQ(ProxLoadIntervalFile(path, &t), kIntervalReadError) << cut;
    EXPECT_EQ(t, nullptr);
  }
  dir.write("386bf200.dat", good);
  ASSERT_EQ(ProxLoadIntervalFile(path, &t), kIntervalLoaded);
  ProxFreeAnalysisTables(t, 0);
}

// The day file is replaced whole; a save whose links do not hold together
// leaves the old file.
TEST(ProxyIntervalFile, SaveReplacesTheFileOrLeavesTheOldOne) {
  vxtest::TempFolder dir;
  const std::string path = dir.file("386bf200.dat");
  Block b;
  Fill(b);
  ASSERT_EQ(ProxSaveIntervalFile(path, b.t), kIntervalSaved);
  const std::string saved = dir.read("386bf200.dat");
  EXPECT_EQ(saved, Image(b));
  Block back(nullptr);
  ProxAnalysisTables* t = nullptr;
  ASSERT_EQ(ProxLoadIntervalFile(path, &t), kIntervalLoaded);
  ProxFreeAnalysisTables(t, 0);
  EXPECT_EQ(ProxLoadIntervalFile(dir.file("missing.dat"), &t), kIntervalNoFile);

  // A site that no longer holds its user's link, one that holds another
  // site's link: the day is not saved, and says why.
  ProxNameTable* site = Find(b[PROX_TopVisitedSites], "www.example.com");
  ProxNameTable* other = Find(b[PROX_TopVisitedSites], "www." + std::string(292, 'x') + ".com");
  const struct {
    UserOnSite* held;
    const char* error;
  } cases[] = {{site->users.links[1], "Site table did not contain pointer to UserOnSite record"},
               {other->users.links[0], "Bad when writing user array"}};
  UserOnSite* kept = site->users.links[0];
  for (const auto& c : cases) {
    site->users.links[0] = c.held;
    EXPECT_EQ(ProxSaveIntervalFile(path, b.t), kIntervalFileError) << c.error;
    std::string image, error;
    EXPECT_FALSE(ProxBuildIntervalImage(b.t, &image, &error));
    EXPECT_EQ(error, c.error);
  }
  site->users.links[0] = kept;
  EXPECT_EQ(dir.read("386bf200.dat"), saved);
}

}  // namespace
