// ZAZidiro look-ups against a SQLite table: values in report-sequence order
// joined by "<BR>", typed columns, keys without a row, the one connection
// both blocks share, and names that are quoted rather than run.
#include <gtest/gtest.h>

#include <windows.h>

#include <initializer_list>
#include <string>

#include "odbc_test_util.h"
#include "quillan_profile.h"
#include "vx_testkit.h"
#include "zazidiro_lookup.h"

namespace {

struct Column {
  int number, type, sequence;
};

ZAZidiro* Block(const std::string& dsn, const char* table, const char* key, std::initializer_list<Column> columns) {
  ZAZidiro* b = AllocZAZidiro();
  b->ZAZidiroEnabled = 1;
  snprintf(b->ZAZidiroDSN, sizeof b->ZAZidiroDSN, "%s", dsn.c_str());
  snprintf(b->ZAZidiroTable, sizeof b->ZAZidiroTable, "%s", table);
  snprintf(b->ZAZidiroKeyColumn, sizeof b->ZAZidiroKeyColumn, "%s", key);
  ZAZidiroData** tail = &b->lpColumns;
  for (const Column& c : columns) {
    ZAZidiroData* d = AllocZAZidiroData();
    d->ZAZidiroColumnNumber = c.number;
    d->ZAZidiroDataType = c.type;
    d->ZAZidiroReportSequence = c.sequence;
    *tail = d;
    tail = &d->next;
  }
  return b;
}

class ZAZidiroLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    connect = odbctest::SqliteConnect(folder.file("people.db"));
    odbctest::Connection db(connect);
    // The table's name holds a quote and SQL: it must be taken as a name.
    ASSERT_TRUE(db.Execute("CREATE TABLE \"visit\"\"ors; DROP TABLE staff\" (addr varchar(40), name varchar(40), "
                           "company varchar(40), visits int, balance real)"));
    ASSERT_TRUE(db.Execute("CREATE TABLE staff (login varchar(40), fullname varchar(40))"));
    ASSERT_TRUE(db.Execute("INSERT INTO \"visit\"\"ors; DROP TABLE staff\" VALUES "
                           "('192.0.2.1', 'Ann', 'Example Ltd', 12, 2.5), ('192.0.2.2', '', 'Other plc', 3, 0)"));
    ASSERT_TRUE(db.Execute("INSERT INTO staff VALUES ('bob', 'Bob Jones')"));
    profile = AnalysisProfile_New();
  }
  void TearDown() override {
    ZAZidiro_Disconnect();
    AnalysisProfile_Free(profile);
  }

  vxtest::MessageBoxCatcher boxes;
  vxtest::TempFolder folder;
  std::string connect;
  AnalysisProfile* profile = nullptr;
};

