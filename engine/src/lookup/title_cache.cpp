// The page-title cache and its file "title.wdb": three lines per entry (key,
// title, expiry as decimal seconds), each ending CR CR LF.
#include "title_cache.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string_view>
#include <vector>

#include "engine_settings.h"
#include "file_text.h"
#include "profile_file.h"
#include "vx_win_file.h"

namespace {

struct TitleEntry {
  bool inUse = false;
  uint32_t expiry = 0;
  std::string key;
  bool hasTitle = false;
  std::string title;
};

// A true cache keyed on the page address, kept in title.dat across runs.
std::unique_ptr<std::vector<TitleEntry>> g_cache;
// The bytes title.wdb held when last read or written here: a save of the
// same bytes to the same file is skipped, as each registration and
// settings change saves the cache whether or not a title was asked for.
struct OnDisk {
  std::string path;  // empty: not known
  std::string bytes;
};
OnDisk g_on_disk;

uint32_t Now() { return static_cast<uint32_t>(time(nullptr)); }

std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

bool SameKey(const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) == 0; }

std::string FilePath(const std::string& data_folder) { return data_folder + "title.wdb"; }

// The file's lines as the cache has always read them: in pieces of at most
// 299 bytes, each piece ending after a line feed, and a piece's text ending
// at a NUL. A line counts only when its first piece holds a line break (CR
// or LF) or a later piece of a full first one holds a LF; the rest of a
// longer line is dropped.
class LineCutter {
 public:
  explicit LineCutter(std::string_view bytes) : bytes_(bytes) {}

  bool Next(std::string& out) {
    std::string_view line;
    if (!Piece(line)) return false;
    bool ended = line.find_first_of("\r\n") != std::string_view::npos;
    std::string_view more;
    while (!ended && line.size() == kPiece && Piece(more)) ended = more.find('\n') != std::string_view::npos;
    out = line.substr(0, line.find_first_of("\r\n"));
    return ended;
  }

 private:
  static constexpr size_t kPiece = 299;

  bool Piece(std::string_view& piece) {
    if (at_ >= bytes_.size()) return false;
    size_t length = std::min(bytes_.size() - at_, kPiece);
    const size_t feed = bytes_.substr(at_, length).find('\n');
    if (feed != std::string_view::npos) length = feed + 1;
    piece = bytes_.substr(at_, length);
    at_ += length;
    piece = piece.substr(0, piece.find('\0'));
    return true;
  }

  std::string_view bytes_;
  size_t at_ = 0;
};

}  // namespace

int TitleCache_Lookup(const std::string& key, std::string& title) {
  title.clear();
  if (!g_cache) return 0;
  const uint32_t now = Now();
  for (const TitleEntry& e : *g_cache) {
    if (e.inUse && e.expiry > now && SameKey(e.key, key)) {
      title = e.title;
      return 1;
    }
  }
  return 0;
}

void TitleCache_Store(const std::string& key, const char* title) {
  if (!g_cache || g_cache->empty()) return;
  std::vector<TitleEntry>& cache = *g_cache;
  const uint32_t now = Now();
  TitleEntry* use = nullptr;
  for (TitleEntry& e : cache)
    if (!use && e.inUse && SameKey(e.key, key)) use = &e;
  for (TitleEntry& e : cache)
    if (!use && e.inUse && e.expiry < now) use = &e;
  for (TitleEntry& e : cache)
    if (!use && !e.inUse) use = &e;
  if (!use) {
    use = &cache[0];
    for (TitleEntry& e : cache)
      if (e.expiry < use->expiry) use = &e;
  }
  use->inUse = true;
  use->key = key;
  use->hasTitle = title != nullptr;
  use->title = title ? title : "";
  use->expiry = now + static_cast<uint32_t>(Engine_Settings().titleCacheLifespan);
}

void TitleCache_Load(const std::string& data_folder) {
  if (g_cache) {
    OutputDebugStringA("Vexlanes Warning: LoadTitleCache called with a title_cache still in place\r\n");
    return;
  }
  const int size = Engine_Settings().titleCacheSize;
  if (size <= 0) return;
  g_cache = std::make_unique<std::vector<TitleEntry>>(static_cast<size_t>(size));
  g_on_disk = OnDisk{};
  // Shared as a C stream open shares it, so a writer elsewhere does not
  // keep the cache from loading.
  vxw::FileHandle whole(CreateFileA(FilePath(data_folder).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
  if (!whole || !ReadWholeFile(whole.get(), g_on_disk.bytes)) {
    g_on_disk.bytes.clear();
    return;
  }
  whole.reset();
  g_on_disk.path = FilePath(data_folder);
  LineCutter lines(g_on_disk.bytes);
  for (TitleEntry& e : *g_cache) {
    std::string key, title, expiry;
    if (!lines.Next(key) || !lines.Next(title) || !lines.Next(expiry)) break;
    e.inUse = true;
    e.key = key;
    e.hasTitle = !title.empty();
    e.title = title;
    e.expiry = static_cast<uint32_t>(strtoul(expiry.c_str(), nullptr, 10));
  }
}

void TitleCache_Save(const std::string& data_folder) {
  if (!g_cache) return;
  std::string text;
  for (const TitleEntry& e : *g_cache) {
    if (!e.inUse) continue;
    text += FirstLine(e.key) + "\r\r\n" + FirstLine(e.title) + "\r\r\n" + std::to_string(e.expiry) + "\r\r\n";
  }
  if (!data_folder.empty() && !(g_on_disk.path == FilePath(data_folder) && g_on_disk.bytes == text)) {
    // A file that cannot be written leaves the cache in memory.
    if (!vxw::ReplaceFileWhole(FilePath(data_folder), text)) return;
    g_on_disk = OnDisk{FilePath(data_folder), std::move(text)};
  }
  g_cache.reset();
}
