// Memory blocks, path parts, whole files, text scanning, dates, the owner and
// timers, through the library's exports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vx_testkit.h"
#include "vx_ui.h"

namespace {

// Checks the library's general helpers by their exact results: memory blocks, path cutting, file
// reading and writing, text search, dates, timers, placeholder filling, progress windows and FTP
// upload. Most tests stand alone and use a temporary folder or a window of their own. Blocks
// returned with a handle follow one cycle: get the pointer, use it, then release through the
// handle, which becomes null. The progress tests need a message loop for posted updates, and the
// upload test needs an FTP server that a state file describes.
TEST(MemoryBlocks, HeapBlocksGrowZeroFilledAndFreeClearsThePointer) {
  char* p = static_cast<char*>(VXUI_MyAlloc(4));
  ASSERT_NE(p, nullptr);
  // Four bytes include the terminating zero, so the block is full before it grows.
  memcpy(p, "abc", 4);
  p = static_cast<char*>(VXUI_MyRealloc(p, 4096));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "abc");
  // Bytes 4 to 4095 are the part added by growing. The fatal check stops at the first wrong byte
  // instead of reporting thousands.
  for (int i = 4; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
  // Freeing takes the address of a void pointer so that it can clear it, and a char** does not
  // convert to void**, hence the extra variable.
  void* block = p;
  VXUI_MyFree2(&block);
  EXPECT_EQ(block, nullptr);
  VXUI_MyFree2(&block);  // freeing again is harmless
}

TEST(MemoryBlocks, MovableBlocksKeepTheirBytesAndTheLastCallClearsTheHandle) {
  HGLOBAL handle = nullptr;
  char* p = static_cast<char*>(VXUI_AllocAndLock(&handle, 1000));
  ASSERT_NE(p, nullptr);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(p[999], 0);
  memcpy(p, "record", 7);
  // Growing may move the block, so the old pointer is dead after this call and must be replaced by
  // the result. The handle goes in by address because it may change too.
  p = static_cast<char*>(VXUI_UnlockAndReAlloc(&handle, 1000 * 1448));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "record");
  // The last byte of the enlarged block is inside it and zero, so the added part is cleared to its
  // end.
  EXPECT_EQ(p[1000 * 1448 - 1], 0);
  VXUI_UnlockAndFree(&handle);
  EXPECT_EQ(handle, nullptr);
  // The handle is null by now, and a second release must cope with that.
  VXUI_UnlockAndFree(&handle);
}

