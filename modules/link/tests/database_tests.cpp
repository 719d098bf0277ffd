// The link database: links added during a scan, the three files it is saved
// to, and the exports that read them back as the site manager calls them
// (bound by name from a copy of the module).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link_db.h"
#include "link_db_format.h"
#include "link_tables.h"
#include "vx_testkit.h"
#include "vx_ui.h"
#include "vxla.h"

using namespace vxlink;

namespace {

// The type F is supplied by the caller, so the compiler can't check it against the export. The
// step through void* keeps compilers from warning about a cast between unrelated function types.
template <typename F>
F Bind(HMODULE lib, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
}
// Needs a handle named lib_ and a member with the export's name plus an underscore.
// BIND(VXLA_GetPageTitle) looks up "VXLA_GetPageTitle" and stores it in VXLA_GetPageTitle_. The
// type comes from the header's declaration, so a changed signature there carries over to the
// pointer.
#define BIND(name) name##_ = Bind<decltype(&name)>(lib_, #name)

// A scan's database over a temporary data folder, for the site
// "localhost" starting at "/".
class ScanDb {
 public:
  // Sets up the structure by hand as a scan would need it, then creates the tables. A test may
  // still change data() afterwards, but startingPage has to be changed before Seed(), which builds
  // its link from it.
  explicit ScanDb(const vxtest::TempFolder& folder) : data_(new LinkAnalysisDataStruct()) {
    memset(data_.get(), 0, sizeof *data_);
    strcpy(data_->webServerName, "localhost");
    strcpy(data_->siteKey, "localhost");
    strcpy(data_->startingPage, "/");
    // The same three file names are used by the fixture's Reader(), so a reader over the same
    // folder opens what this scan saved.
    strcpy(data_->datPath, folder.file("DOZAZADO.DAT").c_str());
    strcpy(data_->refPath, folder.file("DOZAZADO.REF").c_str());
    strcpy(data_->dydPath, folder.file("DOZAZADO.DYD").c_str());
    data_->flags = LINK_OUTSIDE_LINKS | LINK_SEARCH_ALL_INSIDE;
    data_->serverLinks = 31;
    data_->fileTypeLinks = 0x8000;
    // QueryVariantsStopAtTheRedirectCutoff depends on this number: with 20, its count stops at 21
    // and its records at 22.
    data_->redirectCutoff = 20;
    InitFileTypes(data_->fileTypes);
    // Gives the type table known extensions, so the content classes that the tests expect don't
    // depend on an installed INI file.
    LoadFileTypes(data_->fileTypes, folder.write("DOZAZADO.INI", "[FileExtensions]\r\nHTML=html htm\r\n"
                                                                  "GraphicsImages=gif jpg\r\n").c_str());
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and can't be used
    // in a constructor.
    EXPECT_TRUE(LinkDb_Create(data_.get()));
  }
  // Runs before data_ is released, so the structure still exists while the tables are taken down.
  ~ScanDb() { LinkDb_Destroy(data_.get()); }
  LinkAnalysisDataStruct* data() { return data_.get(); }

  // The start page, as the engine seeds it: record 0, its own parent.
  void Seed() {
    // The zeroed slot stands in for the parent: its index is 0, the number the start page itself
    // is about to get. That is how the page becomes its own parent and child.
    LinkPageRecord slot = {};
    strcpy(slot.host, "localhost");
    std::string text = "=\"http://localhost" + std::string(data_->startingPage) + "\">";
    // Unlike Add(), this passes the address of startPort. A failed ASSERT leaves just this
    // function; the calling test goes on.
    ASSERT_EQ(LinkDb_AddLink(data(), &slot, text.c_str(), static_cast<int>(text.size()), 0, 0, &data_->startPort), 1);
  }
  // A link found in the page of record `parent`: the text from the
  // attribute's name on, as the tag scanner hands it over.
  int Add(int parent, const std::string& text, int tag_kind = 0, uint32_t tag_flags = 0) {
    // The parent is read afresh for each link, so AddLink gets its current state. An unreadable
    // parent gives -1, which the tests' comparisons with 1 report as a failure.
    LinkPageRecord page;
    if (!VXLA_ReadDatabaseItem(data(), parent, &page)) return -1;
    // LinkDb_AddLink takes the flags before the kind, the reverse of this helper's own parameters.
    return LinkDb_AddLink(data(), &page, text.c_str(), static_cast<int>(text.size()), tag_flags, tag_kind, nullptr);
  }
  // Href(0, "/a.html") passes on ="/a.html">link</A>, a quoted value with the tag's end behind it.
  int Href(int parent, const std::string& url) { return Add(parent, "=\"" + url + "\">link</A>"); }
  // Returns a copy. A change to it reaches the database when it is written back with
  // VXLA_WriteDatabaseItem. If the read fails, the test is marked as failed and continues with the
  // zeroed record.
  LinkPageRecord Record(int index) {
    LinkPageRecord r = {};
    EXPECT_NE(VXLA_ReadDatabaseItem(data(), index, &r), nullptr) << index;
    return r;
  }
  int Count() const { return data_->pageCount; }

