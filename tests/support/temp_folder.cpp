
/*
 * Gives a test its own directory under the temporary path, fills it with single files or a copy of
 * the product tree, and deletes it with the object. The constructor settles the root path, and the
 * other methods build on it by appending a relative name. Directory creation and tree copying
 * ignore the results of their system calls, so a failed step shows up only later, when a file is
 * missing.
 */
#include <fstream>
#include <sstream>

#include "vx_testkit.h"

namespace vxtest {
namespace {
void make_dirs(const std::string& path) {
  // Starts past the drive root: for C:\a\b the first backslash met is at index 4, which creates
  // C:\a, and the call after the loop creates the full path. Directories that already exist just
  // make the call fail harmlessly.
  for (size_t i = 3; i < path.size(); ++i)
    if (path[i] == '\\') CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
  CreateDirectoryA(path.c_str(), nullptr);
}

void remove_tree(const std::string& path) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((path + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = fd.cFileName;
      if (name == "." || name == "..") continue;
      std::string full = path + "\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        remove_tree(full);
      } else {
        // DeleteFileA refuses read-only files, so the attribute is cleared first.
        SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(full.c_str());
      }
    } while (FindNextFileA(h, &fd));
    // An open search handle can keep the directory from being removed.
    FindClose(h);
  }
  RemoveDirectoryA(path.c_str());
}

void copy_tree(const std::string& from, const std::string& to) {
  make_dirs(to);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((from + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = fd.cFileName;
    if (name == "." || name == "..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      copy_tree(from + "\\" + name, to + "\\" + name);
    else
      CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}
}  // namespace

TempFolder::TempFolder() {
  char tmp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, tmp);
  static LONG counter = 0;
  // CreateDirectoryA fails on an existing name, so leaving the loop means this object made the
  // folder; each retry takes a new counter value.
  for (;;) {
    std::ostringstream name;
    name << tmp << "vxt" << GetCurrentProcessId() << "_" << InterlockedIncrement(&counter) << "_"
         << GetTickCount();
    path_ = name.str();
    if (CreateDirectoryA(path_.c_str(), nullptr)) break;
  }
}

TempFolder::~TempFolder() { remove_tree(path_); }

std::string TempFolder::file(const std::string& rel) const { return path_ + "\\" + rel; }

std::string TempFolder::write(const std::string& rel, const std::string& bytes) const {
  std::string full = file(rel);
  size_t slash = full.find_last_of('\\');
  if (slash != std::string::npos) make_dirs(full.substr(0, slash));
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return full;
}

std::string TempFolder::read(const std::string& rel) const {
  // Sharing delete: a program that replaces the file by a rename holds
  // delete access for a moment, and an open that refuses it reads nothing.
  HANDLE f = CreateFileA(file(rel).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A file that cannot be opened reads the same as an empty one; exists() tells them apart.
  if (f == INVALID_HANDLE_VALUE) return "";
  std::string bytes;
  char block[65536];
  DWORD got = 0;
  while (ReadFile(f, block, sizeof block, &got, nullptr) && got) bytes.append(block, got);
  CloseHandle(f);
  return bytes;
}

bool TempFolder::exists(const std::string& rel) const {
  return GetFileAttributesA(file(rel).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void TempFolder::copy_product() { copy_tree(product_dir(), path_); }

}  // namespace vxtest