TEST(PathParts, FileNameFolderAndExtension) {
  // The rows fix the cutting rules. A dot in a folder name, as in C:\a.b\file, does not start an
  // extension; x.tar.gz loses just .gz; a slash, a backslash or a drive colon ends the folder
  // part, which keeps that separator.
  struct Case {
    const char* path;
    const char* name;
    const char* folder;
    const char* stripped;
  } cases[] = {
      {"C:\\a\\b\\report.htm", "report.htm", "C:\\a\\b\\", "C:\\a\\b\\report"},
      {"C:\\a.b\\file", "file", "C:\\a.b\\", "C:\\a.b\\file"},
      {"dir/x.tar.gz", "x.tar.gz", "dir/", "dir/x.tar"},
      {"C:name.lap", "name.lap", "C:", "C:name"},
      {"plain", "plain", "", "plain"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    char out[VXUI_PATH_LEN];
    EXPECT_STREQ(VXUI_IsolateFilename(c.path, out), c.name) << c.path;
    EXPECT_STREQ(VXUI_IsolateDirectory(c.path, out), c.folder) << c.path;
    // Stripping works in place, so the path is copied into the buffer first; the two calls above
    // write their result there instead.
    strcpy(out, c.path);
    EXPECT_STREQ(VXUI_StripExtension(out), c.stripped) << c.path;
  }
  // The folder may be cut into the path's own buffer.
  char in_place[VXUI_PATH_LEN] = "C:\\x\\y.z";
  EXPECT_STREQ(VXUI_IsolateDirectory(in_place, in_place), "C:\\x\\");
}

TEST(PathParts, TheBaseSettingsFileLiesInTheProgramFolder) {
  char folder[VXUI_PATH_LEN];
  char ini[VXUI_PATH_LEN];
  VXUI_GetLocalDirectory(nullptr, folder);
  // Plain joining works because the program folder comes back with its closing backslash.
  EXPECT_EQ(std::string(VXUI_GetConfigFilePath(ini)), std::string(folder) + "VEXLANE.INI");
}

TEST(WholeFiles, ReadGivesTheBytesAndAZeroAfterThem) {
  vxtest::TempFolder tmp;
  // The length of 8 is given because of the zero inside: a, 0, b, CR, LF, e, n, d. Code that
  // measured the data with strlen would see one byte.
  std::string bytes("a\0b\r\nend", 8);
  std::string path = tmp.write("in.dat", bytes);
  HGLOBAL handle = nullptr;
  DWORD size = 0;
  char* data = static_cast<char*>(VXUI_ReadEntireFile(path.c_str(), &handle, &size));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(std::string(data, size), bytes);
  // The zero lies just after the counted bytes, so text functions can run over the block without a
  // copy.
  EXPECT_EQ(data[size], 0);
  VXUI_UnlockAndFree(&handle);

  EXPECT_EQ(VXUI_ReadEntireFile(tmp.file("missing").c_str(), &handle, &size), nullptr);
  // A failed read also resets both outputs; size still held 8 from the first read.
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(size, 0u);
  std::string empty = tmp.write("empty", "");
  data = static_cast<char*>(VXUI_ReadEntireFile(empty.c_str(), &handle, &size));
  // An empty file is a success with a valid pointer and size 0. Callers tell failure by the null
  // pointer, not by the size.
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(data[0], 0);
  VXUI_UnlockAndFree(&handle);
}

TEST(WholeFiles, WriteAndCopyReplaceTheTargetWholeAndAFailureKeepsTheOldFile) {
  vxtest::TempFolder tmp;
  std::string target = tmp.write("DOZAZADO.DAT", "old contents");
  ASSERT_TRUE(VXUI_WriteEntireFile(target.c_str(), "new", 3));
  EXPECT_EQ(tmp.read("DOZAZADO.DAT"), "new");
  // Null data is accepted together with length 0 and leaves an empty file.
  ASSERT_TRUE(VXUI_WriteEntireFile(target.c_str(), nullptr, 0));
  EXPECT_EQ(tmp.read("DOZAZADO.DAT"), "");

  std::string big(200000, 'x');
  // One odd byte deep inside makes a copy with shifted or repeated pieces differ from the source,
  // even if its length is right.
  big[123456] = 'y';
  std::string from = tmp.write("from.bin", big);
  std::string copy = tmp.write("copy.bin", "older");
  ASSERT_TRUE(VXUI_MyCopyFile(from.c_str(), copy.c_str()));
  EXPECT_EQ(tmp.read("copy.bin"), big);

  // A missing source or an unwritable target fails and leaves the old file.
  EXPECT_FALSE(VXUI_MyCopyFile(tmp.file("missing").c_str(), copy.c_str()));
  EXPECT_EQ(tmp.read("copy.bin"), big);
  // A reader holding the target without delete sharing keeps it from being
  // replaced.
  std::string locked = tmp.write("locked.dat", "kept");
  // Sharing for reading alone denies others both writing and deleting while this handle is open.
  HANDLE reader = CreateFileA(locked.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(VXUI_WriteEntireFile(locked.c_str(), "lost", 4));
  EXPECT_FALSE(VXUI_MyCopyFile(from.c_str(), locked.c_str()));
  CloseHandle(reader);
  EXPECT_EQ(tmp.read("locked.dat").size(), 4u);
  EXPECT_EQ(tmp.read("locked.dat"), "kept");
  // The folders of the target path do not exist, and the call fails instead of creating them.
  EXPECT_FALSE(VXUI_WriteEntireFile(tmp.file("no\\such\\folder.dat").c_str(), "x", 1));

  // Nothing but the files themselves is left in the folder.
  EXPECT_EQ(VXUI_CountFiles(tmp.path().c_str(), "*"), 4);
}

TEST(WholeFiles, DecimalIniValues) {
  vxtest::TempFolder tmp;
  std::string ini = tmp.file("x.ini");
  ASSERT_TRUE(VXUI_WritePrivateProfileInt("Main", "StayBelow", 8, ini.c_str()));
  ASSERT_TRUE(VXUI_WritePrivateProfileInt("Main", "Neg", -5, ini.c_str()));
  char text[32];
  // Read back as text to show that the number is stored as plain decimal digits.
  GetPrivateProfileStringA("Main", "StayBelow", "", text, sizeof text, ini.c_str());
  EXPECT_STREQ(text, "8");
  // The profile function returns an unsigned value, so the cast brings back the sign of -5.
  EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Main", "Neg", 0, ini.c_str())), -5);
}

TEST(TextScan, FindingIgnoresAsciiCaseAndNeverReadsPastTheEnd) {
  const char page[] = "HTTP/1.0 200 OK\r\nContent-LENGTH: 12\r\n\r\n<TiTlE>x</title>";
  const char* end = page + strlen(page);
  // The limit points just past the last readable byte. The status line and its CR LF take 17
  // bytes, which is where the header starts. "http/1.0" has 8 characters, so it fits a limit of
  // page + 8 and fails at page + 7.
  struct Case {
    const char* what;
    const char* limit;  // null: the terminating zero
    long at;            // -1: not found
  } cases[] = {
      {"content-length:", nullptr, 17},
      {"<title>", end, 39},
      {"</TITLE>", end, 47},
      {"</title>", end - 1, -1},  // the match would cross the end
      {"http/1.0", page + 8, 0},
      {"http/1.0", page + 7, -1},
      {"\xC9", nullptr, -1},       // no case folding beyond ASCII
      {"absent", nullptr, -1},
  };
  for (const Case& c : cases) {
    char* found = VXUI_FindString(page, c.limit, c.what);
    EXPECT_EQ(found ? found - page : -1, c.at) << c.what;
  }
  // A block without a terminating zero is read only up to its end.
  char block[4] = {'a', 'B', 'c', 'D'};
  EXPECT_EQ(VXUI_FindString(block, block + 4, "cd"), block + 2);
  // The d matches the last byte, but the e would lie past the end, so this counts as not found.
  EXPECT_EQ(VXUI_FindString(block, block + 4, "de"), nullptr);
}

TEST(TextScan, EnclosedStringsNeedBothEnds) {
  const char text[] = "<a>%%Tag%% and %%open";
  char* after = nullptr;
  char* at = VXUI_FindEnclosedString(text, nullptr, "%%", "%%", &after);
  // The opening mark is at 3, Tag fills 5 to 7 and the closing mark takes 8 and 9. The result
  // points at the opening mark and after points behind the closing one, at 10.
  ASSERT_EQ(at, text + 3);
  EXPECT_EQ(after, text + 10);
  // The search goes on from where the last one ended. The remaining %% has no partner, so both the
  // result and after become null.
  at = VXUI_FindEnclosedString(after, nullptr, "%%", "%%", &after);
  EXPECT_EQ(at, nullptr);
  EXPECT_EQ(after, nullptr);
  const char base[] = "<BASE target=x HREF=\"/d/\">";
  EXPECT_EQ(VXUI_FindEnclosedString(base, nullptr, "base", "href", &after), base + 1);
  EXPECT_EQ(after, base + 19);
  // HREF takes positions 15 to 18. A limit of 18 cuts off its last letter, so the closing part is
  // not found.
  EXPECT_EQ(VXUI_FindEnclosedString(base, base + 18, "base", "href", &after), nullptr);
}

TEST(TextScan, SteppingOverBlanksAndWords) {
  const char text[] = " \t\r\nword next";
  const char* end = text + strlen(text);
  EXPECT_EQ(VXUI_EatWhitespace(text, end), text + 4);
  EXPECT_EQ(VXUI_EatNonWhitespace(text + 4, end), text + 8);
  EXPECT_EQ(VXUI_EatWhitespace(text, text + 2), text + 2);  // stops at the end
  // A null end means the terminating zero is the limit.
  EXPECT_EQ(VXUI_EatNonWhitespace(text + 9, nullptr), end);
  EXPECT_EQ(VXUI_EatNonWhitespace(text + 9, text + 11), text + 11);
}

TEST(DatesAndOwner, DateTimeIsTheDateAndTheTime) {
  char date[VXUI_DATETIME_LEN], time[VXUI_DATETIME_LEN], both[VXUI_DATETIME_LEN];
  // The three calls read the clock separately, so the second may change between them. The combined
  // value is taken in the middle, and a mismatch is retried, up to three rounds in all.
  for (int attempt = 0; attempt < 3; ++attempt) {
    VXUI_GetDate(date);
    VXUI_GetDateTime(both);
    VXUI_GetTime(time);
    if (std::string(both) == std::string(date) + " " + time) break;  // else the second turned
  }
  EXPECT_NE(date[0], 0);
  EXPECT_NE(time[0], 0);
  EXPECT_EQ(std::string(both), std::string(date) + " " + time);
}

TEST(DatesAndOwner, OwnerInfoIsTheRegisteredOwnerCutToSize) {
  char expected[512];
  // The expected owner is read through another export. A missing or empty value counts as unknown,
  // and then the call under test must report FALSE.
  bool known = VXUI_FindRegistryStringData(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion",
                                           "RegisteredOwner", expected, sizeof expected) &&
               expected[0];
  char name[257], company[257];
  EXPECT_EQ(VXUI_GetOwnerInfo(name, company, sizeof name) != FALSE, known);
  if (known) {
    EXPECT_STREQ(name, expected);
  }
  char small[4] = "zzz";
  // The company buffer may be null. With a size of 4 the name is cut to 3 characters plus the
  // zero.
  VXUI_GetOwnerInfo(small, nullptr, sizeof small);
  EXPECT_LE(strlen(small), 3u);
  if (known) {
    EXPECT_EQ(std::string(small), std::string(expected).substr(0, 3));
  }
}

TEST(Timers, ATimerFiresUntilItIsKilled) {
  HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(VXUI_SetTimerEx(window, 10000, 10));
  MSG msg;
  bool fired = false;
  // Waits at most about three seconds: 300 rounds of 10 milliseconds. The timer's id arrives in
  // wParam.
  for (int i = 0; i < 300 && !fired; ++i) {
    if (!PeekMessageA(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE)) Sleep(10);
    else fired = msg.wParam == 10000;
  }
  EXPECT_TRUE(fired);
  EXPECT_TRUE(VXUI_KillTimerEx(window, 10000));
  // The timer is already gone, so killing it again reports failure.
  EXPECT_FALSE(VXUI_KillTimerEx(window, 10000));
  // SetTimer itself accepts a null window, but this wrapper refuses it.
  EXPECT_FALSE(VXUI_SetTimerEx(nullptr, 1, 10));
  DestroyWindow(window);
}

}  // namespace

namespace {

TEST(ReportPlaceholders, LanguageAndStyleValuesFillThePageAndOtherTextStays) {
  vxtest::TempFolder tmp;
  // A language file gives each text as a name in angle brackets followed by the text in braces;
  // Empty has no text.
  std::string language = tmp.write("ENGLISH.RPL", "<Title_A>{Top Pages}\r\n<Empty>{}\r\n");
  std::string style_ini = tmp.write("Style.ini", "[Blue]\r\nPage Background Color=0000FF\r\nTitle Font=Verdana & Co\r\n");
  std::string page = tmp.write(
      "page.htm",
      "<BODY BGCOLOR=\"%%Style_BackgroundColor%%\"><FONT FACE=\"%%Style_TitleFontName%%\">LANG_STR<Title_A>"
      "</FONT>[LANG_STR<Missing>][LANG_STR<Empty>]%%Style_SectionTextColor%%|%%Style_Unknown%%|%%ReportHeader%%|"
      "%%Style_LogoFile%%|LANG_STR<unended");
  // Input and output are the same file here, so the page must be read in before it is replaced.
  ASSERT_TRUE(VXUI_RplAndStyleReplacement(page.c_str(), language.c_str(), "Blue", style_ini.c_str(), page.c_str()));
  // The colour gains its # and the ampersand is escaped. Missing and empty language texts both
  // leave nothing. Style values absent from the file fall back to defaults, here #FFFFFF and
  // vxlogoss.gif, while unknown names and an unended mark stay as written.
  EXPECT_EQ(tmp.read("page.htm"),
            "<BODY BGCOLOR=\"#0000FF\"><FONT FACE=\"Verdana &amp; Co\">Top Pages</FONT>[][]#FFFFFF|"
            "%%Style_Unknown%%|%%ReportHeader%%|vxlogoss.gif|LANG_STR<unended");

  // Without a style only the language part is filled.
  std::string other = tmp.write("other.htm", "LANG_STR<Title_A> %%Style_TitleFontName%%");
  ASSERT_TRUE(VXUI_RplAndStyleReplacement(other.c_str(), language.c_str(), "", "", tmp.file("out.htm").c_str()));
  EXPECT_EQ(tmp.read("out.htm"), "Top Pages %%Style_TitleFontName%%");

  // An unreadable input or language file fails and writes nothing.
  EXPECT_FALSE(VXUI_RplAndStyleReplacement(tmp.file("missing.htm").c_str(), language.c_str(), "Blue",
                                           style_ini.c_str(), tmp.file("out.htm").c_str()));
  EXPECT_FALSE(VXUI_RplAndStyleReplacement(other.c_str(), tmp.file("missing.rpl").c_str(), "Blue", style_ini.c_str(),
                                           tmp.file("out.htm").c_str()));
  // Still the text of the last successful call, so neither failure touched the output.
  EXPECT_EQ(tmp.read("out.htm"), "Top Pages %%Style_TitleFontName%%");
}

}  // namespace

namespace {

TEST(ProgressWindows, PostedMessagesMoveTheBarAndCancelSetsTheWord) {
  // The window keeps the address of this word and writes to it later, so it must outlive the
  // window.
  volatile LONG cancel = 0;
  HWND window = VXUI_OpenProgressBar(nullptr, "Devu Veredari", "Creating report...", "%d%%", TRUE, &cancel);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(vxtest::window_text(GetDlgItem(window, VXUI_PROGRESS_TEXT_ID)), "Creating report...");
  PostMessageA(window, VXUI_PROGRESS_SETRANGE, 8, 0);
  PostMessageA(window, VXUI_PROGRESS_SETPOS, 3, 0);
  // Posted messages take effect once they are dispatched. 3 of 8 is 37.5 percent, cut down to 37.
  vxtest::pump_messages(2000, [&] { return SendMessageA(window, VXUI_PROGRESS_GETPERCENT, 0, 0) == 37; });
  EXPECT_EQ(SendMessageA(window, VXUI_PROGRESS_GETPERCENT, 0, 0), 37);
  // A position past the range shows 100; a range of 0 shows 0.
  SendMessageA(window, VXUI_PROGRESS_SETPOS, 20, 0);
  EXPECT_EQ(SendMessageA(window, VXUI_PROGRESS_GETPERCENT, 0, 0), 100);
  SendMessageA(window, VXUI_PROGRESS_SETPOS, 3, 0);
  // A format with another conversion is not used.
  SendMessageA(window, VXUI_PROGRESS_SETFORMAT, 0, reinterpret_cast<LPARAM>("%s%s%n"));
  // An accepted format has one %d for the percentage; %% prints the sign itself.
  SendMessageA(window, VXUI_PROGRESS_SETFORMAT, 0, reinterpret_cast<LPARAM>("Deleting temp data files...%d%%"));
  UpdateWindow(window);
  vxtest::pump_messages(200);
  vxtest::take_screenshot("vx_ui_progress_window");
  EXPECT_EQ(cancel, 0);
  // The same message a click on a Cancel button sends to its parent.
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ(cancel, 1);
  SendMessageA(window, VXUI_PROGRESS_SETRANGE, 0, 0);
  EXPECT_EQ(SendMessageA(window, VXUI_PROGRESS_GETPERCENT, 0, 0), 0);
  DestroyWindow(window);
}

// Keeps the creation parameter in the dialog's own storage slot, where the test reads it back to
// see that it arrived with WM_INITDIALOG. FALSE leaves other messages to the default dialog
// handling.
INT_PTR CALLBACK RecordingDialog(HWND dialog, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lp);
    return TRUE;
  }
  return FALSE;
}

