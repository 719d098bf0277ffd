// Download lists: the list file, local names, the FTP and HTTP list builders
// and the size of a listing line.
#include "download_list.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine_register.h"
#include "profile_file.h"
#include "profile_file_names.h"
#include "vx_win_file.h"

namespace {

std::string WithoutLineEnd(const char* line) {
  std::string s = line;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Reads one line of at most max characters (the rest of a longer line is
// dropped); false at the end of the file.
bool ReadLine(FILE* f, size_t max, std::string& out) {
  char buffer[1024];
  if (!fgets(buffer, sizeof buffer, f)) return false;
  out = WithoutLineEnd(buffer);
  // The bound is applied after the line end is stripped, so max counts text only. Callers pass a
  // field length minus one.
  if (out.size() > max) out.resize(max);
  // A line longer than the buffer continues: skip what is left of it.
  size_t n = strlen(buffer);
  while (n > 0 && buffer[n - 1] != '\n' && fgets(buffer, sizeof buffer, f)) n = strlen(buffer);
  return true;
}

std::string Cut(const std::string& s, size_t max) { return s.size() > max ? s.substr(0, max) : s; }

// A folder of that name counts as missing, so it cannot pass for a current copy and suppress a
// download.
bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A file that does not open gives the same empty text as an empty file. The FTP list builder
// depends on this: it deletes its listing files first and reads "no file" as "nothing matched".
std::string ReadTextFile(const std::string& path) {
  std::string out;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    fclose(f);
  }
  return out;
}

// Blank lines inside the text stay as empty strings, so that line k of the short listing still
// pairs with line k of the long one. "a\r\nb\n" gives "a" and "b"; the final line end adds no
// third line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// Takes over local names of entries listed before (only names this engine
// gave: inside the folder), and deletes the copies of entries no longer
// listed.
void MatchPrevious(const std::string& folder, DownloadList& list, const DownloadList& previous, bool detect,
                   bool drop_unlisted) {
  for (DownloadEntry& e : list.entries) {
    for (const DownloadEntry& p : previous.entries) {
      if (p.remote != e.remote || !IsDownloadCopy(p.local, folder)) continue;
      // With the old name carried over, MakeDownloadFileName leaves this entry alone and the
      // remote file keeps its copy from run to run.
      e.local = p.local;
      // Skipping needs an unchanged listing line and a copy still on disk. If the size in the line
      // went from 100 to 250, the texts differ and the file is fetched. An empty old listing
      // proves nothing, so it never skips.
      if (detect && !p.listing.empty() && p.listing == e.listing && FileExists(e.local)) e.skip = 1;
      break;
    }
  }
  if (!drop_unlisted) return;
  for (const DownloadEntry& p : previous.entries) {
    bool listed = false;
    for (const DownloadEntry& e : list.entries) listed = listed || e.remote == p.remote;
    // The folder test comes before the delete because the path is plain text read back from the
    // list file and could name a file elsewhere.
    if (!listed && IsDownloadCopy(p.local, folder)) DeleteFileA(p.local.c_str());
  }
}

// Characters Windows refuses in names, and those that would change what a
// name means, become '_'.
std::string SafeNamePart(const std::string& part) {
  std::string out;
  // The control character test must come first: strchr also finds the terminating zero of its
  // string. Dots and spaces are replaced too, so "a.b c" becomes "a_b_c".
  for (unsigned char c : part) out += (c < 32 || strchr("\\/:*?\"<>|. ", c)) ? '_' : static_cast<char>(c);
  return out;
}

}  // namespace

// The folder's closing backslash is part of the comparison, so a sibling folder whose name merely
// starts the same does not match. The folder path alone, with no file name after it, is refused.
bool IsDownloadCopy(const std::string& path, const std::string& folder) {
  if (path.size() <= folder.size() || _strnicmp(path.c_str(), folder.c_str(), folder.size()) != 0) return false;
  return IsPlainFileName(path.c_str() + folder.size());
}

std::string ProfileNameOf(const std::string& profile_file) {
  size_t dot = profile_file.find_last_of('.');
  return dot == std::string::npos ? profile_file : profile_file.substr(0, dot);
}

std::string DownloadFolderFor(const std::string& profile_file) {
  return Engine_DataFolder() + ProfileNameOf(profile_file) + ".ftp\\";
}

int ReadDownloadList(const std::string& path, DownloadList& list) {
  list = DownloadList{};
  FILE* f = fopen(path.c_str(), "r");
  if (!f) return 0;
  std::string line;
  if (ReadLine(f, kDownloadPathLen - 1, line)) list.base = line;
  for (;;) {
    DownloadEntry e;
    if (!ReadLine(f, kDownloadPathLen - 1, e.local)) break;
    if (!ReadLine(f, kDownloadPathLen - 1, e.remote)) break;
    // A file that ends before this line still yields its last entry, with an empty listing.
    // MatchPrevious never skips on an empty listing, so that file is fetched again.
    bool more = ReadLine(f, kDownloadListingLen - 1, e.listing);
    // A dropped entry has still used up its three lines, which keeps the reading in step for the
    // next one.
    if (!e.remote.empty()) list.entries.push_back(e);
    if (!more) break;
  }
  fclose(f);
  return 0;
}

// Writes the line order that ReadDownloadList expects: the base, then local, remote and listing
// per entry. An empty listing still gets its line, or all later entries would shift.
bool WriteDownloadList(const std::string& path, const DownloadList& list) {
  std::string text = Cut(list.base, kDownloadPathLen - 1) + "\n";
  for (const DownloadEntry& e : list.entries)
    text += e.local + "\n" + e.remote + "\n" + Cut(e.listing, kDownloadListingLen - 1) + "\n";
  return vxw::ReplaceFileWhole(path, text);
}

void DownloadList_Free(DownloadList& list) { list = DownloadList{}; }

void MakeDownloadFileName(const std::string& profile_file, DownloadList& list) {
  const std::string folder = DownloadFolderFor(profile_file);
  for (size_t i = 0; i < list.entries.size(); ++i) {
    DownloadEntry& e = list.entries[i];
    if (!e.local.empty()) continue;
    std::string name = e.remote;
    size_t sep = name.find_last_of("/\\");
    if (sep != std::string::npos) name = name.substr(sep + 1);
    // The stem ends at the first dot and the extension starts after the last: "access_log.2024.gz"
    // gives "access_l.gz". A name starting with a dot has an empty stem, so ".htaccess" becomes
    // "_.hta".
    size_t first = name.find('.'), last = name.rfind('.');
    std::string stem = SafeNamePart(name.substr(0, first));
    std::string ext = last == std::string::npos ? "" : SafeNamePart(name.substr(last + 1));
    if (stem.empty()) stem = "_";
    stem = stem.substr(0, 8);
    ext = ext.substr(0, 3);
    auto make = [&](const std::string& base) {
      std::string file = ext.empty() ? base : base + "." + ext;
      // Device names (CON, AUX, ...) are files only with something added.
      if (!IsPlainFileName(file.c_str())) file = "_" + file;
      return folder + file;
    };
    e.local = make(stem);
    unsigned counter = 0;
    for (size_t k = 0; k < list.entries.size(); ++k) {
      if (k == i || list.entries[k].local != e.local) continue;
      char base[16];
      // Four characters of the stem plus four digits stay within eight: a second "access_l.gz"
      // becomes "acce0000.gz", then "acce0001.gz". The modulo keeps the number at four digits.
      snprintf(base, sizeof base, "%.4s%04u", stem.c_str(), counter++ % 10000);
      e.local = make(base);
      k = static_cast<size_t>(-1);  // compare again from the first entry
      // Without this limit the restarts would never end once all four-digit numbers are taken.
      if (counter > 10000) break;
    }
  }
}

uint64_t ListingLineSize(const char* line) {
  if (!line) return 0;
  size_t n = strlen(line);
  // The length test comes first because position 16 is read. In "01-31-24  11:59PM  512 a.log" the
  // colon is at 12 and the M at 16, so the size is field 3.
  bool dos = n > 16 && line[2] == '-' && line[5] == '-' && line[12] == ':' && line[16] == 'M';
  // DOS: date, time, size, name; UNIX: permissions, links, owner, group, size.
  int wanted = dos ? 3 : 5;
  // Fields are separated by runs of blanks; a run begins at a space.
  const char* p = line;
  int field = 1;
  while (*p && field < wanted) {
    if (*p == ' ') {
      while (*p == ' ' || *p == '\t') ++p;
      ++field;
    } else {
      ++p;
    }
  }
  if (field != wanted) return 0;
  // Room for the 20 digits of the largest 64-bit number and the terminating zero. A field without
  // leading digits, such as "<DIR>", leaves the text empty and gives 0.
  char number[21] = "";
  size_t k = 0;
  while (k < 20 && isdigit(static_cast<unsigned char>(p[k]))) {
    number[k] = p[k];
    ++k;
  }
  return strtoull(number, nullptr, 10);
}

std::vector<std::string> SplitRemotePaths(const std::string& paths) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= paths.size()) {
    size_t end = paths.find_first_of("| ", at);
    if (end == std::string::npos) end = paths.size();
    // Empty pieces between neighbouring separators are dropped.
    if (end > at) out.push_back(paths.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Lists each path twice on the server, names only and long form, and joins the two line by line
// into entries. MatchPrevious then carries over what the last run knew. Local names of new files
// stay empty for MakeDownloadFileName.
int FtpBuildFileList(const std::string& profile_file, const std::string& remote_paths, DownloadList& list,
                     const DownloadList& previous, int mode, FtpLister& ftp) {
  list = DownloadList{};
  list.base = remote_paths;
  std::string login;
  if (!ftp.Pwd(login) || login.empty()) login = "/";
  const std::string data = Engine_DataFolder();
  const std::string shortFile = data + "shortdir.ftp", longFile = data + "longdir.ftp";
  std::string prefix;
  for (const std::string& path : SplitRemotePaths(remote_paths)) {
    size_t sep = path.find_last_of('/');
    if (sep == std::string::npos) sep = path.find_last_of('\\');
    std::string pattern = sep == std::string::npos ? path : path.substr(sep + 1);
    // In "/logs/a*.log|b*.log" the second pattern stays in the folder of the first, provided that
    // entries were found already. With none so far it starts from the root.
    bool hasDir = sep != std::string::npos || list.entries.empty();
    std::string dir;
    if (sep != std::string::npos) {
      std::string before = path.substr(0, sep);
      while (!before.empty() && (before[0] == '/' || before[0] == '\\')) before.erase(0, 1);
      dir = "/" + before;
    } else if (hasDir) {
      dir = "/";
    }
    // Removed first, so that a listing that fails cannot be mistaken for the names of an earlier
    // one.
    DeleteFileA(shortFile.c_str());
    if (!hasDir) {
      ftp.Dir(pattern, shortFile, false);
    } else {
      ftp.Cwd(dir);
      ftp.Dir(pattern, shortFile, false);
      if (ReadTextFile(shortFile).empty() && login != "/") {
        // The path gave nothing from the server root, so it is tried below the login folder:
        // "/logs" with login "/home/u" becomes "/home/u/logs".
        dir = dir == "/" ? login : login + dir;
        ftp.Cwd(dir);
        ftp.Dir(pattern, shortFile, false);
      }
      // Outlives this round: later patterns without a folder build their remote paths from it.
      prefix = dir;
    }
    DeleteFileA(longFile.c_str());
    ftp.Dir(pattern, longFile, true);
    std::vector<std::string> names = Lines(ReadTextFile(shortFile)), longs = Lines(ReadTextFile(longFile));
    // Stops at the shorter listing, since a name without its long line could not be compared on
    // the next run.
    for (size_t k = 0; k < names.size() && k < longs.size(); ++k) {
      DownloadEntry e;
      std::string head = prefix;
      if (head.empty() || head.back() != '/') head += '/';
      e.remote = Cut(head + names[k], kDownloadPathLen - 1);
      e.listing = Cut(longs[k], kDownloadListingLen - 1);
      if (e.listing.empty() || names[k].empty()) continue;
      bool seen = false;
      // Overlapping patterns can match the same file; the first entry stands.
      for (const DownloadEntry& other : list.entries) seen = seen || other.remote == e.remote;
      if (!seen) list.entries.push_back(e);
    }
    DeleteFileA(shortFile.c_str());
    DeleteFileA(longFile.c_str());
  }
  // A listing that broke off proves no file gone: the copies stay.
  MatchPrevious(DownloadFolderFor(profile_file), list, previous, mode == kDownloadDetect, !ftp.Broken());
  return 0;
}

int HttpBuildFileList(const std::string& profile_file, const std::string& host, const std::string& remote_paths,
                      DownloadList& list, const DownloadList& previous, int) {
  list = DownloadList{};
  list.base = remote_paths;
  for (const std::string& path : SplitRemotePaths(remote_paths)) {
    DownloadEntry e;
    e.remote = Cut(host + path, kDownloadPathLen - 1);
    // The same text on every run, so comparing it would tell nothing about a change.
    e.listing = "HTTP";
    list.entries.push_back(e);
  }
  // No HTTP entry is ever skipped: the tail fetch decides what is new.
  MatchPrevious(DownloadFolderFor(profile_file), list, previous, false, true);
  return 0;
}
