// The protocol monitors: the table reader and the table the product ships.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "alert_test_support.h"
#include "protocol_table.h"
#include "vx_testkit.h"

namespace {

using namespace vxalrt;

// Loads a small table from a temporary file, then the shipped one, and checks that entries get
// consecutive monitor types from 12 in file order. The table is shared state: a load fills it, the
// lookups read it and FreeProtocolTable empties it, so each check depends on the load before it.
TEST(ProtocolTable, TypesNamesAndHelpTopics) {
  vxtest::TempFolder folder;
  std::string file = folder.write(
      "ipmon.ini",
      "[protocols]\r\nPING=Echo;Long text;0;0;0;\r\nFTP=Files;Transfer;21;1;1;\r\nHTTP=Web\r\nGopher=G;;70;2;0;\r\n"
      "GOPHER=G2;;70;0;0;\r\n");
  LoadProtocolTable(file.c_str());
  // Gopher and GOPHER count as two entries, so five lines take types 12 to 16.
  EXPECT_EQ(5, GetProtocolCount());
  EXPECT_EQ(12, GetProtocolMonitorType("PING"));
  EXPECT_EQ(13, GetProtocolMonitorType("FTP"));
  EXPECT_EQ(14, GetProtocolMonitorType("HTTP"));
  EXPECT_EQ(-1, GetProtocolMonitorType("ping"));
  EXPECT_FALSE(IsProtocolName("ping"));
  EXPECT_TRUE(IsProtocolName("Gopher"));
  EXPECT_FALSE(IsProtocolMonitorType(11));
  EXPECT_TRUE(IsProtocolMonitorType(12));
  EXPECT_TRUE(IsProtocolMonitorType(16));
  EXPECT_FALSE(IsProtocolMonitorType(17));
  EXPECT_EQ(nullptr, GetProtocolEntry(11));
  // 12 + 5 = 17, the first type past the end.
  EXPECT_EQ(nullptr, GetProtocolEntry(12 + GetProtocolCount()));
  EXPECT_EQ(8025u, GetProtocolHelpId(12));
  // Both spellings of Gopher share one topic, although the name lookup tells them apart.
  EXPECT_EQ(8012u, GetProtocolHelpId(15));
  EXPECT_EQ(8012u, GetProtocolHelpId(16));
  EXPECT_EQ(0u, GetProtocolHelpId(40));

  const ProtocolEntry* ftp = GetProtocolEntry(13);
  ASSERT_NE(nullptr, ftp);
  EXPECT_STREQ("Files", ftp->Description);
  EXPECT_STREQ("Transfer", ftp->LongDescription);
  EXPECT_EQ(21u, ftp->DefaultPort);
  EXPECT_TRUE(ftp->PortEditable);
  EXPECT_TRUE(ftp->FifthFlag);
  const ProtocolEntry* http = GetProtocolEntry(14);  // a short value: the rest empty or 0
  EXPECT_STREQ("Web", http->Description);
  EXPECT_STREQ("", http->LongDescription);
  EXPECT_EQ(0u, http->DefaultPort);
  EXPECT_FALSE(http->PortEditable);
  // Gopher's fourth field is 2: a nonzero value other than 1 also counts as set.
  EXPECT_TRUE(GetProtocolEntry(15)->PortEditable);

  FreeProtocolTable();
  EXPECT_EQ(0, GetProtocolCount());
  // Loading a missing file leaves the table empty, so even PING gives -1.
  LoadProtocolTable(folder.file("missing.ini").c_str());
  EXPECT_EQ(0, GetProtocolCount());
  EXPECT_EQ(-1, GetProtocolMonitorType("PING"));
}

TEST(ProtocolTable, ShippedTableHoldsTheNamesTheProgramUses) {
  alerttest::LoadShippedProtocols();
  for (const char* name : {"PING", "FINGER", "FTP", "GOPHER", "HTTP", "IRCHAT", "NNTP", "POP3", "RWHOIS", "SMTP",
                           "TELNET", "WHOIS"})
    EXPECT_TRUE(IsProtocolName(name)) << name;
  // Types follow file order, so PING has to stay the first shipped entry.
  EXPECT_EQ(12, GetProtocolMonitorType("PING"));
  for (int t = 12; t < 12 + GetProtocolCount(); ++t) {
    const ProtocolEntry* e = GetProtocolEntry(t);
    EXPECT_NE('\0', e->Description[0]) << e->Name;
    EXPECT_NE('\0', e->LongDescription[0]) << e->Name;
    if (strcmp(e->Name, "IRCHAT") != 0) {  // the one without a help topic
      EXPECT_NE(0u, GetProtocolHelpId(t)) << e->Name;
    }
  }
}

}  // namespace
