// Strings, the C++ text and file classes, passwords, the scheduler log and
// the system helpers, called as the program and the modules call them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vx_testkit.h"
#include "vx_ui.h"
#include "vx_ui_tests_res.h"

namespace {
// A null module name yields the executable of the running process, so string, dialog and bitmap
// ids from the test resources are looked up in the test program itself.
HINSTANCE Self() { return GetModuleHandleA(nullptr); }

// The conversion to std::string copies the path while the local buffer is still alive, so the
// caller may keep the result.
std::string Folder() {
  char f[VXUI_PATH_LEN];
  return VXUI_GetLocalDirectory(nullptr, f);
}
}  // namespace

TEST(Strings, GetStringWithAndWithoutBuffer) {
  char buf[VXUI_STRING_LEN];
  EXPECT_STREQ(VXUI_GetString(IDS_TEST_TEXT, Self(), buf), "Report on your web site");
  // Without a buffer the text is the library's and stays put across calls.
  const char* kept = VXUI_GetString(IDS_TEST_TEXT, Self(), nullptr);
  EXPECT_STREQ(kept, "Report on your web site");
  // EXPECT_EQ on two char pointers compares addresses, not text. It fails if the second call hands
  // out a different buffer with the same words.
  EXPECT_EQ(VXUI_GetString(IDS_TEST_TEXT, Self(), nullptr), kept);
  // With or without a buffer, an unknown id gives an empty string and not null, so callers can use
  // the result unchecked.
  EXPECT_STREQ(VXUI_GetString(IDS_TEST_MISSING, Self(), buf), "");
  EXPECT_STREQ(VXUI_GetString(IDS_TEST_MISSING, Self(), nullptr), "");
}

// Registrations stack. German covers French, the first Unregister uncovers French again, the
// second leaves nothing, and a third has nothing to remove and returns FALSE. Each successful
// Register must be paired with an Unregister, or the language leaks into later tests.
TEST(Strings, RuntimeLanguageFollowsRegistration) {
  ASSERT_TRUE(VXUI_Register(MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH)));
  EXPECT_STREQ(VXUI_ReadRuntimeLanguage(), "french");
  ASSERT_TRUE(VXUI_Register(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)));
  EXPECT_STREQ(VXUI_ReadRuntimeLanguage(), "german");
  EXPECT_TRUE(VXUI_Unregister());
  EXPECT_STREQ(VXUI_ReadRuntimeLanguage(), "french");
  EXPECT_TRUE(VXUI_Unregister());
  // Nothing registered and no VEXLANE.INI beside the tests.
  EXPECT_STREQ(VXUI_ReadRuntimeLanguage(), "english");
  EXPECT_FALSE(VXUI_Unregister());
}

TEST(CStringClass, EditsAndSearches) {
  CString s("Hello, World");
  EXPECT_EQ(s.GetLength(), 12);
  EXPECT_EQ(s.Find('o'), 4);
  // The search starts at 5, past the 'o' at 4, and the result still counts from the start of the
  // string: 8, not 3.
  EXPECT_EQ(s.Find("o", 5), 8);
  EXPECT_EQ(s.Find("xyz"), -1);
  EXPECT_EQ(s.FindNoCase("WORLD"), 7);
  EXPECT_EQ(s.ReverseFind('o'), 8);
  EXPECT_EQ(s.ReverseFind('q'), -1);
  EXPECT_STREQ(s.Mid(7), "World");
  EXPECT_STREQ(s.Mid(7, 3), "Wor");
  // A start past the 12 characters gives an empty string, and a count larger than the length, as
  // in Right(99), gives the whole string.
  EXPECT_STREQ(s.Mid(40, 3), "");
  EXPECT_STREQ(s.Left(5), "Hello");
  EXPECT_STREQ(s.Right(5), "World");
  EXPECT_STREQ(s.Right(99), "Hello, World");
  EXPECT_EQ(s.CompareNoCase("hello, world"), 0);
  EXPECT_NE(s.Compare("hello, world"), 0);
  EXPECT_TRUE(CString("a") < CString("b"));
  EXPECT_TRUE(CString("B") < CString("a"));  // with case, as strcmp

  CString t("a%%b%%A%%b");
  // Replace returns the number of replacements. The percent signs are plain text here, not a
  // format escape, so the three pairs turn into three dashes.
  EXPECT_EQ(t.Replace("%%", "-"), 3);
  EXPECT_STREQ(t, "a-b-A-b");
  // Both 'a' and 'A' match, and the replacement is longer than the match, so the string has to
  // grow from 7 to 9 characters.
  EXPECT_EQ(t.ReplaceNoCase("a", "xx"), 2);
  EXPECT_STREQ(t, "xx-b-xx-b");
  EXPECT_EQ(t.ReplaceFirst("b", "B"), 1);
  EXPECT_STREQ(t, "xx-B-xx-b");
  // An empty search text matches nothing; the string stays as it is and the count is 0.
  EXPECT_EQ(t.Replace("", "z"), 0);
  t.MakeLower();
  EXPECT_STREQ(t, "xx-b-xx-b");

  CString f;
  f.Format("%s=%d", "Hits", 1234567);
  EXPECT_STREQ(f, "Hits=1234567");
  f += "!";
  EXPECT_STREQ(f + "?", "Hits=1234567!?");
  std::string big(5000, 'x');
  f.Format("%s", big.c_str());  // longer than any fixed buffer
  EXPECT_EQ(f.GetLength(), 5000);
  f.Empty();
  EXPECT_TRUE(f.IsEmpty());

  CString r;
  EXPECT_TRUE(r.LoadStringA(IDS_TEST_TEXT, Self()));
  EXPECT_STREQ(r, "Report on your web site");
  // A failed load clears the string, so the text loaded just before must not survive it.
  EXPECT_FALSE(r.LoadStringA(IDS_TEST_MISSING, Self()));
  EXPECT_STREQ(r, "");
}

