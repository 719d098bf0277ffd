// Records the arguments it was started with, one per line after their
// count, in "<own path>.args" (written whole), for the program-start step.
#include <windows.h>

#include <string>

int main(int argc, char** argv) {
  char own[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, own, sizeof own);
  std::string text = std::to_string(argc - 1) + "\n";
  for (int i = 1; i < argc; ++i) text += std::string(argv[i]) + "\n";
  const std::string path = std::string(own) + ".args";
  const std::string temporary = path + ".tmp";
  HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
