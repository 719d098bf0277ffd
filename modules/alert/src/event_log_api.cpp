/*
 * Keeps the entry points in force as a pointer, not a copy, so a replacement table must outlive
 * its use.
 */
#include "event_log_api.h"

#include <atomic>

namespace vxalrt {

namespace {
const EventLogApi kSystemApi = {&OpenEventLogA, &GetNumberOfEventLogRecords, &ReadEventLogA, &CloseEventLog};
std::atomic<const EventLogApi*> g_api{&kSystemApi};
}  // namespace

const EventLogApi& CurrentEventLogApi() { return *g_api.load(); }

void SetEventLogApi(const EventLogApi* api) { g_api.store(api ? api : &kSystemApi); }

}  // namespace vxalrt
