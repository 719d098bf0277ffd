// Stand-ins for the proxy engine's registration and error record, and the
// web-log engine's reader of stored logins, for the profile tests.
#include "profile_stand_ins.h"

#include <fstream>

#include "engine_register.h"
#include "export_barrier.h"
#include "quillan_profile_file.h"
#include "quillan_serverlist.h"

namespace {
// Keeps the data folder that Engine_DataFolder hands out, with a closing backslash so that a file
// name can follow directly. A separate check passes a stored login through the web-log engine's
// own profile reader.
std::string g_folder;
}

void SetProfileDataFolder(const std::string& folder) {
  g_folder = folder;
  if (!g_folder.empty() && g_folder.back() != '\\') g_folder += '\\';
}

const std::string& Engine_DataFolder() { return g_folder; }

void Engine_ExportFailed(const char* function) noexcept { vxw::SetLastErrorFromException(function); }

bool WebEngineReadsLogin(const std::string& folder, const std::string& stored_user,
                         const std::string& stored_password, std::string* user, std::string* password) {
  // The file is overwritten and deleted again, so the folder must not hold a profile of this name.
  const std::string path = folder + "\\00000001.wlp";
  {
    // The stream lives in its own block: it must be closed, and its text written out, before the
    // reader opens the file.
    std::ofstream out(path, std::ios::binary);
    out << "[Profile]\r\nVersion=4\r\nDescription=web\r\nLogFilePath=ftp://127.0.0.1/logs/a.log\r\n"
        << "LogFileUsername=" << stored_user << "\r\nLogFilePassword=" << stored_password << "\r\n";
  }
  AnalysisProfile* profile = AnalysisProfile_New();
  // Without exactly one server the outputs stay untouched.
  bool read = profile && ReadCyberFile(path.c_str(), profile) != 0 && profile->Servers.count == 1;
  if (read) {
    *user = profile->Servers.servers[0]->username;
    *password = profile->Servers.servers[0]->password;
  }
  AnalysisProfile_Free(profile);
  DeleteFileA(path.c_str());
  return read;
}
