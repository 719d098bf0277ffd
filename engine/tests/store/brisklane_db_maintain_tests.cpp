// Freeing days of a file database: the chosen days lose their interval
// files and keep their records, every other day stays byte for byte, and a
// stored name never points the deletion outside the database's folder.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "quillan_db.h"
#include "realtime_fixture.h"

namespace {

uint32_t DayN(int n) { return kDay + static_cast<uint32_t>(n) * 86400u; }

class DatabaseDays : public Realtime {};

TEST_F(DatabaseDays, ChosenDaysAreFreedInPlaceAndOnlyTheirOwnFilesGo) {
  std::string text;
  for (int d = 0; d < 10; ++d)
    for (int k = 1; k <= 3; ++k) text += ClfLine("192.0.2." + std::to_string(k), DayN(d) + 3600u * k, "/p.html", 100);
  Append(text);
  for (int i = 0; i < 40 && RIR_UpdateRealtime(&host, profile, Progress) == REALTIME_CALL_AGAIN; ++i) {
  }
  uint32_t days[16] = {};
  ASSERT_EQ(RIR_GetDatabaseDays(profile, days, 16), 10);
  for (int d = 0; d < 10; ++d) EXPECT_EQ(days[d], DayN(d));

  // A record whose name field leads out of the folder, and a file there.
  const std::string masterPath = program.file("db\\daily\\master.dat");
  std::string master = Read(masterPath);
  const size_t record2 = 448 + 64 * 2;
  ASSERT_EQ(memcmp(master.data() + record2 + 20, &days[2], 4), 0);
  memset(&master[record2], 0, 20);
  memcpy(&master[record2], "..\\x.dat", 8);
  HANDLE f = CreateFileA(masterPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(f, master.data(), static_cast<DWORD>(master.size()), &n, nullptr);
  CloseHandle(f);
  const std::string outside = program.file("db\\x.dat");
  f = CreateFileA(outside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(f);

  std::map<int, std::string> stored;
  for (int d = 0; d < 10; ++d) stored[d] = Read(DayFile(DayN(d)));
  std::set<int> held = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const struct {
    uint32_t first, second;
    int rule;
    std::set<int> freed;
  } cases[] = {
      {DayN(2), 0, RIR_DAYS_EQUAL, {2}},
      {DayN(2), 0, RIR_DAYS_BEFORE, {0, 1}},  // the day of the date itself stays
      {DayN(5), DayN(5), RIR_DAYS_BETWEEN, {}},
      {DayN(5), DayN(8), RIR_DAYS_BETWEEN, {6, 7}},
      {DayN(8), 0, RIR_DAYS_AFTER, {9}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RIR_DeleteDatabaseDays(profile, c.first, c.second, c.rule), static_cast<int>(c.freed.size()));
    for (int d : c.freed) held.erase(d);
    const int count = RIR_GetDatabaseDays(profile, days, 16);
    std::set<int> listed;
    for (int i = 0; i < count; ++i) listed.insert(static_cast<int>((days[i] - kDay) / 86400));
    EXPECT_EQ(listed, held) << c.rule;
    EXPECT_EQ(Read(masterPath).size(), master.size());
    for (int d = 0; d < 10; ++d) {
      if (held.count(d)) EXPECT_TRUE(Read(DayFile(DayN(d))) == stored[d]) << d;
      else EXPECT_EQ(GetFileAttributesA(DayFile(DayN(d)).c_str()), INVALID_FILE_ATTRIBUTES) << d;
    }
    EXPECT_EQ(Record(DayN(2)).CurrentTime, 0u);
  }
  EXPECT_NE(GetFileAttributesA(outside.c_str()), INVALID_FILE_ATTRIBUTES) << "a file outside the folder went";

  // Databases in ODBC tables and profiles without one hold no days here.
  for (uint16_t kind : {BRISKLANE_ODBC, BRISKLANE_NONE}) {
    profile->BrisklaneFlag = kind;
    EXPECT_EQ(RIR_GetDatabaseDays(profile, days, 16), 0);
    EXPECT_EQ(RIR_DeleteDatabaseDays(profile, DayN(3), 0, RIR_DAYS_EQUAL), -1);
  }
  profile->BrisklaneFlag = BRISKLANE_FILES;
}

}  // namespace
