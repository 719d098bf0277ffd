// Zip and gzip logs: the compression test, unpacking into the profile's
// folder, reuse on later runs, failures and cancelling, and the clean-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "compressed_logs.h"
#include "file_info.h"
#include "error_display.h"
#include "folders.h"
#include "log_handle.h"
#include "quillan_compressed.h"
#include "quillan_fileinfo.h"
#include "quillan_logfile.h"
#include "quillan_register.h"
#include "run_progress.h"
#include "vx_testkit.h"
#include "zip_writer.h"

namespace {

using ziptest::Member;

struct Shown {
  std::string caption, text;
};
std::vector<Shown> g_shown;

// Null pointers become empty strings, since a std::string must not be built from null.
void WINAPI CaptureError(HWND, const char* caption, const char* text, UINT, UINT, BOOL) {
  g_shown.push_back({caption ? caption : "", text ? text : ""});
}

// Registration sets the data folder and the engine texts; a process may
// register three times at most, so every test shares one folder and uses a
// profile name of its own.
const std::string& DataFolder() {
  // The folder is declared before the path because the lambda reads it. As a static initialiser
  // the lambda runs once, however many tests call this, so registration happens once too.
  static vxtest::TempFolder folder;
  static const std::string data = [] {
    Engine_SetProgramFolder(VX_PRODUCT_DIR);  // where DUNZIP32.DLL is
    // The closing backslash matters: callers append file names straight to this path.
    std::string d = folder.path() + "\\";
    EXPECT_GE(RIR_Register(d.c_str(), 60, 17742, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr, CaptureError),
              0);
    return d;
  }();
  return data;
}

// Compared as a whole with the displayed text, so spaces, line breaks and the final full stop all
// count.
std::string ZipFailed(const std::string& path) {
  return "A problem was enountered during \r\ndecompression of the ZIP file \r\n" + path + ".";
}
std::string GzipFailed(const std::string& path) {
  return "A problem was enountered during \r\ndecompression of the GZ file \r\n" + path + ".";
}

// A file that can't be opened gives "<missing>" and an empty one gives "", so a failed comparison
// shows which it was.
std::string Read(const std::string& path) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return "<missing>";
  std::string s(GetFileSize(f, nullptr), '\0');
  DWORD got = 0;
  ReadFile(f, s.data(), static_cast<DWORD>(s.size()), &got, nullptr);
  CloseHandle(f);
  return s;
}

// CREATE_ALWAYS truncates an existing file, so shorter new contents leave no tail of the old ones.
void Write(const std::string& path, const std::string& bytes) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(f);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The unpacked paths carry a marker in front, which the record reader accepts but plain file calls
// do not need. Searching from position 0 backwards matches it at the start alone, and the size
// less one leaves out the terminating zero.
std::string Unmarked(const std::string& source) {
  EXPECT_EQ(source.rfind(kZipMarker, 0), 0u) << source;
  return source.substr(sizeof kZipMarker - 1);
}

std::string CommonLog(int first, int count) {
  std::string s;
  for (int i = first; i < first + count; ++i) {
    char line[200];
    snprintf(line, sizeof line,
             "192.0.2.%d - - [01/Feb/2025:%02d:%02d:%02d +0000] \"GET /page%d.html HTTP/1.0\" 200 %d\n", i % 250 + 1,
             i / 3600 % 24, i / 60 % 60, i % 60, i, 1000 + i);
    s += line;
  }
  return s;
}

