// The DNS cache: every reverse look-up result, kept across runs in two files
// of the DNS cache folder. NSLOOKUP.DTX holds one text line per result and
// only grows; NSLOOKUP.DIN is the index of the newest results (address and
// line position), held in memory while the engine runs and written back
// whole when the cache closes. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

// Answers of DNSCache_Lookup.
enum DnsCacheAnswer { kDnsCacheMiss = 0, kDnsCacheFound = 4, kDnsCacheNotAnAddress = 5 };

// Opens (creating when missing) both files in the folder, which ends in '\',
// and loads the index. 0 when a file could neither be opened nor created;
// 1 otherwise, also when the index memory could not be had (the cache then
// stays closed). An open cache is closed first.
int DNSCache_Open(const std::string& folder);
// Converts the address text and stores the address (network order) in
// *address. When the cache knows it, text (100 bytes) receives the cached
// name. 5 the text is no address, 4 found, 0 not found or cache closed.
int DNSCache_Lookup(char* text, uint32_t* address);
// Stores a result: the name (the host name, or the numeric text when the
// look-up failed) for the address. Nothing for address 0 or a closed cache.
// A line that cannot be written whole closes the cache.
void DNSCache_AddEntry(const char* name, uint32_t address);
// Writes the index back and closes both files.
void DNSCache_Close();
bool DNSCache_IsOpen();

// Registration's calls: keep the data folder as the DNS cache folder, whose
// files are opened at the first look-up or result (or by a session that
// looks up); close at deregistration.
void OpenDNSCache(const std::string& folder);
void CloseDNSCache();
const std::string& Engine_DnsCacheFolder();
