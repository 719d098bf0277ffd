// The destination host's resolved name as the site of a proxy hit.
#include "proxy_dns_site.h"

#include <cstring>

#include "dns_queue.h"
#include "quillan_parsing.h"
#include "text_field.h"

void ProxTakeResolvedSite(RirRecord* record, const char* name) {
  if (!record || !name || !name[0] || IsItAnIPAddr(name)) return;
  // The server name still holds the address that was looked up.
  if (strcmp(record->szSite, record->szServerName) != 0) return;
  CopyTextField(record->szSite, name);
}

void ProxDnsQueue_Install() { DnsQueue_SetServerNameHook(ProxTakeResolvedSite); }
