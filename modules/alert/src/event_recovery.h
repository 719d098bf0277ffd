#pragma once
#include "monitor_entry.h"
namespace vxalrt { void RunRecoveryActions(MonitorEntry& entry); }