TEST_F(ZAZidiroLookup, ValuesJoinInReportSequenceOrder) {
  // Sequences 0, 1 and 3: the walk stops at the missing 2.
  profile->lpZAZidiroIP = Block(connect, "visit\"ors; DROP TABLE staff", "addr",
                                {{2, SQL_VARCHAR, 1}, {3, SQL_VARCHAR, 0}, {4, SQL_INTEGER, 3}});
  ASSERT_EQ(ZAZidiro_Connect(profile->lpZAZidiroIP), 1);
  ASSERT_EQ(ZAZidiro_PrepareIPQuery(profile), 1);
  std::string out;
  EXPECT_EQ(ZAZidiro_LookupIP(profile, "192.0.2.1", out), 1);
  EXPECT_EQ(out, "Example Ltd<BR>Ann");
  // An empty first value leaves no leading "<BR>".
  ZAZidiroData* name = profile->lpZAZidiroIP->lpColumns;
  ZAZidiroData* company = name->next;
  name->ZAZidiroReportSequence = 0;
  company->ZAZidiroReportSequence = 1;
  EXPECT_EQ(ZAZidiro_LookupIP(profile, "192.0.2.2", out), 1);
  EXPECT_EQ(out, "Other plc");
  // A key without a row: success and no text.
  EXPECT_EQ(ZAZidiro_LookupIP(profile, "192.0.2.99", out), 1);
  EXPECT_EQ(out, "");
  // A key that is SQL stays a value.
  EXPECT_EQ(ZAZidiro_LookupIP(profile, "x' OR '1'='1", out), 1);
  EXPECT_EQ(out, "");
  odbctest::Connection db(connect);
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM staff"), 1);
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ZAZidiroLookup, NumbersAreReadByTheirDeclaredType) {
  profile->lpZAZidiroIP = Block(connect, "visit\"ors; DROP TABLE staff", "addr",
                                {{4, SQL_INTEGER, 0}, {5, SQL_DOUBLE, 1}, {2, SQL_LONGVARBINARY, 2}});
  ASSERT_EQ(ZAZidiro_Connect(profile->lpZAZidiroIP), 1);
  ASSERT_EQ(ZAZidiro_PrepareIPQuery(profile), 1);
  std::string out;
  EXPECT_EQ(ZAZidiro_LookupIP(profile, "192.0.2.1", out), 1);
  // A type it does not show gives an empty value.
  EXPECT_EQ(out, "12<BR>2.500000<BR>");
}

// A catalog may give a name with a dot in it: it is one table's name.
TEST_F(ZAZidiroLookup, ADottedTableNameIsOneName) {
  {
    odbctest::Connection db(connect);
    ASSERT_TRUE(db.Execute("CREATE TABLE \"people.2024\" (addr varchar(40), name varchar(40))"));
    ASSERT_TRUE(db.Execute("INSERT INTO \"people.2024\" VALUES ('192.0.2.1', 'Ann')"));
  }
  profile->lpZAZidiroIP = Block(connect, "people.2024", "addr", {{2, SQL_VARCHAR, 0}});
  ASSERT_EQ(ZAZidiro_Connect(profile->lpZAZidiroIP), 1);
  ASSERT_EQ(ZAZidiro_PrepareIPQuery(profile), 1);
  std::string out;
  EXPECT_EQ(ZAZidiro_LookupIP(profile, "192.0.2.1", out), 1);
  EXPECT_EQ(out, "Ann");
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ZAZidiroLookup, OneConnectionServesBothBlocks) {
  profile->lpZAZidiroIP = Block(connect, "visit\"ors; DROP TABLE staff", "addr", {{2, SQL_VARCHAR, 0}});
  profile->lpZAZidiroAuthUser = Block("DRIVER=SQLite3;Database=/nonexistent/dir/x.db;", "staff", "login",
                                      {{2, SQL_VARCHAR, 0}});
  SQLHENV shared = OdbcSharedEnv();
  ASSERT_EQ(ZAZidiro_Connect(profile->lpZAZidiroIP), 1);
  EXPECT_EQ(OdbcSharedEnv(), shared);
  // Connected already: the other block's data source is not used.
  EXPECT_EQ(ZAZidiro_Connect(profile->lpZAZidiroAuthUser), 1);
  strcpy(profile->lpZAZidiroAuthUser->ZAZidiroTable, "staff");
  ASSERT_EQ(ZAZidiro_PrepareAuthUserQuery(profile), 1);
  std::string out;
  EXPECT_EQ(ZAZidiro_LookupAuthUser(profile, "bob", out), 1);
  EXPECT_EQ(out, "Bob Jones");
  ZAZidiro_Disconnect();
  ZAZidiro_Disconnect();
  EXPECT_EQ(ZAZidiro_LookupIP(profile, "192.0.2.1", out), 0);
  EXPECT_EQ(out, "");
  // A block with no data source is not configured: no connection, no box.
  ZAZidiro* empty = AllocZAZidiro();
  EXPECT_EQ(ZAZidiro_Connect(empty), 0);
  FreeZAZidiro(empty);
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