 private:
  std::unique_ptr<LinkAnalysisDataStruct> data_;
};

// Copies a reference list into a vector and frees the block at once, so callers have nothing to
// release. which is 0 for the parents and 1 for the children. A null block gives an empty vector,
// and count is not used then.
std::vector<LinkReference> List(LinkAnalysisDataStruct* data, const LinkPageRecord& r, int which) {
  int count = -1;
  void* block = VXLA_ReadReferenceList(data, &r, which, &count);
  std::vector<LinkReference> out;
  if (block) out.assign(static_cast<LinkReference*>(block), static_cast<LinkReference*>(block) + count);
  VXUI_MyFree2(&block);
  return out;
}

class LinkDatabase : public ::testing::Test {
 protected:
  // Loads a private copy of the module from the test's own folder. A failed ASSERT here keeps the
  // test body from running, so no test calls through pointers that were not bound.
  void SetUp() override {
    ASSERT_TRUE(CopyFileA(vxtest::product_file("vxm_link.dll").c_str(), tmp_.file("vxm_link.dll").c_str(), FALSE));
    lib_ = LoadLibraryA(tmp_.file("vxm_link.dll").c_str());
    ASSERT_NE(lib_, nullptr);
    BIND(VXLA_CheckDatabaseVersion);
    BIND(VXLA_ReadDatabaseItem);
    BIND(VXLA_WriteDatabaseItem);
    BIND(VXLA_GetDynamicData);
    BIND(VXLA_GetPageTitle);
    BIND(VXLA_ReadReferenceList);
    BIND(VXLA_GetPageParent);
    BIND(VXLA_GetPageChild);
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, hence the check. The module has to be unloaded
    // before tmp_ is destroyed, since Windows does not delete a DLL that is still loaded.
    if (lib_) FreeLibrary(lib_);
  }
  // What the site manager holds: the structure with the database's paths
  // and no scan.
  std::unique_ptr<LinkAnalysisDataStruct> Reader() {
    // With everything but the paths and unattended left at zero there are no scan tables, so the
    // exports have to work from the files.
    auto d = std::make_unique<LinkAnalysisDataStruct>();
    memset(d.get(), 0, sizeof *d);
    strcpy(d->datPath, tmp_.file("DOZAZADO.DAT").c_str());
    strcpy(d->refPath, tmp_.file("DOZAZADO.REF").c_str());
    strcpy(d->dydPath, tmp_.file("DOZAZADO.DYD").c_str());
    d->unattended = 1;  // a missing file is logged, not shown in a box
    return d;
  }
  // A saved database: the start page (titled, analyzed) with two children,
  // one of them broken and linked twice.
  void SaveSmallSite(bool complete = true) {
    // The scan lives until the end of this function, so its tables are gone when a test opens the
    // files. The records are 0 for the start page, 1 for /a.html and 2 for /gone.html, and the
    // tests rely on these numbers.
    ScanDb scan(tmp_);
    scan.Seed();
    ASSERT_EQ(scan.Href(0, "/a.html"), 1);
    ASSERT_EQ(scan.Href(0, "/gone.html"), 1);
    ASSERT_EQ(scan.Href(0, "/gone.html"), 1);
    LinkPageRecord start = scan.Record(0);
    start.pageFlags |= LINK_PAGE_ANALYZED;
    // BrokenFilesGiveFailureValues patches the DYD at fixed offsets and needs this title to be its
    // first text. Another text stored ahead of it, or a title of another length, would shift those
    // offsets.
    ASSERT_TRUE(LinkDb_SetString(scan.data(), &start, &LinkPageRecord::title, "The start"));
    ASSERT_TRUE(LinkDb_SetString(scan.data(), &start, &LinkPageRecord::metaText, "name=\"x\""));
    ASSERT_TRUE(VXLA_WriteDatabaseItem(scan.data(), 0, &start));
    LinkPageRecord gone = scan.Record(2);
    gone.status = 404;
    ASSERT_TRUE(VXLA_WriteDatabaseItem(scan.data(), 2, &gone));
    // Answers Yes to a message box that the save may bring up, so the test does not wait for a
    // user.
    vxtest::MessageBoxCatcher boxes(IDYES);
    ASSERT_EQ(LinkDb_Save(scan.data(), complete), 1);
  }

