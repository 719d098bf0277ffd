// The DNS cache files.
//
// NSLOOKUP.DTX, one line per stored result, appended and never rewritten:
//   "<name> <a>.<b>.<c>.<d> <time>\r\n"
// name: host name, or the numeric address text when the look-up failed;
// a.b.c.d: the address, first byte first; time: seconds since 1970 when
// stored, upper-case hexadecimal (written, never read back).
//
// NSLOOKUP.DIN, two arrays of N little-endian 32-bit words:
//   offset 0      size 4*N  addresses, network order read as one word;
//                           entry 0 is the newest, 0 ends the used entries
//   offset 4*N    size 4*N  byte offset of each result's line in the .DTX
//                           (low 32 bits)
// N is DNSCacheEntries when the file was written, so N = file size / 8.
#include "dns_cache.h"

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "quillan_dns.h"
#include "quillan_ini.h"
#include "vx_win_file.h"
#include "engine_hooks.h"
#include "export_barrier.h"

namespace {

using DinWord = uint32_t;
static_assert(sizeof(DinWord) == 4, "index words are 4 bytes on disk");

// A larger index would make every search and every add crawl; an index file
// or setting beyond it is read as its newest part.
constexpr int kMaxEntries = 4000000;
constexpr int kNameField = 100;  // the record's host-name fields
constexpr DWORD kLineReadSize = 100;

using vxw::FileHandle;

struct Cache {
  std::string folder;
  FileHandle text;
  FileHandle index;
  std::vector<DinWord> addresses;
  std::vector<DinWord> offsets;
  bool arrays = false;
  // The arrays differ from the index file: rewriting an unchanged 400 KB
  // index would cost every run that looks nothing up.
  bool changed = false;
  // Registration names the folder; the files are opened at the first
  // look-up or result, so a run without look-ups never reads the index.
  bool pending = false;
  bool is_open() const { return text && index && arrays; }
};

// A true cache keyed on the address, shared by every session.
Cache g_cache;

std::string text_path(const std::string& folder) { return folder + "NSLOOKUP.DTX"; }
std::string index_path(const std::string& folder) { return folder + "NSLOOKUP.DIN"; }

HANDLE open_shared_read(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool read_at(HANDLE file, int64_t offset, void* buffer, DWORD size, DWORD* got) {
  LARGE_INTEGER at;
  at.QuadPart = offset;
  *got = 0;
  if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return false;
  return ReadFile(file, buffer, size, got, nullptr) != 0;
}

void release_arrays() {
  std::vector<DinWord>().swap(g_cache.addresses);
  std::vector<DinWord>().swap(g_cache.offsets);
  g_cache.arrays = false;
}

// Entries to keep: the setting, else the larger of the default and the
// index file's own count. 0 or less means one entry.
int entry_count(int64_t index_size) {
  const int64_t in_file = index_size / 8;
  const int standard = EngineHook_DnsCacheDefaultEntries();
  int fallback = in_file > standard ? static_cast<int>(in_file < kMaxEntries ? in_file : kMaxEntries) : standard;
  int n = GetModuleProfileInt("Defaults", "DNSCacheEntries", fallback);
  if (n < 1) return 1;
  return n > kMaxEntries ? kMaxEntries : n;
}

// Writes the index to a temporary file beside it and moves it into place,
// so a failed write leaves the last good index.
void write_index() {
  DWORD bytes = static_cast<DWORD>(g_cache.addresses.size() * sizeof(DinWord));
  vxw::TempFile out;
  if (!out.Create(index_path(g_cache.folder))) return;
  if (vxw::WriteAll(out.handle(), g_cache.addresses.data(), bytes) &&
      vxw::WriteAll(out.handle(), g_cache.offsets.data(), bytes))
    out.Commit();
}

// Opens the cache registration named, once.
bool open_when_pending() {
  if (g_cache.pending) DNSCache_Open(g_cache.folder);
  return g_cache.is_open();
}

}  // namespace

int DNSCache_Open(const std::string& folder) {
  if (g_cache.text || g_cache.index) DNSCache_Close();
  g_cache.pending = false;
  g_cache.folder = folder;
  // No folder would put the files wherever the current folder happens to be.
  if (folder.empty()) return 0;
  g_cache.text.reset(open_shared_read(text_path(folder)));
  if (!g_cache.text) return 0;
  g_cache.index.reset(open_shared_read(index_path(folder)));
  if (!g_cache.index) {
    g_cache.text.reset();
    return 0;
  }

  LARGE_INTEGER size{};
  if (!GetFileSizeEx(g_cache.index.get(), &size)) size.QuadPart = 0;
  size_t n = static_cast<size_t>(entry_count(size.QuadPart));
  try {
    g_cache.addresses.assign(n, 0);
    g_cache.offsets.assign(n, 0);
    g_cache.arrays = true;
    g_cache.changed = true;
  } catch (const std::bad_alloc&) {
    release_arrays();
    g_cache.text.reset();
    g_cache.index.reset();
    return 1;
  }
  if (size.QuadPart == 0) return 1;

  // An index of another size or a short file starts the cache empty; the
  // text lines stay.
  DWORD bytes = static_cast<DWORD>(n * sizeof(DinWord)), got_a = 0, got_o = 0;
  bool ok = read_at(g_cache.index.get(), 0, g_cache.addresses.data(), bytes, &got_a) && got_a == bytes &&
            read_at(g_cache.index.get(), size.QuadPart / 2, g_cache.offsets.data(), bytes, &got_o) && got_o == bytes;
  if (!ok) {
    std::fill(g_cache.addresses.begin(), g_cache.addresses.end(), 0);
    std::fill(g_cache.offsets.begin(), g_cache.offsets.end(), 0);
  }
  g_cache.changed = !ok || size.QuadPart != 2 * static_cast<int64_t>(bytes);
  return 1;
}

int DNSCache_Lookup(char* text, uint32_t* address) {
  unsigned long converted = inet_addr(text);
  *address = static_cast<uint32_t>(converted);
  if (converted == INADDR_NONE) return kDnsCacheNotAnAddress;
  if (!open_when_pending()) return kDnsCacheMiss;

  for (size_t i = 0; i < g_cache.addresses.size(); ++i) {
    DinWord a = g_cache.addresses[i];
    if (a == 0) return kDnsCacheMiss;
    if (a != converted) continue;
    char line[kLineReadSize + 1] = {};
    DWORD got = 0;
    read_at(g_cache.text.get(), g_cache.offsets[i], line, kLineReadSize, &got);
    size_t len = strcspn(line, "\r\n, ");
    if (got == 0 || len == 0) {
      // A line that is gone ends later searches here, until newer results
      // push this entry out.
      g_cache.addresses[i] = 0;
      g_cache.changed = true;
      return kDnsCacheMiss;
    }
    if (len > kNameField - 1) len = kNameField - 1;
    memcpy(text, line, len);
    text[len] = '\0';
    return kDnsCacheFound;
  }
  return kDnsCacheMiss;
}

void DNSCache_AddEntry(const char* name, uint32_t address) {
  if (address == 0 || !open_when_pending()) return;
  const auto* b = reinterpret_cast<const unsigned char*>(&address);
  char line[kNameField + 64];
  int len = snprintf(line, sizeof line, "%.*s %d.%d.%d.%d %lX\r\n", kNameField - 1, name ? name : "", b[0], b[1],
                     b[2], b[3], static_cast<unsigned long>(time(nullptr)));
  LARGE_INTEGER zero{}, end{};
  bool ok = len > 0 && SetFilePointerEx(g_cache.text.get(), zero, &end, FILE_END) &&
            vxw::WriteAll(g_cache.text.get(), line, static_cast<DWORD>(len));
  if (!ok) {
    // The index on disk keeps what was last written whole.
    g_cache.text.reset();
    g_cache.index.reset();
    release_arrays();
    return;
  }
  size_t n = g_cache.addresses.size();
  memmove(g_cache.addresses.data() + 1, g_cache.addresses.data(), (n - 1) * sizeof(DinWord));
  memmove(g_cache.offsets.data() + 1, g_cache.offsets.data(), (n - 1) * sizeof(DinWord));
  g_cache.addresses[0] = address;
  g_cache.offsets[0] = static_cast<DinWord>(end.QuadPart);
  g_cache.changed = true;
}

void DNSCache_Close() {
  g_cache.pending = false;
  g_cache.text.reset();
  if (g_cache.index) {
    g_cache.index.reset();
    if (g_cache.arrays && g_cache.changed) write_index();
  }
  release_arrays();
}

bool DNSCache_IsOpen() { return g_cache.is_open(); }

void OpenDNSCache(const std::string& folder) {
  DNSCache_Close();
  g_cache.folder = folder;
  g_cache.pending = true;
}
void CloseDNSCache() { DNSCache_Close(); }
const std::string& Engine_DnsCacheFolder() { return g_cache.folder; }

extern "C" QUILLAN_API WORD WINAPI RIR_FlushDNSCache(DWORD) try {
  std::fill(g_cache.addresses.begin(), g_cache.addresses.end(), 0);
  std::fill(g_cache.offsets.begin(), g_cache.offsets.end(), 0);
  g_cache.text.reset();
  g_cache.index.reset();
  release_arrays();
  // Without a folder there is nothing of ours to delete.
  if (g_cache.folder.empty()) return 1;
  DeleteFileA(text_path(g_cache.folder).c_str());
  DeleteFileA(index_path(g_cache.folder).c_str());
  DNSCache_Open(g_cache.folder);
  return 1;
} QUILLAN_BARRIER(0)
