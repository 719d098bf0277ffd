// The Windows layer: whole-file replacement, errors naming the call, bounded
// copies, and the exception barrier of exports.
#include <gtest/gtest.h>
#include <windows.h>

#include <new>
#include <stdexcept>
#include <string>

#include "vx_testkit.h"
#include "vx_win_barrier.h"
#include "vx_win_file.h"
#include "vx_win_text.h"

namespace {

// Nothing but the target in the folder: no temporary file is left behind.
int FilesIn(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
  do {
    // Skipping directories also skips the "." and ".." entries.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++n;
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return n;
}

TEST(ReplaceFile, NewAndExistingTargetsTakeTheWholeTextAndLeaveNoTemporaryFile) {
  for (vxw::Durability durability : {vxw::Durability::kDisk, vxw::Durability::kRunScratch}) {
    vxtest::TempFolder dir;
    const std::string path = dir.file("list.txt");
    // The order matters: the first text creates the file, the empty one must leave nothing of it,
    // and the long one then grows it again.
    for (const std::string& text : {std::string("first\r\n"), std::string(), std::string(70000, 'x')}) {
      vxw::WinError error;
      ASSERT_TRUE(vxw::ReplaceFileWhole(path, text, &error, durability)) << error.Text();
      EXPECT_EQ(dir.read("list.txt"), text);
      EXPECT_EQ(FilesIn(dir.path()), 1);
    }
  }
}

TEST(ReplaceFile, AFailedReplaceKeepsTheOldFileAndNamesTheCallPathAndError) {
  vxtest::TempFolder dir;
  const std::string path = dir.write("held.txt", "old");
  // Another program holds the target without delete sharing: the move fails.
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  vxw::WinError error;
  EXPECT_FALSE(vxw::ReplaceFileWhole(path, std::string("new"), &error));
  CloseHandle(held);
  // Creating and writing the temporary file succeed, so the error comes from the last step and
  // names the target, not the temporary file.
  EXPECT_EQ(error.call, "MoveFileExA");
  EXPECT_EQ(error.path, path);
  EXPECT_NE(error.code, 0u);
  EXPECT_NE(error.Text().find(path), std::string::npos);
  EXPECT_EQ(dir.read("held.txt"), "old");
  EXPECT_EQ(FilesIn(dir.path()), 1);

  // A folder that does not exist fails at the first step.
  vxw::WinError missing;
  EXPECT_FALSE(vxw::ReplaceFileWhole(dir.file("no\\such\\x.txt"), std::string("x"), &missing));
  EXPECT_EQ(missing.call, "CreateFileA");
  // Creation errors carry the folder, because the temporary name means nothing to the caller.
  EXPECT_EQ(missing.path, dir.file("no\\such"));
  EXPECT_TRUE(missing);
}

TEST(ReplaceFile, AnUncommittedTempFileIsDeleted) {
  vxtest::TempFolder dir;
  const std::string path = dir.write("db.dat", "old");
  {
    vxw::TempFile temp;
    ASSERT_TRUE(temp.Create(path));
    ASSERT_TRUE(vxw::WriteAll(temp.handle(), "half", 4));
    // The old target and the half-written file exist side by side until the scope ends; the
    // destructor then closes and deletes the second.
    EXPECT_EQ(FilesIn(dir.path()), 2);
  }
  EXPECT_EQ(FilesIn(dir.path()), 1);
  EXPECT_EQ(dir.read("db.dat"), "old");
}

TEST(WinErrorText, NamesCallPathCodeAndTheSystemText) {
  vxw::WinError e{"ReadFile", "C:\\logs\\a.log", ERROR_ACCESS_DENIED};
  const std::string text = e.Text();
  // Searching backwards from position 0 makes this a prefix test. The system's own wording after
  // the number depends on its language and is left unchecked.
  EXPECT_EQ(text.rfind("ReadFile C:\\logs\\a.log: error 5", 0), 0u) << text;
  EXPECT_FALSE(vxw::WinError{});
  SetLastError(0);
  // With the last error at 0, the failure still gets a nonzero code, so it converts to true.
  EXPECT_EQ(vxw::WinError::Last("ReadFile", "x").code, static_cast<DWORD>(ERROR_GEN_FAILURE));
}

TEST(BoundedCopy, CutsToTheBufferAndAlwaysTerminates) {
  struct Case {
    const char* source;
    const char* expect;
    bool fits;
  };
  const Case cases[] = {{"abc", "abc", true}, {"abcde", "abcd", false}, {"abcd", "abcd", true},
                        {"", "", true},       {nullptr, "", true}};
  for (const Case& c : cases) {
    // Five bytes hold four characters and the terminator: "abcd" just fits, "abcde" loses its last
    // letter and reports false. A null source counts as an empty text that fitted.
    char buffer[5];
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(vxw::CopyBounded(buffer, c.source), c.fits) << (c.source ? c.source : "null");
    EXPECT_STREQ(buffer, c.expect);
  }
  char* copy = vxw::DuplicateText("label");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "label");
  free(copy);
  EXPECT_EQ(vxw::DuplicateText(nullptr), nullptr);
}

// An export as a library writes one, with a last-error text of its own.
char g_last[64];
// Adapts DescribeCurrentException to the one-argument form the barrier calls. It runs inside the
// barrier's catch block, where the exception is still active.
void RecordFailure(const char* function) noexcept { vxw::DescribeCurrentException(function, g_last, sizeof g_last); }

int WINAPI SampleExport(int what) try {
  if (what == 1) throw std::bad_alloc();
  if (what == 2) throw std::runtime_error("table full");
  // An int has no what(), so it reaches the catch-all and gets the general text.
  if (what == 3) throw 7;
  return 1;
} VXW_EXPORT_BARRIER(RecordFailure, -1)

void WINAPI SampleVoidExport() try {
  // The barrier gets no failure value here, so its return statement is empty, as a void function
  // needs.
  throw std::bad_alloc();
} VXW_EXPORT_BARRIER(vxw::SetLastErrorFromException)

TEST(ExportBarrier, StopsEveryExceptionWithTheFailureValueAndText) {
  struct Case {
    int what;
    int result;
    const char* text;
  };
  const Case cases[] = {{0, 1, ""},
                        {1, -1, "SampleExport: out of memory"},
                        {2, -1, "SampleExport: table full"},
                        {3, -1, "SampleExport: unexpected failure"}};
  for (const Case& c : cases) {
    // Cleared for each case, so that the successful call, which never enters the barrier, is seen
    // to leave the text empty.
    g_last[0] = '\0';
    EXPECT_EQ(SampleExport(c.what), c.result);
    EXPECT_STREQ(g_last, c.text);
  }
  // Starting from 0 shows that the code read afterwards was set by the barrier.
  SetLastError(0);
  SampleVoidExport();
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

}  // namespace
