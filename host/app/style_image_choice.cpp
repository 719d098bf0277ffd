// Choosing a style image: the file dialog, then the file is brought into
// "Base\Images\" beside Style.ini, where the report writers look.
#include <windows.h>
#include <commdlg.h>

#include <cstring>

#include "style_settings.h"
#include "style_wizard.h"
#include "vx_language_resources.h"

namespace vxh {
namespace {

// A result of MAX_PATH or more is the size needed, not a length, and the buffer isn't usable then.
// In that case, and on failure, the path comes back unchanged.
std::string full_path(const std::string& path) {
  char out[MAX_PATH];
  DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, out, nullptr);
  return n > 0 && n < MAX_PATH ? std::string(out, n) : path;
}

}  // namespace

// Copies the chosen file into the images folder under its own name. image_name changes only on
// success, and error may be null.
bool AdoptStyleImage(const std::string& images_folder, const std::string& chosen, std::string& image_name,
                     std::string* error) {
  size_t slash = chosen.find_last_of('\\');
  std::string name = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
  std::string target = images_folder + name;
  // Full paths are compared without regard to case, so another spelling of the same file is
  // recognised.
  if (lstrcmpiA(full_path(chosen).c_str(), full_path(target).c_str()) == 0) {
    image_name = name;  // already there: copying it onto itself would fail
    return true;
  }
  // Drops the folder's final backslash. The result is ignored: the folder may exist already, and a
  // real failure shows up in the copy.
  CreateDirectoryA(images_folder.substr(0, images_folder.size() - 1).c_str(), nullptr);
  // FALSE lets the copy replace a file of the same name.
  if (!CopyFileA(chosen.c_str(), target.c_str(), FALSE)) {
    // Read first, before building the text can change it.
    DWORD code = GetLastError();
    if (error) *error = "Cannot copy file:" + chosen + "\nto " + target + " (system error " + std::to_string(code) + ")";
    return false;
  }
  image_name = name;
  return true;
}

int BrowseStyleImage(HWND owner, std::string& image_name) {
  const std::string folder = StyleImageFolder(CurrentStyle());
  char file[MAX_PATH] = {};
  lstrcpynA(file, image_name.c_str(), MAX_PATH);
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.hInstance = LanguageModule();
  ofn.lpstrFilter = "Graphic Files (.gif;.jpg)\0*.gif;*.jpg\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = folder.c_str();
  ofn.lpstrTitle = "Open a File";
  ofn.Flags = OFN_EXPLORER | OFN_SHOWHELP;
  if (!GetOpenFileNameA(&ofn)) return 0;
  std::string error;
  if (!AdoptStyleImage(folder, file, image_name, &error)) {
    MessageBoxA(owner, error.c_str(), "Vexlanes Style Widzard", MB_OK | MB_ICONSTOP);
    return 0;
  }
  return 1;
}

}  // namespace vxh
