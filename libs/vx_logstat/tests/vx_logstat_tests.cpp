// vx_logstat.dll through its exports, loaded by full path and bound by name
// as the alerting module binds it: round trips, writers in threads and in a
// second process beside an open reader, torn and damaged logs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "vx_logstat.h"
#include "vx_testkit.h"
#include "writer_pattern.h"

namespace {

using logstat_test::PatternEntry;
using logstat_test::PatternText;
using logstat_test::RepeatCount;
using logstat_test::SetField;

struct Api {
  decltype(&VXLS_WriteEntryIntoLogStatusFile) Write = nullptr;
  decltype(&VXLS_LogStatusFileStartup) Startup = nullptr;
  decltype(&VXLS_ReadEntryFromLogStatusFile) Read = nullptr;
  decltype(&VXLS_FreeMemory) FreeMemory = nullptr;
  decltype(&VXLS_LogStatusFileCleanup) Cleanup = nullptr;
};

template <typename F>
void Bind(HMODULE lib, F& f, const char* name) {
  f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
  ASSERT_NE(f, nullptr) << name;
}

struct Field {
  int id;
  std::string text;
  bool operator==(const Field&) const = default;
};
void PrintTo(const Field& f, std::ostream* os) { *os << f.id << ":\"" << f.text << "\""; }
using Entry = std::vector<Field>;

class LogStat : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    lib_ = LoadLibraryA(vxtest::product_file("vx_logstat.dll").c_str());
    ASSERT_NE(lib_, nullptr);
    Bind(lib_, api_.Write, "VXLS_WriteEntryIntoLogStatusFile");
    Bind(lib_, api_.Startup, "VXLS_LogStatusFileStartup");
    Bind(lib_, api_.Read, "VXLS_ReadEntryFromLogStatusFile");
    Bind(lib_, api_.FreeMemory, "VXLS_FreeMemory");
    Bind(lib_, api_.Cleanup, "VXLS_LogStatusFileCleanup");
  }

  void SetUp() override {
    ASSERT_NE(api_.Write, nullptr);
    log_ = temp_.file("vxm_alrt.log");
  }

  // The module's write: 0, fields, count, 0, path, 0.
  BOOL Write(const std::vector<VXLS_WRITE_FIELD>& fields) {
    return api_.Write(0, fields.data(), static_cast<int>(fields.size()), 0, log_.c_str(), 0);
  }

  BOOL Write(const Entry& entry) {
    std::vector<VXLS_WRITE_FIELD> fields(entry.size());
    for (size_t i = 0; i < entry.size(); ++i) SetField(fields[i], entry[i].id, entry[i].text);
    return Write(fields);
  }

  // One read as the report calls it; the fields and their common time.
  static bool ReadOne(VXLS_READER_STATE* state, Entry* entry, int32_t* time) {
    DWORD out_word = 0;
    char scratch[512];
    int count = -1;
    VXLS_READ_FIELD* fields = api_.Read(nullptr, state, 0, &out_word, 4, &count, scratch);
    if (fields == nullptr) return false;
    entry->clear();
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(fields[i].time, fields[0].time) << "field " << i;
      EXPECT_LT(strnlen(fields[i].text, sizeof fields[i].text), sizeof fields[i].text);
      entry->push_back({fields[i].id, fields[i].text});
    }
    *time = fields[0].time;
    api_.FreeMemory(&fields, count);
    EXPECT_EQ(fields, nullptr);
    return true;
  }

  // Every entry of the log, oldest first; at most `limit` are read.
  std::vector<Entry> ReadAll(size_t limit = 1000) {
    VXLS_READER_STATE state;
    api_.Startup(log_.c_str(), &state);
    std::vector<Entry> entries;
    Entry entry;
    int32_t time = 0;
    while (entries.size() < limit && ReadOne(&state, &entry, &time)) entries.push_back(entry);
    EXPECT_TRUE(api_.Cleanup(&state));
    return entries;
  }

  std::string Bytes() { return temp_.read("vxm_alrt.log"); }
  void SetBytes(const std::string& bytes) { temp_.write("vxm_alrt.log", bytes); }

  static HMODULE lib_;
  static Api api_;
  vxtest::TempFolder temp_;
  std::string log_;
};