// The records of a source as the record reader hands them out.
std::vector<std::string> Records(const std::string& path) {
  std::vector<std::string> out;
  LogFile* f = LogFile_New();
  // A source that does not open gives an empty list, which the callers' comparisons then catch.
  if (LogFile_Open(f, path.c_str(), 0, LOGFILE_SEQUENTIAL)) {
    ULONGLONG pos = 0;
    RirRecord rec{};
    // The same variable is the position to read from and receives the next one, so the loop walks
    // the file until a read gives no line.
    while (ReadLogRecord(f, pos, &rec, &pos, 100000, FALSE) == LOGREAD_LINE) {
      out.push_back(std::to_string(static_cast<long long>(rec.tHitTime)) + " " + rec.szHostName + " " +
                    rec.lpszURL + " " + std::to_string(rec.dwStatus) + " " + std::to_string(rec.dwBytes));
      // The fields are copied into the string above before the buffer they may point into is
      // freed. Clearing the record then keeps the next read from meeting the old pointer or old
      // values.
      free(rec.lpBuffer);
      rec = RirRecord{};
    }
  }
  LogFile_Delete(f);
  return out;
}

// Records what the engine sends to the progress window.
struct ProgressWindow {
  struct Message {
    UINT id;
    WPARAM wParam;
    std::string text;
  };
  // Static because the window procedure is a plain callback with no object to reach; one window at
  // a time is assumed.
  static inline std::vector<Message> seen;
  HWND hwnd = nullptr;

  // WM_USER carries its value in wParam and WM_USER + 20 a text pointer in lParam. The text is
  // copied at once, as the pointer need not stay valid after the message. The test itself pumps no
  // messages, so it counts on them being sent rather than posted.
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_USER) seen.push_back({msg, w, ""});
    if (msg == WM_USER + 20) seen.push_back({msg, w, reinterpret_cast<const char*>(l)});
    return DefWindowProcA(h, msg, w, l);
  }
  ProgressWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "UnpackProgressTest";
    RegisterClassA(&wc);
    hwnd = CreateWindowA("UnpackProgressTest", "", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    // The list outlives the window object, so leftovers go before the engine learns the new
    // handle.
    seen.clear();
    Engine_SetProgressWindow(hwnd);
  }
  ~ProgressWindow() {
    // Taken from the engine first, so it is not left holding the handle of a destroyed window.
    Engine_SetProgressWindow(nullptr);
    DestroyWindow(hwnd);
  }
};

class CompressedLogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come first: registration sets the data folder that the profile folder below is built
    // in.
    DataFolder();
    // Registration passes this handler once per process, while the hook is a global that other
    // tests can replace, so it is set again here.
    glpfnDisplayReportError = CaptureError;
    g_shown.clear();
    Engine_SetCancelFlag(nullptr);
    // The test's own name gives a separate profile, and so a separate folder and index, inside the
    // shared data folder.
    profile_ = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".wlp";
    // Clears what an earlier run of the same test left, so numbering begins at UNZIP1.LOG.
    RIR_DeleteTempZIPFiles(profile_.c_str());
    folder_ = BuildUnzipFolder(profile_.c_str());
  }
  // The engine may still hold the address of a test's local variable, which is gone once the test
  // body has returned.
  void TearDown() override { Engine_SetCancelFlag(nullptr); }

  std::string Archive(const std::string& name, const std::string& bytes) { return logs_.write(name, bytes); }
  // Entries are added behind those already in the list, so one list can collect several archives.
  bool Unzip(const std::string& archive, std::vector<UnpackedLog>& list) {
    return UnzipLogFile(profile_.c_str(), nullptr, archive.c_str(), list);
  }
  bool Gunzip(const std::string& path, std::vector<UnpackedLog>& list) {
    return GunzipLogFile(profile_.c_str(), nullptr, path.c_str(), list);
  }
  // A missing key and an empty value both read as "", which the tests use to show that nothing was
  // recorded. The full path is needed, as a bare name would be looked up in the Windows folder.
  std::string IniValue(const char* section, const char* key) {
    char v[600] = "";
    GetPrivateProfileStringA(section, key, "", v, sizeof v, (folder_ + "VX_ZIP.INI").c_str());
    return v;
  }

  // Archives live here, apart from the profile folder, so cleaning up the unpacked files does not
  // touch them.
  vxtest::TempFolder logs_;
  std::string profile_, folder_;
};