TEST(CFileClass, ReadsWritesSeeksAndCuts) {
  vxtest::TempFolder tmp;
  std::string path = tmp.file("lang.rpl");
  {
    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(f.Write("0123456789", 10));
    EXPECT_EQ(f.GetPosition(), 10);
    EXPECT_EQ(f.GetLength(), 10);
    EXPECT_EQ(f.Seek(4, CFile::begin), 4);
    // The buffer starts zero-filled, so the three bytes read below are followed by a terminator
    // and can be compared as a string.
    char buf[8] = "";
    EXPECT_EQ(f.Read(buf, 3), 3u);
    EXPECT_STREQ(buf, "456");
    // The read left the position at 7, beyond the new end. Cutting the file to 6 bytes must bring
    // the position to 6 as well, and a read from there finds the end of the file and returns 0
    // bytes.
    EXPECT_TRUE(f.SetLength(6));
    EXPECT_EQ(f.GetLength(), 6);
    EXPECT_EQ(f.GetPosition(), 6);
    EXPECT_EQ(f.Read(buf, 3), 0u);
    EXPECT_TRUE(f.Flush());
    // Destruction closes: the file can then be opened without sharing.
  }
  CFile again;
  ASSERT_TRUE(again.Open(path.c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0));
  EXPECT_EQ(again.GetLength(), 6);
  again.Close();
  // A failed Open leaves the object without a file. Length is then -1, and Read returns 0 even
  // though it is given a null buffer.
  EXPECT_FALSE(again.Open(tmp.file("missing.rpl").c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
  EXPECT_EQ(again.GetLength(), -1);
  EXPECT_EQ(again.Read(nullptr, 1), 0u);
}

TEST(Passwords, RoundTripAndStoredFormIsNotClear) {
  const std::string longest(81, 'z');  // the longest the profile files hold
  // The cases cover an empty password, an ordinary one, characters that have a meaning in INI
  // files, bytes above 0x7F and the greatest length. The stored form of all of them must fit
  // VXUI_PASSWORD_LEN.
  for (const char* plain : {"", "s3cret", "p@ss w=rd;#[x]", "\xE9t\xE9", longest.c_str()}) {
    char stored[VXUI_PASSWORD_LEN], back[VXUI_PASSWORD_LEN];
    ASSERT_TRUE(VXUI_EncryptPassword(plain, stored, sizeof stored)) << plain;
    // The empty password is left out because strstr finds an empty string in any text.
    if (*plain) {
      EXPECT_EQ(strstr(stored, plain), nullptr) << stored;
    }
    // The stored form is safe in an INI value.
    EXPECT_EQ(strpbrk(stored, ";=[]\r\n\" "), nullptr) << stored;
    ASSERT_TRUE(VXUI_DecryptPassword(stored, back, sizeof back));
    EXPECT_STREQ(back, plain);
  }
}

TEST(Passwords, ClearTextFromOlderFilesReadsAsIsAndBuffersAreBounded) {
  char out[VXUI_PASSWORD_LEN];
  ASSERT_TRUE(VXUI_DecryptPassword("plainpass", out, sizeof out));
  EXPECT_STREQ(out, "plainpass");
  ASSERT_TRUE(VXUI_DecryptPassword("~zz", out, sizeof out));  // not hex: clear text
  EXPECT_STREQ(out, "~zz");
  char small[8];
  // The 15 characters cannot fit in 8 bytes. The call must fail and leave an empty string, not a
  // cut password that a caller might go on to store.
  EXPECT_FALSE(VXUI_EncryptPassword("longer password", small, sizeof small));
  EXPECT_STREQ(small, "");
  // This is read as clear text, so its 22 characters need 23 bytes and the same rule applies to
  // decryption.
  EXPECT_FALSE(VXUI_DecryptPassword("much longer than eight", small, sizeof small));
  EXPECT_STREQ(small, "");
}

TEST(SchedulerLog, LivesBesideTheProgramAndAppendsLines) {
  char name[VXUI_PATH_LEN];
  VXUI_GetScheduleLogFilename(nullptr, name);
  EXPECT_EQ(std::string(name), Folder() + "SCHEDULE.LOG");
  // The log is appended to and compared as a whole below, so lines left by an earlier run have to
  // go first.
  DeleteFileA(name);

  ASSERT_TRUE(VXUI_CreateSchedulerLogFile(Self()));
  EXPECT_NE(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES);
  // The program's line (no line end), a module's line with its own end, and
  // a module's line given with its source name.
  EXPECT_TRUE(VXUI_WriteSchedulerLogFile(Self(), "12/13/26 01:20:00\t\tMy Site", nullptr));
  EXPECT_TRUE(VXUI_WriteSchedulerLogFile(Self(), "\tFailed\r\n\t/r x", nullptr));
  EXPECT_TRUE(VXUI_WriteSchedulerLogFile(Self(), "Devu Veredari", "12/13/26 01:20:05, Timed out -- www.example.com"));
  // Creating again keeps what is there.
  ASSERT_TRUE(VXUI_CreateSchedulerLogFile(Self()));

  // Sharing for reading alone makes this open fail while another handle can still write to the
  // file, so the log calls must have closed theirs.
  HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The array is zero-filled and one byte is held back from the read, so the text is terminated
  // whatever its length.
  char text[512] = "";
  DWORD got = 0;
  ReadFile(h, text, sizeof text - 1, &got, nullptr);
  CloseHandle(h);
  // A CR LF is added after each of the three texts, the break inside the second is kept, and "/r"
  // is an ordinary slash and letter. When both texts are given, the last one is written and the
  // source name does not appear.
  EXPECT_STREQ(text,
               "12/13/26 01:20:00\t\tMy Site\r\n"
               "\tFailed\r\n\t/r x\r\n"
               "12/13/26 01:20:05, Timed out -- www.example.com\r\n");
  EXPECT_FALSE(VXUI_WriteSchedulerLogFile(Self(), nullptr, nullptr));
  DeleteFileA(name);
}

TEST(Registry, FindsStringValuesOnly) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\VexlaneTest\\vx_ui", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &k, nullptr),
            ERROR_SUCCESS);
  // The size counts the terminator: 11 characters and a zero make 12. The same holds for the 9
  // characters and 10 bytes of the next value.
  RegSetValueExA(k, "RegisteredOwner", 0, REG_SZ, reinterpret_cast<const BYTE*>("Pat Example"), 12);
  // A null name sets the key's default value, which is read back below by passing an empty name.
  RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\Office"), 10);
  // Stored without its terminator, as some installers write them.
  RegSetValueExA(k, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcd"), 4);
  DWORD n = 7;
  RegSetValueExA(k, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
  RegCloseKey(k);

  const char* key = "Software\\VexlaneTest\\vx_ui";
  char buf[64];
  EXPECT_TRUE(VXUI_FindRegistryStringData(HKEY_CURRENT_USER, key, "RegisteredOwner", buf, sizeof buf));
  EXPECT_STREQ(buf, "Pat Example");
  EXPECT_TRUE(VXUI_FindRegistryStringData(HKEY_CURRENT_USER, key, "", buf, sizeof buf));
  EXPECT_STREQ(buf, "C:\\Office");
  EXPECT_TRUE(VXUI_FindRegistryStringData(HKEY_CURRENT_USER, key, "Bare", buf, sizeof buf));
  EXPECT_STREQ(buf, "abcd");
  // The four characters need five bytes with the terminator. A buffer of four is refused and
  // emptied, never filled without an end.
  EXPECT_FALSE(VXUI_FindRegistryStringData(HKEY_CURRENT_USER, key, "Bare", buf, 4));  // no room for the end
  EXPECT_STREQ(buf, "");
  // The value exists but is a REG_DWORD, so it is reported as not found, just like a missing value
  // or a missing key.
  EXPECT_FALSE(VXUI_FindRegistryStringData(HKEY_CURRENT_USER, key, "Number", buf, sizeof buf));
  EXPECT_FALSE(VXUI_FindRegistryStringData(HKEY_CURRENT_USER, key, "Missing", buf, sizeof buf));
  EXPECT_FALSE(VXUI_FindRegistryStringData(HKEY_CURRENT_USER, "Software\\VexlaneTest\\none", "x", buf, sizeof buf));
  char small[5];
  EXPECT_FALSE(VXUI_FindRegistryStringData(HKEY_CURRENT_USER, key, "RegisteredOwner", small, sizeof small));
  EXPECT_STREQ(small, "");
  // The checks after the key is created are all EXPECT, so a failing one still reaches this
  // cleanup.
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\VexlaneTest");
}

TEST(Paths, LocalDirectoryAndFullFilenames) {
  std::string folder = Folder();
  ASSERT_FALSE(folder.empty());
  // Callers append a bare file name to this folder, as the log test does, so the trailing
  // backslash is part of the contract.
  EXPECT_EQ(folder.back(), '\\');
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  // Searching backwards from position 0 can match at the start alone, which makes this a prefix
  // test.
  EXPECT_EQ(std::string(exe).rfind(folder, 0), 0u);

  // The join must hold exactly one backslash whether the folder, the name or both bring one. An
  // empty folder or an empty name adds none.
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  } cases[] = {
      {"C:\\Vexlane\\", "vexlane.ini", "C:\\Vexlane\\vexlane.ini"},
      {"C:\\Vexlane", "vxm_alrt\\queue", "C:\\Vexlane\\vxm_alrt\\queue"},
      {"C:\\Vexlane\\", "\\help\\x.hlp", "C:\\Vexlane\\help\\x.hlp"},
      {"", "a.txt", "a.txt"},
      {"C:\\Vexlane", "", "C:\\Vexlane"},
  };
  for (const auto& c : cases) {
    char out[VXUI_PATH_LEN];
    EXPECT_STREQ(VXUI_ConstructFullFilename(c.folder, c.name, out), c.joined);
  }
  // The folder's own buffer as output, and a join longer than the buffer.
  char inplace[VXUI_PATH_LEN] = "C:\\Vexlane";
  VXUI_ConstructFullFilename(inplace, "vxm_alrt", inplace);
  VXUI_ConstructFullFilename(inplace, "datfiles", inplace);
  EXPECT_STREQ(inplace, "C:\\Vexlane\\vxm_alrt\\datfiles");
  std::string longName(400, 'n');
  char out[VXUI_PATH_LEN];
  // The full join would be 4 + 1 + 400 = 405 characters. It is cut to the buffer and terminated,
  // not refused.
  VXUI_ConstructFullFilename("C:\\x", longName.c_str(), out);
  EXPECT_EQ(strlen(out), VXUI_PATH_LEN - 1u);
}

TEST(Messages, PeekDispatchesPendingAndKeepsQuit) {
  // A lambda used as a window procedure cannot capture, so the counter has to be static.
  static int hits = 0;
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER + 7) ++hits;
    return DefWindowProcA(h, m, w, l);
  };
  wc.hInstance = Self();
  wc.lpszClassName = "VxuiPeekTest";
  RegisterClassA(&wc);
  HWND w = CreateWindowA("VxuiPeekTest", "", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, Self(), nullptr);
  ASSERT_NE(w, nullptr);
  PostMessageA(w, WM_USER + 7, 0, 0);
  PostMessageA(w, WM_USER + 7, 0, 0);
  // One call handles both posted messages and returns FALSE because no quit was among them.
  EXPECT_FALSE(VXUI_MyPeekMessage());
  EXPECT_EQ(hits, 2);
  PostQuitMessage(3);
  // TRUE reports the quit, which must stay in the queue with its exit code so that the program's
  // main loop can end on it.
  EXPECT_TRUE(VXUI_MyPeekMessage());
  MSG m;
  // Taking the WM_QUIT out checks that it was kept, and also stops it from ending a message loop
  // in a later test on this thread.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
  DestroyWindow(w);
}

TEST(Browser, RefusesAMissingLocalFile) {
  vxtest::TempFolder tmp;
  // Nothing was written to the new folder, so the file cannot exist. Empty and null names get the
  // same FALSE.
  EXPECT_FALSE(VXUI_ShowHTMDocument(nullptr, tmp.file("absent.htm").c_str()));
  EXPECT_FALSE(VXUI_ShowHTMDocument(nullptr, ""));
  EXPECT_FALSE(VXUI_ShowHTMDocument(nullptr, nullptr));
}