HMODULE LogStat::lib_ = nullptr;
Api LogStat::api_;

Entry Numbered(const std::vector<int>& ids) {
  Entry e;
  for (int id : ids) e.push_back({id, "field " + std::to_string(id) + " of " + std::to_string(ids.size())});
  return e;
}

TEST_F(LogStat, EntriesComeBackInOrderWithTheirFieldsAndTime) {
  Entry repeated = Numbered({1, 2, 3, 4, 5, 6, 6, 6, 7, 8, 10});
  repeated[6].text = "audio Beep";
  repeated[7].text = "snmp";
  const std::vector<Entry> written = {Numbered({4}), Numbered({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), repeated,
                                      Entry{{4, "HELLO"}, {9, ""}}};
  const int32_t before = static_cast<int32_t>(std::time(nullptr));
  for (const Entry& e : written) ASSERT_TRUE(Write(e));
  const int32_t after = static_cast<int32_t>(std::time(nullptr));

  VXLS_READER_STATE state;
  ASSERT_TRUE(api_.Startup(log_.c_str(), &state));
  Entry entry;
  int32_t time = 0;
  for (const Entry& e : written) {
    ASSERT_TRUE(ReadOne(&state, &entry, &time));
    EXPECT_EQ(entry, e);
    EXPECT_GE(time, before);
    EXPECT_LE(time, after);
  }
  EXPECT_FALSE(ReadOne(&state, &entry, &time));
  EXPECT_TRUE(api_.Cleanup(&state));
}

// A writer's text area holds 259 characters; a reader's ends four bytes
// earlier, at the time word, so texts come back cut to 255.
TEST_F(LogStat, LongTextsAreCutWhereTheReadersTimeWordBegins) {
  std::vector<VXLS_WRITE_FIELD> fields(3);
  SetField(fields[0], 2, std::string(259, 'a'));
  fields[1].id = 6;
  memset(fields[1].text, 'b', sizeof fields[1].text);  // no zero at all
  SetField(fields[2], 11, std::string(255, 'c'));
  ASSERT_TRUE(Write(fields));

  const auto entries = ReadAll();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], (Entry{{2, std::string(255, 'a')}, {6, std::string(255, 'b')}, {11, std::string(255, 'c')}}));
  EXPECT_NE(Bytes().find(std::string(259, 'b')), std::string::npos) << "the file keeps what was written";
  EXPECT_EQ(Bytes().find(std::string(260, 'b')), std::string::npos);
}

TEST_F(LogStat, BadWritesAreRefusedAndAForeignFileIsLeftAlone) {
  const Entry one = Numbered({4});
  std::vector<VXLS_WRITE_FIELD> fields(VXLS_MAX_FIELDS + 1);
  EXPECT_FALSE(api_.Write(0, fields.data(), 0, 0, log_.c_str(), 0));
  EXPECT_FALSE(api_.Write(0, fields.data(), VXLS_MAX_FIELDS + 1, 0, log_.c_str(), 0));
  EXPECT_FALSE(api_.Write(0, nullptr, 1, 0, log_.c_str(), 0));
  EXPECT_FALSE(api_.Write(0, fields.data(), 1, 0, nullptr, 0));
  EXPECT_FALSE(temp_.exists("vxm_alrt.log"));

  for (const std::string& foreign : {std::string("status,up\r\n"), std::string("VXSTATUSLOX\0\1\0\0\0", 16),
                                    std::string("XV")}) {
    SetBytes(foreign);
    EXPECT_FALSE(Write(one));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
    EXPECT_EQ(Bytes(), foreign);
    EXPECT_TRUE(ReadAll().empty());
  }

  // The first bytes of our own header, left by a writer that died at once.
  SetBytes("VXSTATU");
  ASSERT_TRUE(Write(one));
  EXPECT_EQ(ReadAll(), std::vector<Entry>{one});
}