TEST(ProgressWindows, ABarOverAPlaceholderAndAModelessDialog) {
  HINSTANCE self = GetModuleHandleA(nullptr);
  HWND dialog = VXUI_CreateModeless(self, 300, nullptr, RecordingDialog, 1234);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_USER), 1234);
  // There is no template 399 in this module, so creation gives null.
  EXPECT_EQ(VXUI_CreateModeless(self, 399, nullptr, RecordingDialog, 0), nullptr);

  const int placeholder = 1124;
  volatile LONG cancel = 0;
  HWND bar = VXUI_CreateProgressBar(dialog, placeholder, nullptr, &cancel);
  ASSERT_NE(bar, nullptr);
  // The bar's id is derived from the placeholder's, so both controls can be found in the same
  // dialog.
  EXPECT_EQ(GetDlgCtrlID(bar), placeholder + VXUI_PROGRESS_BAR_ID_OFFSET);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, placeholder)));
  RECT a, b;
  VXUI_GetChildClientPosition(bar, &a);
  VXUI_GetChildClientPosition(GetDlgItem(dialog, placeholder), &b);
  EXPECT_TRUE(EqualRect(&a, &b));
  SendMessageA(bar, VXUI_PROGRESS_SETPOS, 50, 0);
  // No range was set, so a position of 50 reading as 50 percent shows that a new bar starts with a
  // range of 100.
  EXPECT_EQ(SendMessageA(bar, VXUI_PROGRESS_GETPERCENT, 0, 0), 50);
  EXPECT_EQ(VXUI_CreateProgressBar(dialog, 4242, nullptr, &cancel), nullptr);
  // Destroying the dialog also destroys its child bar, while the cancel word is still alive.
  DestroyWindow(dialog);
}

}  // namespace