  vxtest::TempFolder tmp_;
  HMODULE lib_ = nullptr;
  decltype(&VXLA_CheckDatabaseVersion) VXLA_CheckDatabaseVersion_ = nullptr;
  decltype(&VXLA_ReadDatabaseItem) VXLA_ReadDatabaseItem_ = nullptr;
  decltype(&VXLA_WriteDatabaseItem) VXLA_WriteDatabaseItem_ = nullptr;
  decltype(&VXLA_GetDynamicData) VXLA_GetDynamicData_ = nullptr;
  decltype(&VXLA_GetPageTitle) VXLA_GetPageTitle_ = nullptr;
  decltype(&VXLA_ReadReferenceList) VXLA_ReadReferenceList_ = nullptr;
  decltype(&VXLA_GetPageParent) VXLA_GetPageParent_ = nullptr;
  decltype(&VXLA_GetPageChild) VXLA_GetPageChild_ = nullptr;
};

// Pins the layout of the header on disk, since saved files are read back by these positions. The
// last field starts at 272 and takes four bytes, which gives the 276 that the other tests use as
// the start of the data.
TEST(LinkDatabaseLayout, HeaderFields) {
  EXPECT_EQ(offsetof(LinkDatabaseHeader, terminated), 252u);
  EXPECT_EQ(offsetof(LinkDatabaseHeader, version), 256u);
  EXPECT_EQ(offsetof(LinkDatabaseHeader, stamp), 264u);
  EXPECT_EQ(offsetof(LinkDatabaseHeader, recordSize), 268u);
  EXPECT_EQ(offsetof(LinkDatabaseHeader, referenceSize), 272u);
}

TEST_F(LinkDatabase, OnePageScanWritesThreeFiles) {
  {
    // The inner block ends the scan before the files are read.
    ScanDb scan(tmp_);
    scan.Seed();
    ASSERT_EQ(LinkDb_Save(scan.data(), TRUE), 1);
  }
  std::string dat = tmp_.read("DOZAZADO.DAT"), ref = tmp_.read("DOZAZADO.REF"), dyd = tmp_.read("DOZAZADO.DYD");
  // One header and one record: 276 + 1448 = 1724 bytes.
  ASSERT_EQ(dat.size(), 276u + 1448u);
  EXPECT_EQ(ref.size(), 276u + 2 * 8u);  // the start page is its own parent and child
  // No title or other text was set, so the DYD holds its header alone.
  EXPECT_EQ(dyd.size(), 276u);
  EXPECT_EQ(dat.substr(0, 276), ref.substr(0, 276));
  EXPECT_EQ(dat.substr(0, 276), dyd.substr(0, 276));
  LinkDatabaseHeader h;
  memcpy(&h, dat.data(), sizeof h);
  EXPECT_STREQ(h.title, "Vexlanes Devu Veredari");
  EXPECT_EQ(h.terminated, 0);
  EXPECT_EQ(h.version, 2);
  EXPECT_EQ(h.stamp, 104930);
  EXPECT_EQ(h.recordSize, 1448);
  EXPECT_EQ(h.referenceSize, 8);

  auto reader = Reader();
  int terminated = -1;
  // Both numbers have to match the header: the version, then the word at offset 260. The next two
  // calls change one of them each and are refused.
  EXPECT_TRUE(VXLA_CheckDatabaseVersion_(reader.get(), 2, 0, &terminated));
  EXPECT_EQ(terminated, 0);
  EXPECT_FALSE(VXLA_CheckDatabaseVersion_(reader.get(), 1, 0, &terminated));
  EXPECT_FALSE(VXLA_CheckDatabaseVersion_(reader.get(), 2, 1, &terminated));
  LinkPageRecord r;
  ASSERT_EQ(VXLA_ReadDatabaseItem_(reader.get(), 0, &r), &r);
  EXPECT_STREQ(r.host, "localhost");
  EXPECT_STREQ(r.path, "/");
  EXPECT_EQ(r.pageFlags, static_cast<uint32_t>(LINK_PAGE_CREATED));
  EXPECT_EQ(r.parentsCount, 1);
  // The lists start right behind the header: the single parent reference takes bytes 276 to 283,
  // so the children start at 284. parentsList, a handle during a scan, is zero in the saved
  // record.
  EXPECT_EQ(r.parentsOffset, 276u);
  EXPECT_EQ(r.childrenOffset, 284u);
  EXPECT_EQ(r.parentsList, 0u);
  // Record 0 is the last one, so index 1 is the first past the end.
  EXPECT_EQ(VXLA_ReadDatabaseItem_(reader.get(), 1, &r), nullptr);
  EXPECT_EQ(VXLA_ReadDatabaseItem_(reader.get(), -1, &r), nullptr);
  EXPECT_EQ(VXLA_ReadDatabaseItem_(reader.get(), 0, nullptr), nullptr);
  char title[128];
  // The page has no LINK_PAGE_ANALYZED flag, so the export gives this fixed text in place of a
  // title.
  EXPECT_STREQ(VXLA_GetPageTitle_(reader.get(), &r, title), "This page not yet analyzed...");
}

TEST_F(LinkDatabase, TheSiteManagerReadsBackWhatTheScanFound) {
  SaveSmallSite();
  auto reader = Reader();
  LinkPageRecord start, buffer;
  ASSERT_NE(VXLA_ReadDatabaseItem_(reader.get(), 0, &start), nullptr);
  char text[1024];
  EXPECT_STREQ(VXLA_GetPageTitle_(reader.get(), &start, text), "The start");
  ASSERT_TRUE(VXLA_GetDynamicData_(reader.get(), start.metaText, text));
  EXPECT_STREQ(text, "name=\"x\"");
  // A zero word in a record means that it has no such text.
  EXPECT_FALSE(VXLA_GetDynamicData_(reader.get(), 0, text));

  // Two links to one page give one reference counted twice, both ways.
  int count = 0;
  void* children = VXLA_ReadReferenceList_(reader.get(), &start, 1, &count);
  ASSERT_NE(children, nullptr);
  // Four links make three references: the start page to itself, /a.html once and /gone.html twice.
  ASSERT_EQ(count, 3);
  const auto* c = static_cast<LinkReference*>(children);
  EXPECT_EQ(c[0].index, 0u);
  EXPECT_EQ(c[2].index, 2u);
  EXPECT_EQ(c[2].occurrences, 2);
  VXUI_MyFree2(&children);
  LinkPageRecord gone;
  ASSERT_NE(VXLA_ReadDatabaseItem_(reader.get(), 2, &gone), nullptr);
  void* parents = VXLA_ReadReferenceList_(reader.get(), &gone, 0, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(static_cast<LinkReference*>(parents)[0].occurrences, 2);
  VXUI_MyFree2(&parents);

  ASSERT_EQ(VXLA_GetPageParent_(reader.get(), &gone, text, 0, 1, &buffer), &buffer);
  EXPECT_EQ(buffer.index, 0u);
  EXPECT_STREQ(text, "http://localhost/");
  // Parents are counted from 0 and this page has one, so number 1 does not exist. The call must
  // also clear the text left by the previous one.
  EXPECT_EQ(VXLA_GetPageParent_(reader.get(), &gone, text, 1, 1, &buffer), nullptr);
  EXPECT_STREQ(text, "");

  // n counts from 0 among the children that pass the filter; -1 lets all of them pass. With filter
  // 404, n = 0 is therefore record 2, although it is the third child. Mode 0 gives the path and
  // mode 1 the full URL. Without a match the text is empty but the buffer is still returned,
  // holding record 2, the last child.
  struct ChildCase {
    int n, filter, mode;
    const char* text;
    uint32_t buffer_index;
  } cases[] = {{1, -1, 0, "/a.html", 1},     {2, -1, 1, "http://localhost/gone.html", 2},
               {0, 404, 0, "/gone.html", 2}, {1, 404, 0, "", 2},
               {0, 500, 0, "", 2}};
  for (const ChildCase& k : cases) {
    // Old text in the buffer shows that the call itself writes the empty string when nothing
    // matches.
    strcpy(text, "stale");
    ASSERT_EQ(VXLA_GetPageChild_(reader.get(), &start, text, k.n, k.filter, k.mode, &buffer), &buffer);
    EXPECT_STREQ(text, k.text) << k.n << " " << k.filter;
    EXPECT_EQ(buffer.index, k.buffer_index) << k.n << " " << k.filter;
  }

  // A record written back lands where it was read.
  gone.status = 410;
  ASSERT_TRUE(VXLA_WriteDatabaseItem_(reader.get(), 2, &gone));
  // The file holds records 0 to 2. Index 3 must be refused and not appended.
  EXPECT_FALSE(VXLA_WriteDatabaseItem_(reader.get(), 3, &gone));
  ASSERT_NE(VXLA_ReadDatabaseItem_(reader.get(), 2, &buffer), nullptr);
  EXPECT_EQ(buffer.status, 410);
}

// Files broken at known offsets give the failure values, never a read past
// their end. Offsets: DAT record 0 at 276, DYD texts from 276 (the start
// page's title "The start" first, its length word 10), REF lists from 276.
TEST_F(LinkDatabase, BrokenFilesGiveFailureValues) {
  SaveSmallSite();
  const std::string good_dat = tmp_.read("DOZAZADO.DAT"), good_dyd = tmp_.read("DOZAZADO.DYD"),
                    good_ref = tmp_.read("DOZAZADO.REF");
  // Takes the file's bytes by value, so the good originals stay whole for the next row. Writes
  // four bytes at the given offset.
  auto patch = [](std::string bytes, size_t at, uint32_t value) {
    memcpy(&bytes[at], &value, 4);
    return bytes;
  };
  // Positions inside a record used below: 1336 is the title's offset, 1436 the number of children,
  // 1444 the offset of their list.
  const size_t rec0 = 276, rec2 = 276 + 2 * 1448;
  // Each row damages one file, and the four flags say which reads must still work. Cutting one
  // byte off the DAT loses record 2 alone, which ends at 276 + 3 * 1448 = 4620. The children
  // offset 0xFFFFFFF0 tests for wrap-around: three references add 24, and a 32-bit sum would come
  // out as 8, seemingly inside the file. The REF cut to 290 bytes is too short because three
  // references need at least 276 + 24 = 300.
  struct Case {
    const char* what;
    std::string dat, dyd, ref;
    bool version_ok, read2_ok, title_ok, children_ok;
  } cases[] = {
      {"intact", good_dat, good_dyd, good_ref, true, true, true, true},
      {"version 1", patch(good_dat, 256, 1), good_dyd, good_ref, false, true, true, true},
      {"reserved word set", patch(good_dat, 260, 7), good_dyd, good_ref, false, true, true, true},
      {"header cut short", good_dat.substr(0, 100), good_dyd, good_ref, false, false, false, false},
      {"last record cut short", good_dat.substr(0, good_dat.size() - 1), good_dyd, good_ref, true, false, true, true},
      {"title length word past the 1024 bytes", good_dat, patch(good_dyd, 276, 5000), good_ref, true, true, false,
       true},
      {"title length word zero", good_dat, patch(good_dyd, 276, 0), good_ref, true, true, false, true},
      {"title past the end of the DYD", good_dat, good_dyd.substr(0, 282), good_ref, true, true, false, true},
      {"title offset past the DYD", patch(good_dat, rec0 + 1336, 0x7FFFFFF0), good_dyd, good_ref, true, true, false,
       true},
      {"title offset inside the header", patch(good_dat, rec0 + 1336, 8), good_dyd, good_ref, true, true, false,
       true},
      {"children count beyond the REF", patch(good_dat, rec0 + 1436, 100000), good_dyd, good_ref, true, true, true,
       false},
      {"children count negative", patch(good_dat, rec0 + 1436, 0xFFFFFFFF), good_dyd, good_ref, true, true, true,
       false},
      {"children offset past the REF", patch(good_dat, rec0 + 1444, 0xFFFFFFF0), good_dyd, good_ref, true, true,
       true, false},
      {"REF cut short", good_dat, good_dyd, good_ref.substr(0, 290), true, true, true, false},
  };
  (void)rec2;
  for (const Case& c : cases) {
    // All three files are rewritten for each row, so the damage of one row does not carry over to
    // the next.
    tmp_.write("DOZAZADO.DAT", c.dat);
    tmp_.write("DOZAZADO.DYD", c.dyd);
    tmp_.write("DOZAZADO.REF", c.ref);
    auto reader = Reader();
    int terminated = -1;
    EXPECT_EQ(VXLA_CheckDatabaseVersion_(reader.get(), 2, 0, &terminated) != 0, c.version_ok) << c.what;
    LinkPageRecord r;
    EXPECT_EQ(VXLA_ReadDatabaseItem_(reader.get(), 2, &r) != nullptr, c.read2_ok) << c.what;
    LinkPageRecord start = {};
    // With the header cut short not even record 0 can be read, so there is no title or list to ask
    // for.
    if (!VXLA_ReadDatabaseItem_(reader.get(), 0, &start)) continue;
    char text[1024];
    // Filled without a terminator, so the length check below passes only if the call ended the
    // text itself, on failure too.
    memset(text, 'x', sizeof text);
    EXPECT_EQ(VXLA_GetDynamicData_(reader.get(), start.title, text) != 0, c.title_ok) << c.what;
    EXPECT_LT(strnlen(text, sizeof text), sizeof text) << c.what;
    // Starts at -1, so a count of 0 after a failure must have been set by the call.
    int count = -1;
    void* list = VXLA_ReadReferenceList_(reader.get(), &start, 1, &count);
    EXPECT_EQ(list != nullptr, c.children_ok) << c.what;
    if (!list) {
      EXPECT_EQ(count, 0) << c.what;
    }
    VXUI_MyFree2(&list);
  }
}

TEST_F(LinkDatabase, AnInterruptedScanAsksBeforeReplacingAnOlderDatabase) {
  SaveSmallSite();
  const std::string old_dat = tmp_.read("DOZAZADO.DAT"), old_ref = tmp_.read("DOZAZADO.REF"),
                    old_dyd = tmp_.read("DOZAZADO.DYD");
  // The row that replaces the files has to come last, as the others compare against the old ones.
  // The unattended row is given the answer Yes, yet nothing may be replaced: no box may appear
  // there to receive it.
  struct Case {
    const char* what;
    int unattended;
    int answer;
    bool replaced;
  } cases[] = {{"attended, No", 0, IDNO, false}, {"unattended", 1, IDYES, false}, {"attended, Yes", 0, IDYES, true}};
  for (const Case& c : cases) {
    // A new scan over the folder of the older database. Creating and seeding it must leave the
    // files alone; that shows in the rows where the save is refused.
    ScanDb scan(tmp_);
    scan.data()->unattended = c.unattended;
    scan.Seed();
    vxtest::MessageBoxCatcher boxes(c.answer);
    EXPECT_EQ(LinkDb_Save(scan.data(), FALSE), c.replaced ? 1 : 0) << c.what;
    EXPECT_EQ(boxes.boxes().size(), c.unattended ? 0u : 1u) << c.what;
    if (!c.replaced) {
      EXPECT_EQ(tmp_.read("DOZAZADO.DAT"), old_dat) << c.what;
      EXPECT_EQ(tmp_.read("DOZAZADO.REF"), old_ref) << c.what;
      EXPECT_EQ(tmp_.read("DOZAZADO.DYD"), old_dyd) << c.what;
      continue;
    }
    EXPECT_EQ(boxes.boxes()[0].caption, "Devu Veredari");
    // One record where the older database had three, so the old file was replaced and not written
    // over in part.
    EXPECT_EQ(tmp_.read("DOZAZADO.DAT").size(), 276u + 1448u);
    auto reader = Reader();
    int terminated = 0;
    EXPECT_TRUE(VXLA_CheckDatabaseVersion_(reader.get(), 2, 0, &terminated));
    // A scan saved before its end still passes the version check; this flag is what tells it from
    // a complete one.
    EXPECT_EQ(terminated, 1);
  }
}

// During a scan the exports work on the tables, and the four-byte words hold
// handles into them: small numbers, never addresses.
TEST_F(LinkDatabase, DuringAScanRecordsCarryHandles) {
  ScanDb scan(tmp_);
  scan.Seed();
  ASSERT_EQ(scan.Href(0, "/a.html"), 1);
  LinkPageRecord r = scan.Record(1);
  ASSERT_TRUE(LinkDb_SetString(scan.data(), &r, &LinkPageRecord::title, "A"));
  // Setting the title again replaces the text under its handle, so the handle is still 1 below.
  ASSERT_TRUE(LinkDb_SetString(scan.data(), &r, &LinkPageRecord::title, "A again"));
  ASSERT_TRUE(VXLA_WriteDatabaseItem(scan.data(), 1, &r));
  r = scan.Record(1);
  EXPECT_EQ(r.title, 1u);
  EXPECT_EQ(r.parentsCount, 1);
  EXPECT_EQ(r.parentsList, 2u);
  // Zero stands for no list: /a.html has no links of its own.
  EXPECT_EQ(r.childrenList, 0u);
  char text[1024];
  ASSERT_TRUE(VXLA_GetDynamicData(scan.data(), r.title, text));
  EXPECT_STREQ(text, "A again");
  // 99 is a handle that was not given out, and it must fail like a missing text.
  EXPECT_FALSE(VXLA_GetDynamicData(scan.data(), 99, text));
  // Set in the local copy and not written back: the title export goes by the record it is passed.
  r.pageFlags |= LINK_PAGE_ANALYZED;
  EXPECT_STREQ(VXLA_GetPageTitle(scan.data(), &r, text), "A again");
  EXPECT_EQ(List(scan.data(), r, 0).size(), 1u);
}

TEST_F(LinkDatabase, HowLinksBecomeRecords) {
  ScanDb scan(tmp_);
  auto* data = scan.data();
  // Must come before Seed(), which builds the start link from it. The pages below the start are
  // then those in /docs/.
  strcpy(data->startingPage, "/docs/index.html");
  scan.Seed();
  ASSERT_EQ(scan.Count(), 1);

  // The rows share one database, so each added link needs a URL of its own; a repeated one would
  // count as a reference. A null path on an added row marks a faulty link, whose path is checked
  // by its prefix below.
  struct Case {
    const char* what;
    bool stay_below;
    std::string text;
    int tag_kind;
    bool added;
    const char* path;
    int status;
    uint32_t taken;
    int content_class;
  } cases[] = {
      {"a page below the start", true, "=\"/docs/a.html\">a</A>", 0, true, "/docs/a.html", 0, 0, 1},
      {"a page above it", true, "=\"/other/b.html\">b</A>", 0, false, nullptr, 0, 0, 0},
      {"a page above it, anywhere allowed", false, "=\"/other/b.html\">b</A>", 0, true, "/other/b.html", 0, 0, 1},
      {"a place in a page", true, "=\"/docs/a.html#part\">p</A>", 0, true, "/docs/a.html#part", 200,
       LINK_PAGE_TAKEN, 1},
      {"an image outside the folder", true, "=\"/img/x.gif\">", 1, true, "/img/x.gif", 0, 0, 2},
      {"a background named like a page", true, "=\"/docs/bg.html\">", 5, true, "/docs/bg.html", 0, 0, 2},
      {"a refresh to none", true, "=none\">", 9, false, nullptr, 0, 0, 0},
      {"an unquoted refresh", true, "=/docs/r.html\">", 9, true, "/docs/r.html", 0, 0, 1},
      {"an unquoted anchor", false, "=/docs/u.html>u</A>", 0, true, nullptr, 50011, LINK_PAGE_TAKEN, 1},
      {"no equals sign", false, " <b>", 0, true, nullptr, 50010, LINK_PAGE_TAKEN, 1},
      {"blanks and entities in a path", true, "=\"/docs/a b&amp;c.html\">", 0, true, "/docs/a%20b&c.html", 0, 0, 1},
  };
  for (const Case& c : cases) {
    data->flags = c.stay_below ? (data->flags | LINK_STAY_BELOW) : (data->flags & ~LINK_STAY_BELOW);
    int before = scan.Count();
    // The result is 1 for refused links too, so whether a record was added shows in the count
    // alone.
    ASSERT_EQ(scan.Add(0, c.text, c.tag_kind), 1) << c.what;
    ASSERT_EQ(scan.Count(), before + (c.added ? 1 : 0)) << c.what;
    if (!c.added) continue;
    // Records are numbered from 0 in the order they are added, so the count before the call is the
    // new record's index.
    LinkPageRecord r = scan.Record(before);
    if (c.path) {
      EXPECT_STREQ(r.path, c.path) << c.what;
    }
    EXPECT_EQ(r.contentClass, c.content_class) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.pageFlags & LINK_PAGE_TAKEN, c.taken) << c.what;
    // Tells the faulty links (50010 and 50011) from the place in a page, which is also taken at
    // once but with status 200.
    if (c.status > 200) {
      // A faulty link is a record of its own, with the link as it was found
      // up to its tag's end (nothing when the tag ends at once).
      EXPECT_EQ(std::string(r.path).rfind("/VX_ERROR", 0), 0u) << c.what;
      char text[1024];
      EXPECT_EQ(VXLA_GetDynamicData(data, r.linkText, text) != 0, c.status == 50011) << c.what;
      if (c.status == 50011) {
        EXPECT_STREQ(text, "=/docs/u.html") << c.what;
      }
    }
  }
  // Another of the same faulty link is one more record, not a reference.
  data->flags &= ~LINK_STAY_BELOW;
  int before = scan.Count();
  ASSERT_EQ(scan.Add(0, " <b>"), 1);
  EXPECT_EQ(scan.Count(), before + 1);
}

// A record that a redirect moved to its target stays the record of the URL
// it was found under: another link to that URL is a reference, not a second
// record fetched and redirected again.
TEST_F(LinkDatabase, ARedirectedRecordKeepsItsUrl) {
  ScanDb scan(tmp_);
  scan.Seed();
  ASSERT_EQ(scan.Href(0, "/r/a.html"), 1);
  LinkPageRecord r = scan.Record(1);
  // From here on the path no longer shows the URL that the link was found under; preRedirectUrl
  // keeps it. Both go back in one write.
  strcpy(r.path, "/pages/b.html");
  ASSERT_TRUE(LinkDb_SetString(scan.data(), &r, &LinkPageRecord::preRedirectUrl, "/r/a.html"));
  ASSERT_TRUE(VXLA_WriteDatabaseItem(scan.data(), 1, &r));
  ASSERT_EQ(scan.Href(0, "/r/a.html"), 1);
  EXPECT_EQ(scan.Count(), 2);
  std::vector<LinkReference> parents = List(scan.data(), scan.Record(1), 0);
  ASSERT_EQ(parents.size(), 1u);
  // The first link and the repeated one, both from the start page.
  EXPECT_EQ(parents[0].occurrences, 2);
}

TEST_F(LinkDatabase, QueryVariantsStopAtTheRedirectCutoff) {
  ScanDb scan(tmp_);
  scan.Seed();
  for (int i = 1; i <= 25; ++i) ASSERT_EQ(scan.Href(0, "/q.cgi?n=" + std::to_string(i)), 1) << i;
  // Variants 1 to 22 are records 1 to 22; the 23rd and later only count as
  // references to the first, which is then "Too many redirects".
  ASSERT_EQ(scan.Count(), 23);
  LinkPageRecord first = scan.Record(1);
  // One above the cutoff of 20: of the 22 recorded variants, the first is not counted.
  EXPECT_EQ(first.redirectCount, 21);
  EXPECT_EQ(first.status, 50009);
  EXPECT_EQ(scan.Record(22).redirectCount, 21);
  std::vector<LinkReference> parents = List(scan.data(), first, 0);
  ASSERT_EQ(parents.size(), 1u);
  // The link that created the record, plus variants 23, 24 and 25.
  EXPECT_EQ(parents[0].occurrences, 4);
}

TEST_F(LinkDatabase, WorkIsHandedOutInOrderAndOutsideLinksAreSkippedWhenNotWanted) {
  ScanDb scan(tmp_);
  auto* data = scan.data();
  data->serverLinks = 0x1;  // http only
  scan.Seed();
  ASSERT_EQ(scan.Href(0, "mailto:a@b.com"), 1);
  ASSERT_EQ(scan.Href(0, "/a.html"), 1);
  ASSERT_EQ(scan.Href(0, "http://127.0.0.2/x.html"), 1);
  LinkPageRecord r;
  volatile LONG busy = 0;
  // Returns the index of the record taken, copies the record to r and counts the caller as busy.
  EXPECT_EQ(LinkDb_NextLinkToCheck(data, &r, &busy), 0);
  EXPECT_EQ(busy, 1);
  EXPECT_EQ(LinkDb_NextLinkToCheck(data, &r, &busy), 2);  // the mail address is not verified
  EXPECT_EQ(LinkDb_NextLinkToCheck(data, &r, &busy), 3);
  EXPECT_STREQ(r.host, "127.0.0.2");
  // The mail address and the page on the other host.
  EXPECT_EQ(data->counters[kCountOutside], 2);
  EXPECT_EQ(scan.Record(1).status, 0);
  // The skipped mail address counts as taken as well; otherwise the scan could not come to its
  // end.
  EXPECT_TRUE(LinkDb_AllTaken(data));

  // A worker with nothing to take sleeps until a link is added, or until a
  // stop wakes it.
  std::thread waiter([&] {
    LinkPageRecord w;
    volatile LONG b = 0;
    int got = LinkDb_NextLinkToCheck(data, &w, &b);
    EXPECT_EQ(got, 4);
    got = LinkDb_NextLinkToCheck(data, &w, &b);
    EXPECT_EQ(got, -1);
  });
  // Gives the thread time to fall asleep, so that the new link has to wake it.
  Sleep(50);
  ASSERT_EQ(scan.Href(0, "/b.html"), 1);
  // Waits at most about two seconds (200 times 10 ms) for record 4 to be taken. The pause after it
  // lets the thread go back to sleep before the stop.
  for (int i = 0; i < 200 && !(LinkDb_AllTaken(data)); ++i) Sleep(10);
  Sleep(50);
  // The flag is set before the wake-up, since a worker woken first would find neither a link nor a
  // stop and sleep again. The interlocked call is needed because the other thread reads the flags
  // at the same time.
  InterlockedOr(reinterpret_cast<volatile LONG*>(&data->flags), LINK_STOP_REQUESTED);
  LinkDb_WakeAll(data);
  waiter.join();
  // After a stop the locks refuse, but a worker's record still goes back.
  EXPECT_EQ(VXLA_ReadDatabaseItem(data, 0, &r), nullptr);
  r = {};
  r.status = 404;
  EXPECT_TRUE(LinkDb_StoreRecord(data, 4, &r));
  // The stop has to be cleared before Record() can read again. The worker has been joined, so a
  // plain write will do.
  data->flags &= ~LINK_STOP_REQUESTED;
  EXPECT_EQ(scan.Record(4).status, 404);
}

// The scan's locks belong to the scan: one scan holding its database does not
// block another in the same process, and a stop is not kept waiting.
TEST_F(LinkDatabase, LocksBelongToOneScan) {
  vxtest::TempFolder other_folder;
  ScanDb a(tmp_), b(other_folder);
  a.Seed();
  b.Seed();
  // This thread holds the first scan's lock until the end of the test, while the two threads below
  // run.
  ASSERT_TRUE(LinkScan_WaitMutex(a.data(), a.data()->locks[kDatabaseLock], "DatabaseMutex"));
  // Re-entrant for its holder: reading a record while holding the lock.
  LinkPageRecord r;
  EXPECT_NE(VXLA_ReadDatabaseItem(a.data(), 0, &r), nullptr);
  int added = -1;
  std::thread other([&] { added = b.Href(0, "/x.html"); });
  // If the two scans shared a lock, the thread would wait for this one and the join would not
  // return.
  other.join();
  EXPECT_EQ(added, 1);
  InterlockedOr(reinterpret_cast<volatile LONG*>(&a.data()->flags), LINK_STOP_REQUESTED);
  int taken = -1;
  // The lock is still held here, so the wait can end only through the stop. The result 0 means
  // that it was not taken, and this thread has nothing to release.
  std::thread stopped([&] { taken = LinkScan_WaitMutex(a.data(), a.data()->locks[kDatabaseLock], "DatabaseMutex"); });
  stopped.join();
  EXPECT_EQ(taken, 0);
  // A mutex belongs to the thread that took it, so the release is made here, and before the scan
  // is destroyed.
  LinkScan_ReleaseMutex(a.data()->locks[kDatabaseLock]);
}

}  // namespace