TEST_F(LogStat, ReadStartedOnAMissingLogEndsAtOnceAndCleanupIsSafeTwice) {
  VXLS_READER_STATE state;
  memset(&state, 0xCD, sizeof state);
  EXPECT_FALSE(api_.Startup(log_.c_str(), &state));
  Entry entry;
  int32_t time = 0;
  EXPECT_FALSE(ReadOne(&state, &entry, &time));
  EXPECT_TRUE(api_.Cleanup(&state));
  EXPECT_FALSE(api_.Cleanup(&state));
  EXPECT_FALSE(ReadOne(&state, &entry, &time));
}

TEST_F(LogStat, EntriesHeldAfterCleanupStayValidUntilFreed) {
  ASSERT_TRUE(Write(Numbered({1, 4})));
  ASSERT_TRUE(Write(Numbered({1, 4, 6, 6})));
  VXLS_READER_STATE state;
  ASSERT_TRUE(api_.Startup(log_.c_str(), &state));
  int counts[2] = {};
  DWORD word = 0;
  char scratch[512];
  VXLS_READ_FIELD* held[2] = {api_.Read(nullptr, &state, 0, &word, 4, &counts[0], scratch),
                              api_.Read(nullptr, &state, 0, &word, 4, &counts[1], scratch)};
  ASSERT_NE(held[0], nullptr);
  ASSERT_NE(held[1], nullptr);
  ASSERT_TRUE(api_.Cleanup(&state));
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 4);
  EXPECT_STREQ(held[1][3].text, "field 6 of 4");
  EXPECT_STREQ(held[0][1].text, "field 4 of 2");
  EXPECT_TRUE(api_.FreeMemory(&held[1], counts[1]));
  EXPECT_TRUE(api_.FreeMemory(&held[0], counts[0]));
  EXPECT_EQ(held[0], nullptr);
  EXPECT_TRUE(api_.FreeMemory(&held[0], 0)) << "a released entry is null";
}

TEST_F(LogStat, AReaderAtTheEndSeesEntriesAppendedLater) {
  ASSERT_TRUE(Write(Numbered({4})));
  VXLS_READER_STATE state;
  ASSERT_TRUE(api_.Startup(log_.c_str(), &state));
  Entry entry;
  int32_t time = 0;
  ASSERT_TRUE(ReadOne(&state, &entry, &time));
  EXPECT_FALSE(ReadOne(&state, &entry, &time));
  ASSERT_TRUE(Write(Numbered({1, 2})));
  ASSERT_TRUE(ReadOne(&state, &entry, &time));
  EXPECT_EQ(entry, Numbered({1, 2}));
  api_.Cleanup(&state);
}

// Four threads and two more processes append while a reader keeps reading:
// every entry comes back once, whole, and each writer's in its order.
TEST_F(LogStat, WritersInThreadsAndProcessesNeverInterleave) {
  constexpr int kPerWriter = 150;
  const std::string writer_exe = vxtest::test_bin_file("vx_logstat_writer.exe");
  std::vector<std::unique_ptr<vxtest::Program>> processes;
  for (const char* name : {"procA", "procB"}) {
    processes.push_back(std::make_unique<vxtest::Program>(
        writer_exe, "\"" + log_ + "\" " + name + " " + std::to_string(kPerWriter)));
    ASSERT_TRUE(processes.back()->started()) << writer_exe;
  }
  std::atomic<int> failed_writes{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      const std::string name = "thread" + std::to_string(t);
      for (int seq = 0; seq < kPerWriter; ++seq) {
        if (!Write(PatternEntry(name, seq))) ++failed_writes;
      }
    });
  }

  std::map<std::string, int> next_seq;  // per writer, the number expected next
  size_t total = 0;
  const size_t expected = 6 * kPerWriter;
  // The log may not exist yet when the reader starts: it opens again until
  // it does.
  VXLS_READER_STATE state;
  bool open = api_.Startup(log_.c_str(), &state) != FALSE;
  const DWORD deadline = GetTickCount() + 90000;
  Entry entry;
  int32_t time = 0;
  while (total < expected && static_cast<int32_t>(deadline - GetTickCount()) > 0) {
    if (!open) {
      api_.Cleanup(&state);
      open = api_.Startup(log_.c_str(), &state) != FALSE;
    }
    if (!open || !ReadOne(&state, &entry, &time)) {
      Sleep(2);
      continue;
    }
    ++total;
    ASSERT_GE(entry.size(), 3u);
    const std::string writer = entry[0].text;
    const int seq = std::stoi(entry[1].text);
    ASSERT_EQ(entry.size(), 3u + RepeatCount(seq)) << writer << " " << seq;
    EXPECT_EQ(entry.back(), (Field{11, PatternText(writer, seq)}));
    for (int i = 0; i < RepeatCount(seq); ++i) EXPECT_EQ(entry[2 + i].text, "email " + writer + std::to_string(i));
    EXPECT_EQ(seq, next_seq[writer]) << writer;
    next_seq[writer] = seq + 1;
  }
  api_.Cleanup(&state);
  for (auto& t : threads) t.join();
  for (auto& p : processes) {
    ASSERT_TRUE(p->wait(30000));
    EXPECT_EQ(p->exit_code(), 0u);
  }
  EXPECT_EQ(failed_writes.load(), 0);
  EXPECT_EQ(total, expected);
  EXPECT_EQ(next_seq.size(), 6u);
  EXPECT_EQ(ReadAll(2 * expected).size(), expected);
}

