// The unzip library: listing and unpacking in every archive layout it must
// read, damaged archives, and where it is allowed to write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dunzip.h"
#include "vx_testkit.h"
#include "zip_writer.h"

namespace {

using ziptest::Member;

std::string LogText(int lines, const char* host) {
  std::string s;
  for (int i = 0; i < lines; ++i)
    s += std::string(host) + " - - [01/Jan/2025:12:00:" + std::to_string(10 + i % 50) +
         " +0000] \"GET /page" + std::to_string(i) + ".html HTTP/1.0\" 200 " + std::to_string(100 + i) + "\n";
  return s;
}

// The first four members pair both methods with and without a data descriptor; the last has no
// bytes at all, yet its deflate stream is not empty. The tests use a position in this list as the
// member index, so the archive must keep this order.
const std::vector<Member> kMembers = {
    {"logs/access.log", LogText(400, "192.0.2.1"), true, false},
    {"stored.log", LogText(30, "192.0.2.2"), false, false},
    {"described.log", LogText(200, "192.0.2.3"), true, true},
    {"described-stored.log", LogText(5, "192.0.2.4"), false, true},
    {"empty.log", "", true, false},
};

// A command filled with usable defaults. The base is zeroed, so pointers a test does not set are
// null, and the index of -1 leaves the choice of member to memberName. Only the archive string's
// pointer is kept: the string must outlive the command, so pass a named one and not a literal.
struct Command : DUNZIP_CMD {
  explicit Command(DWORD function, const std::string& archive) : DUNZIP_CMD{} {
    structSize = sizeof(DUNZIP_CMD);
    this->function = function;
    this->archive = archive.c_str();
    memberIndex = -1;
    overwrite = TRUE;
  }
};

// The count is copied out whatever the result was, so callers look at the result before they use
// it.
int Count(const std::string& archive, DWORD* count) {
  Command c(DUNZIP_COUNT_MEMBERS, archive);
  int rc = dunzip(&c);
  *count = c.memberCount;
  return rc;
}

int Info(const std::string& archive, LONG index, DUNZIP_INFO* info) {
  Command c(DUNZIP_MEMBER_INFO, archive);
  c.memberIndex = index;
  c.info = info;
  return dunzip(&c);
}

// An empty folder is passed on as null, not as an empty string, which is how a test asks for
// unpacking without a folder to stay inside.
int ToFile(const std::string& archive, LONG index, const std::string& out, const std::string& folder = {}) {
  Command c(DUNZIP_EXTRACT_FILE, archive);
  c.memberIndex = index;
  c.outputFile = out.c_str();
  c.folder = folder.empty() ? nullptr : folder.c_str();
  return dunzip(&c);
}

// The length of out is the request: it must be sized beforehand to the number of bytes wanted, and
// it is not shortened afterwards.
int ToMemory(const std::string& archive, LONG index, uint64_t offset, std::string* out) {
  Command c(DUNZIP_EXTRACT_MEMORY, archive);
  c.memberIndex = index;
  c.buffer = out->data();
  c.bufferSize = static_cast<DWORD>(out->size());
  c.offset = offset;
  return dunzip(&c);
}

struct LayoutCase {
  const char* what;
  ziptest::Layout layout;
};

// Every layout holds the same members, so one set of expectations serves all four. Zip writes its
// offsets without counting the stub, so in the two self-extractor cases the reader has to work out
// the shift of 3002 bytes itself.
TEST(Dunzip, ReadsEveryMemberInEveryLayout) {
  const std::string stub = "MZ" + std::string(3000, '\x90');
  const LayoutCase cases[] = {
      {"plain", {}},
      {"zip64", {true, ""}},
      {"self-extractor", {false, stub}},
      {"zip64 self-extractor", {true, stub}},
  };
  for (const auto& lc : cases) {
    SCOPED_TRACE(lc.what);
    // A new folder for each layout, so that a file unpacked from the previous one cannot satisfy
    // the checks.
    vxtest::TempFolder dir;
    const std::string zip = dir.write("logs.zip", ziptest::Zip(kMembers, lc.layout));

    DWORD count = 0;
    ASSERT_EQ(Count(zip, &count), DUNZIP_OK);
    ASSERT_EQ(count, kMembers.size());
    for (size_t i = 0; i < kMembers.size(); ++i) {
      SCOPED_TRACE(kMembers[i].name);
      const LONG index = static_cast<LONG>(i);
      DUNZIP_INFO info;
      ASSERT_EQ(Info(zip, index, &info), DUNZIP_OK);
      EXPECT_STREQ(info.name, kMembers[i].name.c_str());
      EXPECT_EQ(info.size, kMembers[i].data.size());
      EXPECT_EQ(info.method, kMembers[i].deflate ? 8 : 0);

      const std::string out = "member" + std::to_string(i) + ".log";
      ASSERT_EQ(ToFile(zip, index, dir.file(out), dir.path()), DUNZIP_OK);
      EXPECT_EQ(dir.read(out), kMembers[i].data);

      // A stretch from the middle, as a member read in place asks for it.
      const std::string& data = kMembers[i].data;
      // A third plus a half stays inside the member: 600 bytes would give offset 200 and length
      // 300, ending at 500. For the empty member both are 0, and a request for nothing must still
      // succeed.
      const uint64_t offset = data.size() / 3;
      std::string part(data.size() / 2, '\0');
      ASSERT_EQ(ToMemory(zip, index, offset, &part), DUNZIP_OK);
      EXPECT_EQ(part, data.substr(offset, part.size()));
    }
  }
}

TEST(Dunzip, FindsMembersByNameAndTellsSameNamesApartByIndex) {
  vxtest::TempFolder dir;
  const std::string zip =
      dir.write("twins.zip", ziptest::Zip({{"a.log", "first\n"}, {"a.log", "second\n"}, {"b.log", "third\n"}}));
  Command byName(DUNZIP_EXTRACT_FILE, zip);
  const std::string out = dir.file("named.log");
  byName.memberName = "b.log";
  byName.outputFile = out.c_str();
  ASSERT_EQ(dunzip(&byName), DUNZIP_OK);
  EXPECT_EQ(dir.read("named.log"), "third\n");

  ASSERT_EQ(ToFile(zip, 1, dir.file("second.log")), DUNZIP_OK);
  EXPECT_EQ(dir.read("second.log"), "second\n");

  byName.memberName = "missing.log";
  EXPECT_EQ(dunzip(&byName), DUNZIP_NO_SUCH_MEMBER);
  // The archive has three members, so index 3 is the first one past the end.
  EXPECT_EQ(ToFile(zip, 3, dir.file("x.log")), DUNZIP_NO_SUCH_MEMBER);
}

// Writes bytes and answers the library's result for counting and for
// unpacking every member it lists.
std::vector<int> Attempt(vxtest::TempFolder& dir, const std::string& bytes) {
  const std::string zip = dir.write("bad.zip", bytes);
  std::vector<int> results;
  DWORD count = 0;
  results.push_back(Count(zip, &count));
  // When counting fails the loop does not run, and the answer holds that single result.
  for (DWORD i = 0; results[0] == DUNZIP_OK && i < count; ++i) {
    results.push_back(ToFile(zip, static_cast<LONG>(i), dir.file("out.log"), dir.path()));
    // A failed unpacking leaves nothing that could pass for the log.
    if (results.back() != DUNZIP_OK) {
      // All members go to the same out.log, so it may still be there from the member before or
      // from an earlier call. The check therefore also demands that a failure removes such an
      // older file.
      EXPECT_FALSE(dir.exists("out.log"));
    }
  }
  return results;
}

TEST(Dunzip, DamagedArchivesGiveResultsNotCrashes) {
  vxtest::TempFolder dir;
  const std::vector<Member> members = {{"d.log", LogText(50, "192.0.2.9"), true, false},
                                       {"s.log", "stored line\n", false, false}};
  std::vector<size_t> data;
  const std::string good = ziptest::Zip(members, {}, &data);

  // One damage: the byte at offset at is replaced by value. When counting is expected to fail,
  // first and second are not used.
  struct Case {
    const char* what;
    size_t at;
    char value;
    int count;  // result of counting
    int first;  // result of unpacking member 0, when counted
    int second;
  };
  const size_t dir0 = good.find("PK\x01\x02");
  // Zip ends the archive with an end record without a comment, which is exactly 22 bytes long.
  const size_t end = good.size() - 22;
  // Offsets follow the zip record layouts. For example, dir0 + 29 is the high byte of the first
  // name's length, so 5 becomes 0x7F05, or 32517, far more than the directory holds; end + 10 is
  // the low byte of the total member count, so 2 becomes 127.
  const Case cases[] = {
      {"deflated data", data[0] + 3, '\x55', DUNZIP_OK, DUNZIP_DATA_ERROR, DUNZIP_OK},
      {"stored data (CRC)", data[1], 'X', DUNZIP_OK, DUNZIP_OK, DUNZIP_DATA_ERROR},
      {"local header signature", 0, 'Q', DUNZIP_OK, DUNZIP_DATA_ERROR, DUNZIP_OK},
      {"directory signature", dir0, 'Q', DUNZIP_NOT_AN_ARCHIVE, 0, 0},
      {"name length past the directory", dir0 + 29, '\x7F', DUNZIP_NOT_AN_ARCHIVE, 0, 0},
      {"member count", end + 10, '\x7F', DUNZIP_NOT_AN_ARCHIVE, 0, 0},
      {"directory offset", end + 19, '\x40', DUNZIP_NOT_AN_ARCHIVE, 0, 0},
      {"method", dir0 + 10, '\x0C', DUNZIP_OK, DUNZIP_UNSUPPORTED, DUNZIP_OK},
      {"encrypted flag", dir0 + 8, '\x01', DUNZIP_OK, DUNZIP_UNSUPPORTED, DUNZIP_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = good;
    bad[c.at] = c.value;
    std::vector<int> expected = {c.count};
    // Attempt answers one result when counting fails and three when it succeeds, so the expected
    // list must have the same length.
    if (c.count == DUNZIP_OK) expected.insert(expected.end(), {c.first, c.second});
    EXPECT_EQ(Attempt(dir, bad), expected);
  }

  // Every cut of the file and every single flipped byte: a result, never a
  // crash or a hang.
  for (size_t n = 0; n < good.size(); ++n) Attempt(dir, good.substr(0, n));
  // Takes offsets 0, 7, 14 and so on. Results are not compared here, since a changed byte may be
  // one that does not matter for unpacking, such as a time stamp.
  for (size_t i = 0; i < good.size(); i += 7) {
    std::string bad = good;
    bad[i] ^= 0x5A;
    Attempt(dir, bad);
  }
  EXPECT_EQ(Attempt(dir, "")[0], DUNZIP_NOT_AN_ARCHIVE);
  EXPECT_EQ(Attempt(dir, std::string(5000, 'x'))[0], DUNZIP_NOT_AN_ARCHIVE);
}

// Adds a suffix to the proposed name, so the test can tell which of the two names the library
// wrote to.
int WINAPI Rename(char* destination, const char* source) {
  lstrcpynA(destination, source, MAX_PATH);
  lstrcatA(destination, ".renamed");
  return 0;
}

int WINAPI StopAtOnce(HWND, int) { return 1; }

TEST(Dunzip, WritesOnlyWhereTheCallerSays) {
  vxtest::TempFolder dir;
  const std::string zip = dir.write(
      "evil.zip", ziptest::Zip({{"..\\..\\outside.log", "a\n"}, {"C:\\Windows\\win.ini", "b\n"}}));
  const std::string folder = dir.file("unpack");
  CreateDirectoryA(folder.c_str(), nullptr);

  // The member's own name never becomes a path.
  ASSERT_EQ(ToFile(zip, 0, folder + "\\UNZIP1.LOG", folder), DUNZIP_OK);
  EXPECT_EQ(dir.read("unpack\\UNZIP1.LOG"), "a\n");
  EXPECT_FALSE(dir.exists("outside.log"));

  // Output paths that leave the folder are refused.
  for (const std::string& out : {dir.file("UNZIP2.LOG"), folder + "\\..\\UNZIP2.LOG", folder + "\\sub\\x.log",
                                 folder + "\\x.log:stream", folder + "x.log"}) {
    SCOPED_TRACE(out);
    // Even a path in a subfolder is refused. The last one, "unpackx.log", begins with the folder's
    // text but lies beside it, so comparing prefixes without the separator would let it through.
    EXPECT_EQ(ToFile(zip, 1, out, folder), DUNZIP_BAD_OUTPUT_PATH);
  }

  // The name callback has the last word, inside the same bounds.
  Command c(DUNZIP_EXTRACT_FILE, zip);
  // The command keeps only a pointer to this string and is used for three calls below, each
  // changing a few fields, so the string has to live until the last of them.
  const std::string out = folder + "\\UNZIP3.LOG";
  c.memberIndex = 1;
  c.folder = folder.c_str();
  c.outputFile = out.c_str();
  c.nameCallback = Rename;
  ASSERT_EQ(dunzip(&c), DUNZIP_OK);
  EXPECT_EQ(dir.read("unpack\\UNZIP3.LOG.renamed"), "b\n");

  // Without overwrite an existing file stays as it is.
  c.nameCallback = nullptr;
  dir.write("unpack\\UNZIP3.LOG", "kept");
  c.overwrite = FALSE;
  EXPECT_EQ(dunzip(&c), DUNZIP_SKIPPED);
  EXPECT_EQ(dir.read("unpack\\UNZIP3.LOG"), "kept");

  // A cancelled unpacking leaves no file.
  c.overwrite = TRUE;
  c.progress = StopAtOnce;
  // The file holding "kept" is still there when this call starts, so with overwrite set a
  // cancelled unpacking costs the old file too.
  EXPECT_EQ(dunzip(&c), DUNZIP_CANCELLED);
  EXPECT_FALSE(dir.exists("unpack\\UNZIP3.LOG"));
}

TEST(Dunzip, RefusesMalformedCommands) {
  EXPECT_EQ(dunzip(nullptr), DUNZIP_BAD_COMMAND);
  vxtest::TempFolder dir;
  const std::string zip = dir.write("a.zip", ziptest::Zip({{"a.log", "a\n"}}));
  Command c(DUNZIP_COUNT_MEMBERS, zip);
  c.structSize = 142;
  EXPECT_EQ(dunzip(&c), DUNZIP_BAD_COMMAND);
  Command wrong(3, zip);
  EXPECT_EQ(dunzip(&wrong), DUNZIP_BAD_COMMAND);
  Command noInfo(DUNZIP_MEMBER_INFO, zip);
  // A valid index leaves the null info pointer as the only thing wrong with the command.
  noInfo.memberIndex = 0;
  EXPECT_EQ(dunzip(&noInfo), DUNZIP_BAD_COMMAND);
  std::string tooFar(4, '\0');
  // The member has 2 bytes, and 4 from offset 1 would end at 5. Such a request is refused, not cut
  // short.
  EXPECT_EQ(ToMemory(zip, 0, 1, &tooFar), DUNZIP_BAD_COMMAND);
  DWORD count = 0;
  EXPECT_EQ(Count(dir.file("missing.zip"), &count), DUNZIP_OPEN_FAILED);
}

}  // namespace
