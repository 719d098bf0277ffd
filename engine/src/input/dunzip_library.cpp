// DUNZIP32, our unzip library, bound at first use from the program folder
// (never from the search path, so no other DLL of that name is taken).
#include "compressed_logs.h"
#include "folders.h"

DUNZIP_PROC Engine_Dunzip() {
  static DUNZIP_PROC entry = nullptr;
  if (entry) return entry;
  Engine_EnsureProgramFolder();
  const std::string path = Engine_ProgramFolder() + "DUNZIP32.DLL";
  HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!library) return nullptr;
  entry = reinterpret_cast<DUNZIP_PROC>(reinterpret_cast<void*>(GetProcAddress(library, "dunzip")));
  if (!entry) FreeLibrary(library);
  return entry;
}