// A writer that dies in the middle of an append leaves part of an entry:
// cut anywhere inside the last entry, the log gives every earlier entry, and
// the next append cuts the torn bytes so it is read after them.
TEST_F(LogStat, ATornLastEntryHidesNothingBeforeOrAfterIt) {
  const std::vector<Entry> earlier = {Numbered({1, 4, 9}), Numbered({1, 2, 3, 4, 5, 6, 8, 10})};
  for (const Entry& e : earlier) ASSERT_TRUE(Write(e));
  const size_t last_start = Bytes().size();
  ASSERT_TRUE(Write(Numbered({1, 2, 3, 4, 6, 6, 8, 10, 11})));
  const std::string whole = Bytes();
  const Entry next = Numbered({4, 12});
  std::vector<Entry> after = earlier;
  after.push_back(next);

  for (size_t cut = last_start; cut < whole.size(); ++cut) {
    SetBytes(whole.substr(0, cut));
    EXPECT_EQ(ReadAll(), earlier) << "cut at " << cut;
    ASSERT_TRUE(Write(next)) << "cut at " << cut;
    EXPECT_EQ(ReadAll(), after) << "cut at " << cut;
  }
}

// Mutated logs: a reader gives a run of the entries as written from the
// first one, then a clean end; it never crashes nor reads past the file.
TEST_F(LogStat, DamagedLogsGiveTheEntriesBeforeTheDamage) {
  std::vector<Entry> written;
  for (int i = 0; i < 12; ++i) {
    written.push_back(Numbered({1, 2, 4, 6}));
    written.back()[1].text = "device " + std::to_string(i);
    ASSERT_TRUE(Write(written.back()));
  }
  const std::string good = Bytes();
  std::mt19937 random(20261214);
  constexpr int kRounds = 1500;
  for (int round = 0; round < kRounds; ++round) {
    std::string bad = good;
    const int kind = round % 5;
    const size_t at = random() % bad.size();
    switch (kind) {
      case 0:  // one byte changed
        bad[at] = static_cast<char>(bad[at] ^ (1 + random() % 255));
        break;
      case 1:  // cut short
        bad.resize(at);
        break;
      case 2:  // a run of random bytes
        for (size_t i = at; i < bad.size() && i < at + 1 + random() % 32; ++i) bad[i] = static_cast<char>(random());
        break;
      case 3: {  // a length word set to something large or small
        const uint32_t values[] = {0, 1, 29, 0x7FFFFFFF, 0xFFFFFFFF, 70000, static_cast<uint32_t>(random())};
        const uint32_t v = values[random() % 7];
        if (at + 4 <= bad.size()) memcpy(&bad[at], &v, 4);
        break;
      }
      default:  // bytes inserted
        bad.insert(at, std::string(1 + random() % 8, static_cast<char>(random())));
        break;
    }
    SetBytes(bad);
    const auto read = ReadAll(written.size() + 1);
    ASSERT_LE(read.size(), written.size()) << "round " << round;
    for (size_t i = 0; i < read.size(); ++i) ASSERT_EQ(read[i], written[i]) << "round " << round << " entry " << i;
  }
}

}  // namespace
