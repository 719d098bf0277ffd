// The protocol monitors: one monitor type per key of section "protocols" of
// vxm_alrt\ipmon.ini, numbered from 12 in key order.
#pragma once
#include <cstdint>

namespace vxalrt {

constexpr int kFirstProtocolType = 12;

struct ProtocolEntry {
  int32_t MonitorType;
  char Name[128];
  char Description[256];
  char LongDescription[2048];
  uint32_t DefaultPort;
  bool PortEditable;
  bool FifthFlag;
};

void LoadProtocolTable(const char* ini_path);
void FreeProtocolTable();
int GetProtocolCount();
bool IsProtocolMonitorType(int type);
bool IsProtocolName(const char* name);
int GetProtocolMonitorType(const char* name);
const ProtocolEntry* GetProtocolEntry(int type);
const char* GetProtocolName(int type);
uint32_t GetProtocolHelpId(int type);

}  // namespace vxalrt
