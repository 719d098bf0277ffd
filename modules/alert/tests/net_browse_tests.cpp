// Network browsing and the Windows System and Netware Server monitors. This
// machine has no network to browse (the provider answers "no network") and
// no shares to reach, so every check is down; the names and copies are
// checked on their own.
#include <gtest/gtest.h>

#include <string>

#include "net_browse.h"
#include "probe_dispatch.h"

namespace {

using namespace vxalrt;

// A failed enumeration must leave the list empty, and the two network lookups answer null rather
// than an empty resource.
TEST(NetBrowse, WithoutANetworkThereIsNothingToBrowse) {
  NetResourceList list;
  EXPECT_FALSE(EnumNetResources(nullptr, list));
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(FindNetwareNetwork(), nullptr);
  EXPECT_EQ(FindWindowsNetwork(), nullptr);
  EXPECT_FALSE(ListNetwareServers(list));
  EXPECT_FALSE(ListWindowsComputers(list));
  EXPECT_TRUE(list.empty());
  char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
  // The size goes in as the buffer length including the terminator, which is why the array has one
  // more than MAX_COMPUTERNAME_LENGTH.
  DWORD size = sizeof name;
  GetComputerNameA(name, &size);
  EXPECT_FALSE(CheckWindowsSystem(name));
  EXPECT_FALSE(CheckNetwareServer(name));
}

TEST(NetBrowse, SystemMonitorsAreDownWithAndWithoutTheLoginFlag) {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
  DWORD size = sizeof name;
  GetComputerNameA(name, &size);
  for (int32_t type : {MT_WINDOWS_SYSTEM, MT_NETWARE_SERVER}) {
    for (int32_t login : {0, 1}) {
      // The machine's own name is tried bare and with the leading backslashes, then a name that
      // does not exist. With two types and two login values that makes twelve probes.
      for (std::string host : {std::string(name), "\\\\" + std::string(name), std::string("\\\\VEXNOWHERE")}) {
        MonitorConfig config;
        config.MonitorType = type;
        config.SetHostName(host.c_str());
        // For these monitor types the port field carries the login flag, and the same value is
        // handed to RunProbe as its port argument.
        config.PortID = login;
        config.SetUserName("monitor");
        config.SetPassword("secret");
        ProbeScratch scratch;
        // Filled in beforehand so that the check after the probe can show that a down result
        // leaves the caller's text untouched.
        char text[kProbeTextSize] = "0 OK";
        EXPECT_EQ(RunProbe(config, host.c_str(), login, scratch, text, ProbeSettings{}), kProbeDown)
            << type << " " << login << " " << host;
        EXPECT_STREQ(text, "0 OK");
        EXPECT_TRUE(IsProbeSupported(type));
      }
    }
  }
}

TEST(NetBrowse, NamesAndCopies) {
  // Two backslashes are put in front unless the name already starts with two. A single leading one
  // does not count, so \one becomes \\\one, and an empty name becomes the bare prefix.
  struct {
    const char* name;
    const char* full;
  } names[] = {{"host", "\\\\host"}, {"\\\\Host", "\\\\Host"}, {"", "\\\\"}, {"\\one", "\\\\\\one"}};
  for (const auto& c : names) EXPECT_EQ(FullComputerName(c.name), c.full) << c.name;

  char remote[] = "\\\\SERVER";
  char comment[] = "a comment";
  NETRESOURCEA resource{};
  resource.dwScope = RESOURCE_GLOBALNET;
  resource.dwType = RESOURCETYPE_DISK;
  resource.dwDisplayType = kDisplayServer;
  resource.dwUsage = RESOURCEUSAGE_CONTAINER;
  resource.lpRemoteName = remote;
  resource.lpComment = comment;
  NETRESOURCEA* copy = CopyNetResource(resource);
  // Changing the source after the copy shows that the copy owns its strings. With a shared pointer
  // the next check would read \\XERVER.
  remote[2] = 'X';
  EXPECT_STREQ(copy->lpRemoteName, "\\\\SERVER");
  EXPECT_STREQ(copy->lpComment, "a comment");
  // Strings that are null in the source stay null in the copy and do not become empty strings.
  EXPECT_EQ(copy->lpLocalName, nullptr);
  EXPECT_EQ(copy->lpProvider, nullptr);
  EXPECT_EQ(copy->dwDisplayType, kDisplayServer);
  EXPECT_EQ(copy->dwUsage, static_cast<DWORD>(RESOURCEUSAGE_CONTAINER));
  FreeNetResource(copy);
  // Freeing null must be harmless, so callers need no check of their own.
  FreeNetResource(nullptr);
}

}  // namespace
