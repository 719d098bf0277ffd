// Reverse look-ups of queue slots: in threaded mode one thread per look-up
// with a blocking call, in slow mode one asynchronous request at a time that
// answers to a hidden "DNSLOOK" window of the GUI thread.
#pragma once

#include <windows.h>

#include "dns_queue.h"

// Reply message of asynchronous look-ups.
constexpr UINT kDnsReplyMessage = WM_USER + 10;

// Chooses threaded or slow mode and the thread limit from the system and
// the settings; called at registration.
void InitDNSLookupMode();
bool DnsLookup_Threaded();
int DnsLookup_MaxThreads();
DWORD GetDNSTimeoutMs();

// Starts (threaded) or performs (slow) the look-up of the slot, whose name
// field and address are set. The slot's state says how it went.
void DNSLookup_Start(DnsQueueSession* session, DNSFifoEntry& slot);
// Creates the hidden window of slow mode; 1 done, 0 not.
int CreateDNSWindow();
HWND DnsLookup_Window();

// Reply buffers of timed-out requests still waiting for their late answer
// (a cancel need not stop the resolver from writing them).
size_t DnsLookup_AbandonedReplies();
// Threads check this before they call the resolver; set while the queue
// ends its look-ups.
void DnsLookup_SetStopping(bool stopping);
// Shows, once, that a look-up thread could not start WinSock (a thread must
// not show boxes itself).
void DnsLookup_ReportThreadFailures();