namespace {

// An absent file or key gives an empty string, which the test takes as no server being described.
std::string FtpState(const char* key) {
  char buf[MAX_PATH] = "";
  GetPrivateProfileStringA("server", key, "", buf, sizeof buf, FTP_STATE_FILE);
  return buf;
}

TEST(FtpUpload, FilesGoToTheFolderAndTheFirstTakesTheDestinationName) {
  ASSERT_FALSE(FtpState("port").empty()) << "no FTP test server described in " << FTP_STATE_FILE;
  std::string root = FtpState("root"), user = FtpState("user"), password = FtpState("password");
  // The result is ignored because the folder may remain from an earlier run.
  CreateDirectoryA((root + "\\vx_ui_up").c_str(), nullptr);
  vxtest::TempFolder tmp;
  std::string page = tmp.write("page.htm", "<html>report</html>");
  std::string picture = tmp.write("logo.gif", std::string("GIF89a\0\x01\x02", 9));
  const char* files[] = {page.c_str(), picture.c_str()};
  // The form is host:port/folder/name. The name applies to the first file; the picture keeps its
  // own name, logo.gif.
  std::string destination = "127.0.0.1:" + FtpState("port") + "/vx_ui_up/REPORT.HTM";

  volatile LONG cancel = 0;
  HWND progress = VXUI_OpenProgressBar(nullptr, "FTP", "Uploading", nullptr, FALSE, &cancel);
  ASSERT_TRUE(VXUI_FTPSendFiles(progress, destination.c_str(), 2, files, user.c_str(), password.c_str()));
  vxtest::pump_messages(2000, [&] { return SendMessageA(progress, VXUI_PROGRESS_GETPERCENT, 0, 0) == 100; });
  EXPECT_EQ(SendMessageA(progress, VXUI_PROGRESS_GETPERCENT, 0, 0), 100);
  DestroyWindow(progress);
  HGLOBAL block = nullptr;
  DWORD size = 0;
  // Read straight from the server's folder on disk, so the check does not depend on the library's
  // FTP code.
  char* data = static_cast<char*>(VXUI_ReadEntireFile((root + "\\vx_ui_up\\REPORT.HTM").c_str(), &block, &size));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(data, size), "<html>report</html>");
  VXUI_UnlockAndFree(&block);
  data = static_cast<char*>(VXUI_ReadEntireFile((root + "\\vx_ui_up\\logo.gif").c_str(), &block, &size));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(data, size), std::string("GIF89a\0\x01\x02", 9));
  VXUI_UnlockAndFree(&block);

  // Refused logins, missing folders and files, a closed port, bad
  // destinations: each fails.
  std::string closed_port;
  {
    // The probe lives only in this block; its port number is kept after it has gone, to stand for
    // a port where nobody listens.
    vxtest::LoopbackServer probe([](SOCKET) {}, 1);
    closed_port = std::to_string(probe.port());
  }
  // A peer that is no FTP server: it answers one line and hangs up.
  vxtest::LoopbackServer liar(
      [](SOCKET s) { vxtest::LoopbackServer::send_all(s, "HTTP/1.0 200 OK\r\n\r\n"); }, 4);
  // Most rows change one thing from the working call, so the failure has one cause. The last two
  // are malformed destinations: one has no host, and in the other 99999 is above 65535, the
  // highest port.
  struct Case {
    std::string destination;
    const char* password;
    const char* file;
  } cases[] = {
      {destination, "wrong", page.c_str()},
      {"127.0.0.1:" + FtpState("port") + "/no_such_folder/R.HTM", password.c_str(), page.c_str()},
      {destination, password.c_str(), "C:\\no\\such\\file.htm"},
      {"127.0.0.1:" + closed_port + "/x/R.HTM", password.c_str(), page.c_str()},
      {"127.0.0.1:" + std::to_string(liar.port()) + "/x/R.HTM", password.c_str(), page.c_str()},
      {":21/x", password.c_str(), page.c_str()},
      {"127.0.0.1:99999/x", password.c_str(), page.c_str()},
  };
  for (const Case& c : cases) {
    const char* one[] = {c.file};
    EXPECT_FALSE(VXUI_FTPSendFiles(nullptr, c.destination.c_str(), 1, one, user.c_str(), c.password))
        << c.destination << " " << c.file;
  }
  // An empty file list is a failure too, even with a valid destination and login.
  EXPECT_FALSE(VXUI_FTPSendFiles(nullptr, destination.c_str(), 0, files, user.c_str(), password.c_str()));
}

}  // namespace
