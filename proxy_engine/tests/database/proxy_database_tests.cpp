// A proxy profile's database over the common master file: its folders, the
// master made to cover the log, the stored span, and deletion that touches
// only the database's own files.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <random>
#include <string>

#include "folders.h"
#include "proxy_database.h"
#include "vx_testkit.h"

namespace {

// Exercises a profile's day database end to end in a temporary program folder: opening the master
// for a span, rewriting a record, saving and loading a day by its record, and deleting. A record's
// CurrentTime ties these together: zero means nothing is stored for that day, and a later time
// says how far its data reaches. The last two tests form a pair: one runs as a child process that
// saves until it is ended, the other starts it, ends it and checks what remains on disk.
const uint32_t kDay = 86400;
const uint32_t k20240610 = 1717977600;

// The members outlive the destructor's body, so the master is closed while its folder still
// stands.
struct Fixture {
  vxtest::TempFolder dir;
  ProxyProfile* profile = ProxyProfile_New();
  Fixture() {
    Engine_SetProgramFolder(dir.path() + "\\");
    // CreateDirectoryA makes one level at a time, so the parent has to come first.
    CreateDirectoryA(dir.file("vxm_prox").c_str(), nullptr);
    CreateDirectoryA(dir.file("vxm_prox\\datfiles").c_str(), nullptr);
    strcpy(profile->name, "0000001A");
    strcpy(profile->extension, "prx");
    profile->Brisklane = BRISKLANE_FILES;
    profile->firstLogTime = k20240610 + 3600;
    profile->lastLogTime = k20240610 + 2 * kDay + 60;
  }
  ~Fixture() {
    MasterDB_CloseCurrent();
    ProxyProfile_Free(profile);
  }
  // With no name this gives the day folder itself, without a trailing backslash.
  std::string daily(const std::string& name = "") const {
    return dir.file("vxm_prox\\datfiles\\0000001A.prx.dat\\daily" + (name.empty() ? "" : "\\" + name));
  }
};

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(ProxyDatabase, FoldersOfTheProfileAndItsPeriods) {
  Fixture f;
  char folder[MAX_PATH], path[MAX_PATH];
  ConstructBrisklanePath("0000001A.prx", folder, path, 3);
  EXPECT_EQ(std::string(folder), f.dir.file("vxm_prox\\datfiles\\0000001A.prx.dat"));
  EXPECT_EQ(std::string(path), f.dir.file("vxm_prox\\datfiles\\0000001A.prx.dat\\quartrly"));
  EXPECT_EQ(ProxDatabaseOwner(f.profile).folder, std::string(folder));
}

TEST(ProxyDatabase, OpensOverTheLogSpanAndReadsTheStoredSpan) {
  Fixture f;
  MasterDB* db = ProxMasterDB_Open(f.profile, k20240610 + 3600, k20240610 + 2 * kDay + 60, 1);
  ASSERT_NE(db, nullptr);
  MasterRecord r;
  ASSERT_EQ(MasterDB_FindUpdateRecord(db, k20240610 + 3600, &r), 1);
  EXPECT_STREQ(r.FileName, "66664200.dat");
  // Records count from 0, so this is 11 June. Reading it also makes it the record that the rewrite
  // below replaces.
  MasterDB_SeekRecord(db, 1);
  ASSERT_EQ(MasterDB_ReadRecord(db, &r), 1);
  r.CurrentTime = r.StartTime + 500;
  ASSERT_EQ(MasterDB_RewriteRecord(db, &r), 1);
  MasterDB_Close(db);
  // The span runs from 01:00 on 10 June to 00:01 on 12 June and so touches three days, one 64-byte
  // step for each.
  EXPECT_EQ(f.dir.read("vxm_prox\\datfiles\\0000001A.prx.dat\\daily\\master.dat").size(), 448u + 3 * 64);

  ProxGetDatabaseTimeSpan(f.profile);
  // Only record 1 has a CurrentTime, so the span starts at its day and ends 500 seconds in; the
  // empty days around it do not widen it.
  EXPECT_EQ(f.profile->databaseFirstTime, k20240610 + kDay);
  EXPECT_EQ(f.profile->databaseLastTime, k20240610 + kDay + 500);
  f.profile->Brisklane = BRISKLANE_NONE;
  ProxGetDatabaseTimeSpan(f.profile);
  EXPECT_EQ(f.profile->databaseFirstTime, 0);
  // Without a database the open gives null even though the last argument asks for creation.
  EXPECT_EQ(ProxMasterDB_Open(f.profile, k20240610, k20240610, 1), nullptr);
}

// A day saved beside its master record and loaded back by it; a record that
// holds nothing reads no file.
TEST(ProxyDatabase, DaysAreSavedAndLoadedByTheirRecords) {
  Fixture f;
  MasterDB* db = ProxMasterDB_Open(f.profile, k20240610, k20240610 + kDay, 1);
  ASSERT_NE(db, nullptr);
  MasterRecord r;
  ASSERT_EQ(MasterDB_ReadRecord(db, &r), 1);
  ProxAnalysisTables* tables = ProxAllocAnalysisTables();
  ASSERT_NE(ProxAddTableItem(&tables->Sections[PROX_TopVisitedSites], "www.example.com"), 0u);
  tables->Template.Hits[0] = 3;
  EXPECT_EQ(ProxSaveDay(db, r, tables), kIntervalSaved);
  ProxFreeAnalysisTables(tables, 0);
  EXPECT_TRUE(Exists(f.daily("66664200.dat")));

  ProxAnalysisTables* back = nullptr;
  // The file exists by now, but r still has a CurrentTime of zero, and the record decides.
  EXPECT_EQ(ProxLoadDay(db, r, &back), kIntervalNothingStored);
  // Only this copy changes; the load goes by the record it is handed, not by the one in the
  // master.
  r.CurrentTime = r.StartTime + 10;
  ASSERT_EQ(ProxLoadDay(db, r, &back), kIntervalLoaded);
  EXPECT_EQ(back->Template.Hits[0], 3u);
  EXPECT_EQ(back->Sections[PROX_TopVisitedSites].vxCount, 1u);
  ProxFreeAnalysisTables(back, 0);
  MasterRecord next;
  ASSERT_EQ(MasterDB_ReadRecord(db, &next), 1);
  next.CurrentTime = next.StartTime + 1;
  EXPECT_EQ(ProxLoadDay(db, next, &back), kIntervalNoFile);
  MasterDB_Close(db);
}

TEST(ProxyDatabase, DeletionTouchesOnlyTheDatabasesOwnFiles) {
  Fixture f;
  MasterDB* db = ProxMasterDB_Open(f.profile, k20240610, k20240610 + kDay, 1);
  ASSERT_NE(db, nullptr);
  // A damaged record that names a file outside the folder.
  MasterRecord r;
  ASSERT_EQ(MasterDB_ReadRecord(db, &r), 1);
  // From the day folder this leads one level up, to the keep.dat written below.
  strcpy(r.FileName, "..\\keep.dat");
  ASSERT_EQ(MasterDB_RewriteRecord(db, &r), 1);
  MasterDB_Close(db);
  f.dir.write("vxm_prox\\datfiles\\0000001A.prx.dat\\keep.dat", "x");
  f.dir.write("vxm_prox\\datfiles\\0000001A.prx.dat\\daily\\66664200.dat", "day");
  f.dir.write("vxm_prox\\datfiles\\0000001A.prx.dat\\daily\\66679380.dat", "day");

  ProxDeleteRealtimeDatabase(f.profile);
  // No record names this file any more, since its own was overwritten above, yet it must go too.
  EXPECT_FALSE(Exists(f.daily("66664200.dat")));
  EXPECT_FALSE(Exists(f.daily("66679380.dat")));
  EXPECT_FALSE(Exists(f.daily("master.dat")));
  EXPECT_FALSE(Exists(f.daily()));
  EXPECT_TRUE(Exists(f.dir.file("vxm_prox\\datfiles\\0000001A.prx.dat\\keep.dat")));
}

const char kSavingEvent[] = "vx_proxy_db_saving";

// The writer of the save-kill test: with VX_SAVE_KILL_FOLDER set it saves
// growing days into that program folder's database until it is ended from
// outside; otherwise it does nothing.
TEST(ProxyDatabaseWriter, SavesDaysUntilKilled) {
  char folder[MAX_PATH];
  // Skipping matters in an ordinary run, because the loop below has no end of its own.
  if (!GetEnvironmentVariableA("VX_SAVE_KILL_FOLDER", folder, sizeof folder)) GTEST_SKIP();
  Engine_SetProgramFolder(std::string(folder) + "\\");
  ProxyProfile* profile = ProxyProfile_New();
  strcpy(profile->name, "0000001A");
  strcpy(profile->extension, "prx");
  profile->Brisklane = BRISKLANE_FILES;
  MasterDB* db = ProxMasterDB_Open(profile, k20240610, k20240610 + 2 * kDay, 1);
  ASSERT_NE(db, nullptr);
  HANDLE saving = OpenEventA(EVENT_MODIFY_STATE, FALSE, kSavingEvent);
  for (uint32_t round = 1;; ++round) {
    // Rounds 1, 2, 3 go to records 1, 2, 0, so from round 4 on existing day files are replaced.
    MasterDB_SeekRecord(db, round % 3);
    MasterRecord r;
    ASSERT_EQ(MasterDB_ReadRecord(db, &r), 1);
    ProxAnalysisTables* tables = ProxAllocAnalysisTables();
    for (uint32_t i = 0; i < 200 + round % 400; ++i)
      ProxAddTableItem(&tables->Sections[PROX_TopVisitedSites], ("site" + std::to_string(i)).c_str());
    // The day is saved before its master record is rewritten. The other way round, an end between
    // the two steps could leave a record that claims data with no file behind it.
    ASSERT_EQ(ProxSaveDay(db, r, tables), kIntervalSaved);
    ProxFreeAnalysisTables(tables, 0);
    // The round number is stored as seconds past the start, which lets the parent read how far the
    // writer came.
    r.CurrentTime = r.StartTime + round;
    ASSERT_EQ(MasterDB_RewriteRecord(db, &r), 1);
    if (round == 1) SetEvent(saving);
  }
}

// A save ended from outside at 20 random moments: master.dat stays whole
// and every day it says holds data loads.
TEST(ProxyDatabase, SavesKilledFromOutsideLeaveEveryDayLoadable) {
  Fixture f;
  char self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
  SetEnvironmentVariableA("VX_SAVE_KILL_FOLDER", f.dir.path().c_str());
  // Auto-reset, so each wait uses up the signal and the next writer has to give its own. It must
  // exist before the writer tries to open it.
  HANDLE saving = CreateEventA(nullptr, FALSE, FALSE, kSavingEvent);
  ASSERT_NE(saving, nullptr);
  std::mt19937 random(48);
  uint32_t rounds = 0;
  for (int kill = 0; kill < 20; ++kill) {
    std::string command = std::string("\"") + self + "\" --gtest_filter=ProxyDatabaseWriter.*";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    // Into the saves, past the first.
    HANDLE waits[] = {saving, process.hProcess};
    // Waiting on the process as well makes a writer that ends early fail here at once, not after a
    // minute.
    ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, 60000), WAIT_OBJECT_0);
    Sleep(random() % 300);
    TerminateProcess(process.hProcess, 9);
    // TerminateProcess returns before the process is gone; its files are read only after it has
    // ended.
    WaitForSingleObject(process.hProcess, 10000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // A process that had already ended keeps its own exit code, so 9 shows that the kill did it.
    ASSERT_EQ(code, 9u) << "the writer ended by itself";

    EXPECT_EQ(f.dir.read("vxm_prox\\datfiles\\0000001A.prx.dat\\daily\\master.dat").size(), 448u + 3 * 64);
    MasterDB* db = ProxMasterDB_Open(f.profile, k20240610, k20240610 + 2 * kDay, 1);
    ASSERT_NE(db, nullptr);
    MasterRecord r;
    while (MasterDB_ReadRecord(db, &r)) {
      ProxAnalysisTables* day = nullptr;
      if (r.CurrentTime) {
        EXPECT_EQ(ProxLoadDay(db, r, &day), kIntervalLoaded) << kill << " " << r.FileName;
      }
      // A record with a CurrentTime of zero fails this test, so the unsigned subtraction cannot
      // wrap.
      if (r.CurrentTime > r.StartTime + rounds) rounds = r.CurrentTime - r.StartTime;
      ProxFreeAnalysisTables(day, 0);
    }
    MasterDB_Close(db);
  }
  // Later tests in this process must not see the variable, or the writer would start its endless
  // loop here.
  SetEnvironmentVariableA("VX_SAVE_KILL_FOLDER", nullptr);
  CloseHandle(saving);
  // The signal comes after round 1, so a larger figure shows that some kill landed beyond the
  // first save.
  EXPECT_GT(rounds, 1u);
}

}  // namespace
