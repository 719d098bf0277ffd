// What the proxy engine adds to the shared DNS queue: a destination host
// that was logged as an address and resolves to a name gives that name to
// the hit's site too, so sites are counted and filtered by name.
#pragma once

#include "quillan_record.h"

// The queue's server-name hook: the record's site takes the resolved name
// when the site is the address that was looked up.
void ProxTakeResolvedSite(RirRecord* record, const char* name);
// Puts the hook into the queue; registration's call.
void ProxDnsQueue_Install();
