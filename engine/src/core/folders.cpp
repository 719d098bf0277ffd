// Program folder and the paths built from it. Every builder cuts its result
// to MAX_PATH - 1 characters.
#include "folders.h"

#include "engine_hooks.h"
#include "engine_instance.h"
#include "quillan_ini.h"
#include "export_barrier.h"

namespace {

// One less than the buffer in set_from_module, which adds a byte for the terminator, so a module
// path is kept up to 255 characters.
constexpr size_t kProgramFolderMax = 255;
constexpr char kBaseIni[] = "vexlane.ini";

// The path builders append names such as "datfiles\" straight after this text, so it has to carry
// its own trailing backslash.
std::string ModuleFolder() { return EngineHook_Identity().moduleFolder; }

// Process-wide: the program folder does not change while the DLL is loaded.
std::string g_program_folder;

// The buffer must hold MAX_PATH (260) bytes: up to 259 characters are copied, and the terminator
// is written here because string::copy adds none. A null buffer comes back as null.
char* put(char* buffer, const std::string& text) {
  if (!buffer) return buffer;
  size_t n = text.size() < MAX_PATH - 1 ? text.size() : MAX_PATH - 1;
  text.copy(buffer, n);
  buffer[n] = '\0';
  return buffer;
}

// Keeps the module's path up to and with its last backslash: "C:\App\engine.dll" gives "C:\App\".
// When the name cannot be read, n is 0 and the program folder becomes empty.
void set_from_module(HINSTANCE module) {
  char name[kProgramFolderMax + 1] = "";
  DWORD n = GetModuleFileNameA(module, name, sizeof name);
  if (n >= sizeof name) n = sizeof name - 1;  // truncated name
  std::string folder(name, n);
  size_t slash = folder.find_last_of('\\');
  g_program_folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

// Parent of a folder: without its trailing backslash, cut after its last
// backslash or colon.
std::string parent_of(const std::string& folder) {
  // For "C:\a\b\" the final backslash goes first, otherwise the search would find that one and
  // return the folder itself; the cut then leaves "C:\a\". Text with neither separator has an
  // empty parent.
  std::string f = folder;
  if (!f.empty() && f.back() == '\\') f.pop_back();
  size_t cut = f.find_last_of("\\:");
  return cut == std::string::npos ? std::string() : f.substr(0, cut + 1);
}

}  // namespace

const std::string& Engine_ProgramFolder() { return g_program_folder; }

// An empty folder stays empty instead of becoming "\", so Engine_EnsureProgramFolder can still
// fill it in later. A final '/' counts as a separator too.
void Engine_SetProgramFolder(const std::string& folder) {
  g_program_folder = folder;
  if (!g_program_folder.empty() && g_program_folder.back() != '\\' && g_program_folder.back() != '/')
    g_program_folder += '\\';
}

// A folder that was set earlier is kept. If the look-up yields nothing, the folder stays empty and
// the next call tries again.
void Engine_EnsureProgramFolder() {
  if (g_program_folder.empty()) set_from_module(Engine_OwnInstance());
}

char* GetBaseIniFilePath(char* buffer) {
  Engine_EnsureProgramFolder();
  put(buffer, g_program_folder + kBaseIni);
  // Same limit as in put, so the result stays inside the buffer even when the folder alone fills
  // it; it then points at the terminator.
  size_t at = g_program_folder.size() < MAX_PATH - 1 ? g_program_folder.size() : MAX_PATH - 1;
  return buffer + at;
}

// Unlike GetBaseIniFilePath, this does not set the program folder first; while that is empty the
// result is the bare file name.
char* BuildBaseIniPath(char* buffer) { return put(buffer, g_program_folder + kBaseIni); }

char* GetModuleIniPath(char* buffer) { return put(buffer, g_program_folder + ModuleFolder() + EngineHook_Identity().moduleIni); }

// "D:\x\y\z\" gives the parent "D:\x\y\" and the grandparent "D:\x\".
SessionFolders Engine_SessionFolders(const std::string& data_folder) {
  SessionFolders f;
  f.data = data_folder;
  f.parent = parent_of(data_folder);
  f.grandparent = parent_of(f.parent);
  return f;
}

extern "C" {

// Replaces whatever program folder was set before, where Engine_EnsureProgramFolder would keep it.
QUILLAN_API void WINAPI RIR_InitApplicationPath(HINSTANCE module) try { set_from_module(module); } QUILLAN_BARRIER()

QUILLAN_API char* WINAPI RIR_GetExePath(char* buffer) try { return put(buffer, g_program_folder); } QUILLAN_BARRIER(nullptr)
QUILLAN_API char* WINAPI RIR_GetMainPath(char* buffer) try { return put(buffer, g_program_folder + ModuleFolder()); } QUILLAN_BARRIER(nullptr)
QUILLAN_API char* WINAPI RIR_GetDatfilesPath(char* buffer) try { return put(buffer, g_program_folder + ModuleFolder() + "datfiles\\"); } QUILLAN_BARRIER(nullptr)
QUILLAN_API char* WINAPI RIR_GetTemplatePath(char* buffer) try { return put(buffer, g_program_folder + ModuleFolder() + "template\\"); } QUILLAN_BARRIER(nullptr)
QUILLAN_API char* WINAPI RIR_GetReportsPath(char* buffer) try { return put(buffer, g_program_folder + EngineHook_Identity().reportsFolder); } QUILLAN_BARRIER(nullptr)

}  // extern "C"
