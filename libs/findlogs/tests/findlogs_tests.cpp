// FindLogs.dll loaded by its full path and called as the web-log module
// calls it, over log folders planted where the servers keep them.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "findlogs.h"
#include "planted_logs.h"
#include "vx_testkit.h"

namespace {

// Runs the log search from outside, through the DLL's export, and checks the record it fills in
// and the texts it reports. Each test loads the DLL through Library, asserts that the export was
// found and plants its folders before it searches. Search hands the caller's Calls object to the
// callback through g_calls, so only one search can run at a time. The folders are planted in the
// machine's real system and program folders, so the tests need the right to write there.
struct Library {
  Library() : dll(LoadLibraryExA(vxtest::product_file("FindLogs.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {
    find = reinterpret_cast<FindLogsFindProc>(reinterpret_cast<void*>(GetProcAddress(dll, "FindLogs_Find")));
  }
  ~Library() {
    if (dll) FreeLibrary(dll);
  }
  HMODULE dll;
  FindLogsFindProc find = nullptr;
};

// The callback's calls, and the call at which it asks to stop (0: never).
struct Calls {
  std::vector<std::string> texts;
  size_t stop_at = 0;
};
Calls* g_calls = nullptr;

// A null text is stored as an empty string, so the call still counts. The text is stored before
// the count is compared: with stop_at 2, the first call returns 0 and the second returns 1.
int WINAPI Callback(HWND, const char* text) {
  g_calls->texts.push_back(text ? text : "");
  return g_calls->stop_at && g_calls->texts.size() >= g_calls->stop_at ? 1 : 0;
}

FindLogsRecord Search(Library& lib, Calls* calls) {
  FindLogsRecord record{};
  // lstrcpynA cuts a path that is too long for the field and still terminates it.
  lstrcpynA(record.program_folder, (vxtest::product_dir() + "\\").c_str(), sizeof record.program_folder);
  g_calls = calls;
  lib.find(0, nullptr, &record, Callback, 0);
  g_calls = nullptr;
  return record;
}

std::string Lower(std::string s) {
  CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

TEST(FindLogs, FindsPlantedLogsAsPatternsWithTheirSitesAndIgnoresOtherFiles) {
  Library lib;
  ASSERT_NE(lib.find, nullptr);
  char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
  DWORD size = sizeof computer;
  GetComputerNameA(computer, &size);

  // The two dated IIS files must come back as one pattern, ex*.log, and the error.log beside
  // access.log must not be listed. The Apache site is the ServerName without its port.
  const struct {
    bool iis, apache;
    int notes;
    std::vector<std::string> urls, sites;
    std::vector<int> kinds;
  } cases[] = {
      {true, true, 3,
       {planted::Folders::IisFolder() + "\\ex*.log", planted::Folders::ApacheRoot() + "\\logs\\access.log"},
       {Lower(computer), "www.example.org"},
       {11, 2}},
      {false, false, 3, {}, {}, {}},
  };
  for (const auto& c : cases) {
    planted::Folders folders(c.iis, c.apache, c.notes);
    Calls calls;
    const FindLogsRecord record = Search(lib, &calls);
    EXPECT_EQ(record.result, c.urls.empty() ? FINDLOGS_NOTHING : FINDLOGS_FOUND);
    ASSERT_EQ(record.count, c.urls.size());
    for (size_t i = 0; i < c.urls.size(); ++i) {
      EXPECT_EQ(Lower(record.logs[i].url), Lower(c.urls[i]));
      EXPECT_EQ(std::string(record.logs[i].site), c.sites[i]);
      EXPECT_EQ(record.logs[i].kind, c.kinds[i]);
      // The OR is 0 only when both strings are empty and dns_lookup is 0.
      EXPECT_EQ(record.logs[i].username[0] | record.logs[i].password[0] | record.logs[i].dns_lookup, 0);
    }
    // Each folder searched is reported by name.
    bool notes_reported = false;
    for (const std::string& t : calls.texts)
      notes_reported = notes_reported || Lower(t) == Lower("Searching " + planted::Folders::NotesFolder() + "...");
    EXPECT_EQ(notes_reported, c.notes > 0);
  }
}

TEST(FindLogs, StopsWhenTheCallbackAsksAndSaysSo) {
  Library lib;
  ASSERT_NE(lib.find, nullptr);
  planted::Folders folders(true, true, 3);
  for (size_t stop_at : {1, 2, 4}) {
    Calls calls;
    calls.stop_at = stop_at;
    const FindLogsRecord record = Search(lib, &calls);
    EXPECT_EQ(record.result, FINDLOGS_STOPPED) << stop_at;
    EXPECT_EQ(calls.texts.size(), stop_at) << "no call after the answer to stop";
  }
}

TEST(FindLogs, WithoutTheEngineInTheProgramFolderTheSearchFails) {
  Library lib;
  ASSERT_NE(lib.find, nullptr);
  // Logs are planted, so the failure comes from the missing engine and not from a lack of anything
  // to find.
  planted::Folders folders(true, false, 0);
  vxtest::TempFolder empty;
  FindLogsRecord record{};
  lstrcpynA(record.program_folder, (empty.path() + "\\").c_str(), sizeof record.program_folder);
  lib.find(0, nullptr, &record, nullptr, 0);
  EXPECT_EQ(record.result, FINDLOGS_FAILED);
  EXPECT_EQ(record.count, 0);
}

}  // namespace
