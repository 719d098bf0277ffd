// Stand-in for the probe dispatch until the probes land: the TCP protocol
// monitors connect, every other type answers unsupported.
#include "probe_dispatch.h"

#include <cstdio>

#include "protocol_table.h"
#include "reach_probes.h"

namespace vxalrt {

bool IsProbeSupported(int32_t monitor_type) { return IsProtocolMonitorType(monitor_type); }

int32_t RunProbe(const MonitorConfig& config, const char* host_name, int32_t port_id, ProbeScratch&, char* text,
                 const ProbeSettings& settings) {
  if (!IsProtocolMonitorType(config.MonitorType) || port_id < 0) {
    snprintf(text, kProbeTextSize, "%s", kUnsupportedTypeText);
    return kProbeDown;
  }
  sockaddr_in address{};
  if (!ResolveHostAddress(host_name, 0, &address)) {
    snprintf(text, kProbeTextSize, "1 Host Not Found");
    return kProbeDown;
  }
  address.sin_port = htons(static_cast<u_short>(port_id));
  if (ConnectWithin(address, settings.max_connect_seconds * 1000)) return kProbeUp;
  snprintf(text, kProbeTextSize, "2 Connection Failed");
  return kProbeDown;
}

}  // namespace vxalrt
