// Raising a monitor's alerts, and the profile variables of a recovery
// command.
#pragma once
#include <cstddef>
#include <cstdint>

#include "monitor_entry.h"

namespace vxalrt {

class MonitorEngine;

// The status-log word of a pager delivery.
const char* PagerWord(const PagerAlert& pager);

// Writes the alert's status-log entry and queues one alert of every kind the
// profile enables (an up alert only with UpAlarm set). The profile's own
// alert settings are never changed.
void DispatchAlerts(MonitorEngine& engine, MonitorEntry& entry, bool up, const char* result);

// Replaces %%PROFILE_DESC%%, %%HOST_NAME%%, %%PORT%%, %%MONITOR_TYPE%%,
// %%RECOVERY_STAGE%% and %%RECOVERY_ATTEMPT%% (any case; the names are
// turned to upper case in `text`) into `output` of `size` bytes with its
// terminator. A value holding a blank, a tab or a double quote is inserted
// as one quoted command-line argument, so it cannot add arguments to the
// command. Returns 0.
int ExpandProfileVariables(const AlertProfile& profile, uint32_t stage, uint32_t attempt, char* text,
                           char* output, size_t size);
// The same with the entry's profile and recovery progress.
int ExpandProfileVariables(const MonitorEntry& entry, char* text, char* output, size_t size);

// `value` as one command-line argument: unchanged when it holds no blank,
// tab or double quote; otherwise quoted, with inner quotes escaped.
void QuoteArgument(const char* value, char* out, size_t size);

}  // namespace vxalrt
