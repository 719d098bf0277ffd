// Keys of the base INI and the module INI. Paths are built anew on every
// call, so a changed program folder takes effect at once.
#include <cstdio>

#include "folders.h"
#include "quillan_ini.h"
#include "export_barrier.h"

namespace {

std::string base_ini() {
  char path[MAX_PATH];
  GetBaseIniFilePath(path);
  return path;
}

// A relative path would send the system's INI calls to the Windows folder,
// so the program folder is made known first.
std::string module_ini() {
  Engine_EnsureProgramFolder();
  char path[MAX_PATH];
  GetModuleIniPath(path);
  return path;
}

BOOL write_int(const std::string& file, const char* section, const char* key, int value) {
  char text[16];
  snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(static_cast<unsigned>(value)));
  return WritePrivateProfileStringA(section, key, text, file.c_str());
}

}  // namespace

extern "C" {

QUILLAN_API int WINAPI GetBaseProfileInt(const char* section, const char* key, int default_value) try {
  return static_cast<int>(GetPrivateProfileIntA(section, key, default_value, base_ini().c_str()));
} QUILLAN_BARRIER(0)

QUILLAN_API DWORD WINAPI GetBaseProfileString(const char* section, const char* key, const char* default_value,
                                              char* buffer, DWORD size) try {
  return GetPrivateProfileStringA(section, key, default_value, buffer, size, base_ini().c_str());
} QUILLAN_BARRIER(0)

QUILLAN_API BOOL WINAPI WriteBaseProfileInt(const char* section, const char* key, int value) try {
  return write_int(base_ini(), section, key, value);
} QUILLAN_BARRIER(0)

QUILLAN_API BOOL WINAPI WriteBaseProfileString(const char* section, const char* key, const char* text) try {
  return WritePrivateProfileStringA(section, key, text, base_ini().c_str());
} QUILLAN_BARRIER(0)

QUILLAN_API int WINAPI GetModuleProfileInt(const char* section, const char* key, int default_value) try {
  return static_cast<int>(GetPrivateProfileIntA(section, key, default_value, module_ini().c_str()));
} QUILLAN_BARRIER(0)

QUILLAN_API DWORD WINAPI GetModuleProfileString(const char* section, const char* key, const char* default_value,
                                                char* buffer, DWORD size) try {
  return GetPrivateProfileStringA(section, key, default_value, buffer, size, module_ini().c_str());
} QUILLAN_BARRIER(0)

QUILLAN_API BOOL WINAPI WriteModuleProfileInt(const char* section, const char* key, int value) try {
  return write_int(module_ini(), section, key, value);
} QUILLAN_BARRIER(0)

QUILLAN_API BOOL WINAPI WriteModuleProfileString(const char* section, const char* key, const char* text) try {
  return WritePrivateProfileStringA(section, key, text, module_ini().c_str());
} QUILLAN_BARRIER(0)

}  // extern "C"