TEST_F(CompressedLogs, TellsCompressedFilesFromPlainOnes) {
  const std::string zip = ziptest::Zip({{"a.log", CommonLog(0, 20)}});
  // Gzip is told by its first three bytes, with 8 as the method, whatever the flag byte says. An
  // MZ program counts as zip when an archive follows it, and a PK at both ends of a file is not
  // enough. The explicit string lengths keep the zero byte in the third case, which would
  // otherwise end the literal.
  struct Case {
    const char* what;
    std::string bytes;
    LogCompression expected;
  } cases[] = {
      {"gzip", ziptest::Gzip("x\n"), LOG_GZIP},
      {"gzip with any flag byte", std::string("\x1F\x8B\x08\xFF", 4) + std::string(40, 'z'), LOG_GZIP},
      {"other gzip method", std::string("\x1F\x8B\x07\x00", 4), LOG_PLAIN},
      {"zip", zip, LOG_ZIP},
      {"self-extractor", "MZ" + std::string(5000, '\x90') + zip, LOG_ZIP},
      {"program", "MZ" + std::string(5000, '\x90'), LOG_PLAIN},
      {"PK start, one signature at the end", "PK" + std::string(5000, 'x') + "PK", LOG_PLAIN},
      {"plain log", CommonLog(0, 20), LOG_PLAIN},
      {"empty", "", LOG_PLAIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same file name is rewritten for each case, so the answer has to come from the current
    // contents.
    EXPECT_EQ(GetLogCompressionType(logs_.write("f.bin", c.bytes).c_str()), c.expected);
  }
  // A file that can't be read counts as plain rather than as an error.
  EXPECT_EQ(GetLogCompressionType(logs_.file("missing.log").c_str()), LOG_PLAIN);
}

TEST_F(CompressedLogs, ZipAndGzipLogsReadAsThePlainLog) {
  // The parts hold 300, 40 and 100 lines with running indexes, 440 in all, so reading them in
  // order must give the records of the plain file.
  const std::string part1 = CommonLog(0, 300), part2 = CommonLog(300, 40), part3 = CommonLog(340, 100);
  const std::vector<std::string> plain = Records(logs_.write("plain.log", part1 + part2 + part3));
  ASSERT_EQ(plain.size(), 440u);

  const std::string zip = Archive("logs.zip", ziptest::Zip({{"one.log", part1, true, false},
                                                            {"two.log", part2, false, false},
                                                            {"three.log", part3, true, true}}));
  const std::string gz = Archive("logs.log.gz", ziptest::Gzip(part1 + part2 + part3));
  ASSERT_EQ(GetLogCompressionType(zip.c_str()), LOG_ZIP);
  ASSERT_EQ(GetLogCompressionType(gz.c_str()), LOG_GZIP);

  std::vector<UnpackedLog> list;
  ASSERT_TRUE(Unzip(zip, list));
  ASSERT_EQ(list.size(), 3u);
  std::vector<std::string> fromZip;
  for (const auto& e : list) {
    // The listed size is that of the unpacked log, not of the archive.
    EXPECT_EQ(e.size, Read(Unmarked(e.path)).size());
    EXPECT_GT(e.fileTime, 0);
    for (auto& r : Records(e.path)) fromZip.push_back(r);
  }
  EXPECT_EQ(fromZip, plain);
  EXPECT_EQ(Unmarked(list[0].path), folder_ + "UNZIP1.LOG");

  ASSERT_TRUE(Gunzip(gz, list));
  // The gzip log joins the three zip entries and takes the next number, since both kinds share one
  // counter.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(Unmarked(list[3].path), folder_ + "UNZIP4.LOG");
  EXPECT_EQ(Records(list[3].path), plain);
  EXPECT_TRUE(g_shown.empty());
}

TEST_F(CompressedLogs, ProfileLogSourcesUnpackArchives) {
  const std::string part1 = CommonLog(0, 30), part2 = CommonLog(30, 20);
  Archive("a.zip", ziptest::Zip({{"one.log", part1, true, false}, {"two.log", part2, false, false}}));
  Archive("b.log.gz", ziptest::Gzip(part1));
  FileInfo info;
  FileInfo_Init(&info);
  // The wildcard path picks up both archives, and each is replaced by the logs inside it.
  FileInfo_AddLogPath(nullptr, profile_.c_str(), nullptr, logs_.file("*.*").c_str(), &info, TRUE, nullptr);
  ASSERT_EQ(FileInfo_GetSourceCount(&info), 3u);  // two members and the gzip file
  for (WORD i = 0; i < 3; ++i) EXPECT_GT(Records(info.sources[i]->path).size(), 0u);
  FileInfo_FreeContents(&info);
  EXPECT_TRUE(g_shown.empty());
}

TEST_F(CompressedLogs, SameArchiveTwiceIsUnpackedOnce) {
  const std::string zip =
      Archive("twice.zip", ziptest::Zip({{"a.log", CommonLog(0, 5000)}, {"b.log", CommonLog(9, 3), false}}));
  const std::string gz = Archive("twice.gz", ziptest::Gzip(CommonLog(0, 50)));
  ProgressWindow window;

  std::vector<UnpackedLog> first;
  ASSERT_TRUE(Unzip(zip, first));
  ASSERT_TRUE(Gunzip(gz, first));
  ASSERT_EQ(first.size(), 3u);
  // Pinned are the opening 0, the archive name right after it and the closing 100; how many steps
  // lie between is left open.
  ASSERT_GE(ProgressWindow::seen.size(), 4u);
  EXPECT_EQ(ProgressWindow::seen[0].id, UINT(WM_USER));
  EXPECT_EQ(ProgressWindow::seen[0].wParam, 0u);
  EXPECT_EQ(ProgressWindow::seen[1].text, "twice.zip");
  EXPECT_EQ(ProgressWindow::seen.back().wParam, 100u);

  // Marks the unpacked files: a second unpacking would overwrite them.
  for (const auto& e : first) Write(Unmarked(e.path), CommonLog(7, 1));
  ProgressWindow::seen.clear();
  std::vector<UnpackedLog> again;
  // Fresh lists with the same paths and the marked contents prove reuse, and the empty message
  // list below shows that no progress was reported.
  ASSERT_TRUE(Unzip(zip, again));
  ASSERT_TRUE(Gunzip(gz, again));
  ASSERT_EQ(again.size(), 3u);
  for (size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(again[i].path, first[i].path);
    EXPECT_EQ(Read(Unmarked(again[i].path)), CommonLog(7, 1));
  }
  EXPECT_TRUE(ProgressWindow::seen.empty());
  EXPECT_EQ(IniValue("Main", "NumUnzippedFiles"), "3");
  // The section is the archive's path, and the key is the member name followed by its index from
  // 0, so b.log as second member is "b.log1". A gzip file is keyed by its own path and "0".
  EXPECT_EQ(IniValue(zip.c_str(), "b.log1"), folder_ + "UNZIP2.LOG");
  EXPECT_EQ(IniValue(gz.c_str(), (gz + "0").c_str()), folder_ + "UNZIP3.LOG");

  // The clean-up removes what was unpacked and its index, nothing else;
  // numbering then starts again.
  Write(folder_ + "notes.txt", "mine");
  // A directory with the name of an unpacked log must survive the clean-up.
  CreateDirectoryA((folder_ + "UNZIP9.LOG").c_str(), nullptr);
  EXPECT_EQ(RIR_DeleteTempZIPFiles(profile_.c_str()), 1);
  EXPECT_FALSE(Exists(folder_ + "UNZIP1.LOG"));
  EXPECT_FALSE(Exists(folder_ + "VX_ZIP.INI"));
  EXPECT_TRUE(Exists(folder_ + "notes.txt"));
  EXPECT_TRUE(Exists(folder_ + "UNZIP9.LOG"));
  std::vector<UnpackedLog> fresh;
  ASSERT_TRUE(Gunzip(gz, fresh));
  // The counter went with the index, so the gzip log that was UNZIP3.LOG now becomes UNZIP1.LOG.
  // Its contents are the real 50 lines again, not the mark written above.
  EXPECT_EQ(Unmarked(fresh[0].path), folder_ + "UNZIP1.LOG");
  EXPECT_EQ(Read(folder_ + "UNZIP1.LOG"), CommonLog(0, 50));
}

// An archive replaced by a newer one of the same name: its members are
// unpacked again over their files, not taken from the stale copies.
TEST_F(CompressedLogs, ChangedArchiveIsUnpackedAgain) {
  const std::string zip = Archive("daily.zip", ziptest::Zip({{"a.log", CommonLog(0, 20)}}));
  const std::string gz = Archive("daily.gz", ziptest::Gzip(CommonLog(0, 30)));
  std::vector<UnpackedLog> first;
  ASSERT_TRUE(Unzip(zip, first));
  ASSERT_TRUE(Gunzip(gz, first));
  ASSERT_EQ(first.size(), 2u);

  // Same names, more lines: 20 grow to 45 in the zip and 30 to 60 in the gzip file.
  Archive("daily.zip", ziptest::Zip({{"a.log", CommonLog(0, 45)}}));
  Archive("daily.gz", ziptest::Gzip(CommonLog(0, 60)));
  std::vector<UnpackedLog> again;
  ASSERT_TRUE(Unzip(zip, again));
  ASSERT_TRUE(Gunzip(gz, again));
  ASSERT_EQ(again.size(), 2u);
  // The old numbers are used again, so the counter below stays at 2 instead of rising to 4.
  EXPECT_EQ(again[0].path, first[0].path);
  EXPECT_EQ(again[1].path, first[1].path);
  EXPECT_EQ(Read(Unmarked(again[0].path)), CommonLog(0, 45));
  EXPECT_EQ(Read(Unmarked(again[1].path)), CommonLog(0, 60));
  EXPECT_EQ(again[0].size, CommonLog(0, 45).size());
  EXPECT_EQ(IniValue("Main", "NumUnzippedFiles"), "2");
  EXPECT_TRUE(g_shown.empty());
}

TEST_F(CompressedLogs, MembersOfTheSameNameAreToldApartByIndex) {
  // Two members called x.log get different index keys because their positions, 0 and 1, are part
  // of the key.
  const std::string zip = Archive("same.zip", ziptest::Zip({{"x.log", CommonLog(0, 2)}, {"x.log", CommonLog(5, 2)}}));
  std::vector<UnpackedLog> list;
  ASSERT_TRUE(Unzip(zip, list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(Read(Unmarked(list[0].path)), CommonLog(0, 2));
  EXPECT_EQ(Read(Unmarked(list[1].path)), CommonLog(5, 2));
}

TEST_F(CompressedLogs, ArchiveMemberNamesNeverBecomePaths) {
  // The first name climbs out of the folder. The second holds line breaks and a [Main] section
  // that would reset the counter if it reached the index unchanged.
  const std::string zip = Archive("evil.zip", ziptest::Zip({{"..\\..\\escaped.log", CommonLog(0, 2)},
                                                            {"a=b\r\n[Main]\r\nNumUnzippedFiles=0", CommonLog(2, 2)}}));
  std::vector<UnpackedLog> list;
  ASSERT_TRUE(Unzip(zip, list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(Unmarked(list[0].path), folder_ + "UNZIP1.LOG");
  EXPECT_EQ(Unmarked(list[1].path), folder_ + "UNZIP2.LOG");
  EXPECT_FALSE(Exists(DataFolder() + "escaped.log"));
  // Still 2, so the text in the second member's name did not take effect as an index entry.
  EXPECT_EQ(IniValue("Main", "NumUnzippedFiles"), "2");

  // An index that names a file outside the folder is not believed.
  const std::string outside = logs_.write("secret.txt", "not a log\n");
  // Points the record of member 0 at a file that exists but lies elsewhere.
  WritePrivateProfileStringA(zip.c_str(), "..\\..\\escaped.log0", outside.c_str(), (folder_ + "VX_ZIP.INI").c_str());
  std::vector<UnpackedLog> again;
  ASSERT_TRUE(Unzip(zip, again));
  // The planted path is passed over and the member is unpacked under the next free number, 3.
  EXPECT_EQ(Unmarked(again[0].path), folder_ + "UNZIP3.LOG");
  EXPECT_EQ(Read(folder_ + "UNZIP3.LOG"), CommonLog(0, 2));

  // Profile names that are no plain file name get no folder.
  for (const char* bad : {"", ".wlp", "CON.wlp", "a*b.wlp"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(BuildUnzipFolder(bad), "");
    g_shown.clear();
    EXPECT_FALSE(UnzipLogFile(bad, nullptr, zip.c_str(), list));
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].text, ZipFailed(zip));
  }
  // The directory and the extension of the profile path are dropped, leaving 0A1B2C3D as the name
  // of a folder under the data folder.
  EXPECT_EQ(BuildUnzipFolder("C:\\elsewhere\\0A1B2C3D.wlp"), DataFolder() + "0A1B2C3D.ZIP\\");
}

TEST_F(CompressedLogs, DamagedArchivesAreReportedAndLeaveNothingBehind) {
  std::vector<size_t> data;
  std::string bytes = ziptest::Zip({{"good.log", CommonLog(0, 20), false}, {"bad.log", CommonLog(20, 400)}}, {}, &data);
  // The offsets filled in by the zip writer locate the second member's data, so the flipped byte
  // lies 40 bytes into it and good.log stays intact.
  bytes[data[1] + 40] ^= 0x55;
  const std::string zip = Archive("damaged.zip", bytes);
  const std::string junk = Archive("junk.zip", "PK" + std::string(300, 'x') + "PKPK");
  const std::string gz = ziptest::Gzip(CommonLog(0, 3000));
  // Half the stream is gone, so decompression runs out of input before its end.
  const std::string truncated = Archive("cut.gz", gz.substr(0, gz.size() / 2));
  std::string badCrc = gz;
  // A gzip file ends with four bytes of CRC and four of length. The sixth byte from the end lies
  // in the CRC, so the data itself still unpacks and the checksum alone is wrong.
  badCrc[badCrc.size() - 6] ^= 1;
  const std::string crc = Archive("crc.gz", badCrc);

  // The entry put in beforehand shows that a failed call leaves the caller's list as it was, even
  // when a member such as good.log had already been unpacked.
  std::vector<UnpackedLog> list = {{"kept", 1, 1}};
  EXPECT_FALSE(Unzip(zip, list));
  EXPECT_FALSE(Unzip(junk, list));
  EXPECT_FALSE(Gunzip(truncated, list));
  EXPECT_FALSE(Gunzip(crc, list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].path, "kept");

  // One message per failed archive, in the order of the calls above.
  ASSERT_EQ(g_shown.size(), 4u);
  EXPECT_EQ(g_shown[0].caption, "Vexlanes");
  EXPECT_EQ(g_shown[0].text, ZipFailed(zip));
  EXPECT_EQ(g_shown[1].text, ZipFailed(junk));
  EXPECT_EQ(g_shown[2].text, GzipFailed(truncated));
  EXPECT_EQ(g_shown[3].text, GzipFailed(crc));

  // The good member stays unpacked and recorded; nothing else is there or
  // recorded, so a repaired archive is unpacked in full next time.
  EXPECT_EQ(Read(folder_ + "UNZIP1.LOG"), CommonLog(0, 20));
  for (const char* name : {"UNZIP2.LOG", "UNZIP3.LOG", "UNZIP4.LOG"}) EXPECT_FALSE(Exists(folder_ + name)) << name;
  EXPECT_EQ(IniValue(zip.c_str(), "bad.log1"), "");
  EXPECT_EQ(IniValue(truncated.c_str(), (truncated + "0").c_str()), "");
}

TEST_F(CompressedLogs, CancellingStopsQuietlyAndIsRedoneLater) {
  const std::string zip = Archive("big.zip", ziptest::Zip({{"a.log", CommonLog(0, 5000)}}));
  const std::string gz = Archive("big.gz", ziptest::Gzip(CommonLog(0, 5000)));
  BOOL cancel = TRUE;
  // The engine is given the address, not the value, so setting the variable to FALSE further down
  // is enough to let work go on.
  Engine_SetCancelFlag(&cancel);
  std::vector<UnpackedLog> list;
  EXPECT_FALSE(Unzip(zip, list));
  EXPECT_FALSE(Gunzip(gz, list));
  EXPECT_TRUE(list.empty());
  // Cancelling is no failure: both calls return false without a message, a list entry or a partial
  // file.
  EXPECT_TRUE(g_shown.empty());
  EXPECT_FALSE(Exists(folder_ + "UNZIP1.LOG"));
  EXPECT_FALSE(Exists(folder_ + "UNZIP2.LOG"));

  cancel = FALSE;
  ASSERT_TRUE(Unzip(zip, list));
  ASSERT_TRUE(Gunzip(gz, list));
  ASSERT_EQ(list.size(), 2u);
  // The full contents show that the cancelled attempt was not recorded as a finished copy.
  EXPECT_EQ(Read(Unmarked(list[0].path)), CommonLog(0, 5000));
  EXPECT_EQ(Read(Unmarked(list[1].path)), CommonLog(0, 5000));
}

TEST_F(CompressedLogs, DeleteFilesDeletesMatchingFilesOnly) {
  vxtest::TempFolder dir;
  dir.write("a.tmp", "1");
  dir.write("b.tmp", "2");
  dir.write("c.log", "3");
  CreateDirectoryA(dir.file("d.tmp").c_str(), nullptr);
  const std::string folder = dir.path() + "\\";
  // The result is 1 although two files go, so it reports success and is no count. The directory
  // d.tmp matches the pattern too, but stays.
  EXPECT_EQ(RIR_DeleteFiles(folder.c_str(), "*.tmp"), 1);
  EXPECT_FALSE(dir.exists("a.tmp"));
  EXPECT_FALSE(dir.exists("b.tmp"));
  EXPECT_TRUE(dir.exists("c.log"));
  EXPECT_TRUE(dir.exists("d.tmp"));
  // A pattern that matches nothing gives -1.
  EXPECT_EQ(RIR_DeleteFiles(folder.c_str(), "*.none"), -1);
}

}  // namespace

namespace {

TEST(CompressedLogsExports, TheModuleBindsThemByName) {
  const std::string dll = std::string(VX_PRODUCT_DIR) + "\\Quillan.dll";
  // With this flag Windows looks for the libraries the module needs in the module's own folder
  // rather than in that of the test program.
  HMODULE engine = LoadLibraryExA(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(engine, nullptr);
  // The lookup is by exact, undecorated name, so a lost or renamed export shows up here rather
  // than in a program that binds at run time.
  for (const char* name : {"RIR_DeleteTempZIPFiles", "RIR_DeleteFiles"})
    EXPECT_NE(GetProcAddress(engine, name), nullptr) << name;
  FreeLibrary(engine);
}

}  // namespace
