/*
 * Turns the keys of an INI section into numbered monitor types and answers lookups by type or by
 * name. Loading gives entry i the type kFirstProtocolType + i, so a lookup by type is a range
 * check and an index, while a lookup by name scans the table. The entries and names handed out
 * point into the table and become invalid at the next load or free.
 */
#include "protocol_table.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ini_utils.h"

namespace vxalrt {

namespace {
// Built before the monitor threads start and freed after they stop; read
// without locking in between.
std::vector<std::unique_ptr<ProtocolEntry>>& Table() {
  static std::vector<std::unique_ptr<ProtocolEntry>> table;
  return table;
}

// The next semicolon-ended field of a value; an unended last field counts.
std::string NextField(const char*& p) {
  // Moves p past the field and its semicolon. At the end of the value p stays on the terminator,
  // so further calls return empty strings: "a;b" gives "a", "b", then "".
  const char* end = strchr(p, ';');
  std::string field = end ? std::string(p, end) : std::string(p);
  p = end ? end + 1 : p + strlen(p);
  return field;
}
}  // namespace

void LoadProtocolTable(const char* ini_path) {
  auto& table = Table();
  table.clear();
  char keys[2048];
  DWORD n = GetPrivateProfileStringA("protocols", nullptr, "", keys, sizeof keys, ini_path);
  if (n == 0) return;
  // The names come back one after another, each ended by a zero, with an empty name closing the
  // list.
  for (const char* key = keys; *key && key < keys + n; key += strlen(key) + 1) {
    auto e = std::make_unique<ProtocolEntry>();
    memset(e.get(), 0, sizeof *e);
    // The size before the push is this entry's index: the third key gets 12 + 2 = 14.
    e->MonitorType = kFirstProtocolType + static_cast<int32_t>(table.size());
    lstrcpynA(e->Name, key, sizeof e->Name);
    std::string value = ReadProfileString("protocols", key, "", ini_path, 2047);
    const char* p = value.c_str();
    // The fields are taken by position, so these calls must keep their order.
    lstrcpynA(e->Description, NextField(p).c_str(), sizeof e->Description);
    lstrcpynA(e->LongDescription, NextField(p).c_str(), sizeof e->LongDescription);
    e->DefaultPort = ParseUnsigned32(NextField(p).c_str());
    e->PortEditable = atoi(NextField(p).c_str()) >= 1;
    e->FifthFlag = atoi(NextField(p).c_str()) >= 1;
    table.push_back(std::move(e));
  }
}

void FreeProtocolTable() { Table().clear(); }

int GetProtocolCount() { return static_cast<int>(Table().size()); }

bool IsProtocolMonitorType(int type) {
  return type >= kFirstProtocolType && type < kFirstProtocolType + GetProtocolCount();
}

bool IsProtocolName(const char* name) { return GetProtocolMonitorType(name) != -1; }

int GetProtocolMonitorType(const char* name) {
  if (!name) return -1;
  for (const auto& e : Table())
    if (strcmp(e->Name, name) == 0) return e->MonitorType;
  return -1;
}

const ProtocolEntry* GetProtocolEntry(int type) {
  if (!IsProtocolMonitorType(type)) return nullptr;
  return Table()[type - kFirstProtocolType].get();
}

const char* GetProtocolName(int type) {
  const ProtocolEntry* e = GetProtocolEntry(type);
  return e ? e->Name : "";
}

uint32_t GetProtocolHelpId(int type) {
  static const struct {
    const char* name;
    uint32_t id;
  } kHelp[] = {{"BOOTP", 8004},   {"ECHO", 8007},   {"Finger", 8010}, {"FTP", 8011},    {"Gopher", 8012},
               {"HTTP", 8013},    {"HTTPS", 8029},  {"IMAP3", 8092},  {"IMAP4", 8014},  {"IRC", 8015},
               {"Kerberos", 8016}, {"NFS", 8019},   {"NNTP", 8020},   {"PING", 8025},   {"POP2", 8026},
               {"POP3", 8027},    {"Rlogin", 8095}, {"RPC", 8087},    {"RSH", 8086},    {"RWHOIS", 8028},
               {"SMTP", 8030},    {"SPOP3", 8083},  {"Telnet", 8033}, {"Time", 8082},   {"UUCP", 8084},
               {"WHO", 8085},     {"WHOIS", 8035}};
  const ProtocolEntry* e = GetProtocolEntry(type);
  if (!e) return 0;
  // Ignores case, unlike GetProtocolMonitorType, which needs an exact match.
  for (const auto& h : kHelp)
    if (lstrcmpiA(h.name, e->Name) == 0) return h.id;
  return 0;
}

}  // namespace vxalrt
