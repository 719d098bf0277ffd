// The files of one report chart: saving, converting and copying them beside
// the report pages (see graph_files.h).
#include "graph_files.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "folders.h"
#include "quillan_ini.h"
#include "vic32.h"

namespace {

// VIC32, bound by name from the program folder at first use.
struct Vic32Calls {
  decltype(&::bmpinfo) bmpinfo;
  decltype(&::allocimage) allocimage;
  decltype(&::loadbmp) loadbmp;
  decltype(&::savegif) savegif;
  decltype(&::savejpg) savejpg;
  decltype(&::freeimage) freeimage;
};

template <typename F>
bool bind(HMODULE m, F& slot, const char* name) {
  FARPROC p = GetProcAddress(m, name);
  slot = reinterpret_cast<F>(reinterpret_cast<void*>(p));
  return p != nullptr;
}

const Vic32Calls* Vic32() {
  static bool complete = false;
  static Vic32Calls calls{};
  static HMODULE m = nullptr;
  // A library that failed to load or bind is tried again at the next use.
  if (!complete) {
    if (m) FreeLibrary(m);
    Engine_EnsureProgramFolder();
    m = LoadLibraryA((Engine_ProgramFolder() + "VIC32.DLL").c_str());
    complete = m && bind(m, calls.bmpinfo, "bmpinfo") && bind(m, calls.allocimage, "allocimage") &&
               bind(m, calls.loadbmp, "loadbmp") && bind(m, calls.savegif, "savegif") &&
               bind(m, calls.savejpg, "savejpg") && bind(m, calls.freeimage, "freeimage");
  }
  return complete ? &calls : nullptr;
}

void put(char* buffer, const std::string& text) {
  size_t n = text.size() < kGraphPathSize - 1 ? text.size() : kGraphPathSize - 1;
  memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// Creates the folder and any missing folder above it; failures are left to
// the file operations that follow.
void make_folders(const std::string& folder) {
  for (size_t at = folder.find('\\', 3); at != std::string::npos; at = folder.find('\\', at + 1))
    CreateDirectoryA(folder.substr(0, at).c_str(), nullptr);
  CreateDirectoryA(folder.c_str(), nullptr);
}

size_t file_part(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  if (slash != std::string::npos) return slash + 1;
  size_t colon = path.find_last_of(':');
  return colon != std::string::npos ? colon + 1 : 0;
}

const char* extension(int format) {
  switch (format) {
    case kGraphGif: return "gif";
    case kGraphJpeg: return "jpg";
    case kGraphMetafile: return "wmf";
    default: return "";
  }
}

}  // namespace

ReportChartSettings& ReportCharts() {
  // Set as each report starts; one writer works at a time (CurrentReportRun).
  static ReportChartSettings settings;
  return settings;
}

void MakeGraphFileNames(const char* reportPath, uint16_t& counter, char* bitmap, char* image, char* final,
                        int format) {
  char reports[MAX_PATH] = "";
  RIR_GetReportsPath(reports);
  std::string folder = reports;
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  make_folders(folder);
  folder += "\\TempGraphFiles";
  make_folders(folder);
  folder += "\\";

  // Only a dot in the file name starts the extension; a dot in a folder name
  // would put the charts outside the report's folder.
  std::string report = reportPath ? reportPath : "";
  size_t dot = report.find_last_of('.');
  if (dot != std::string::npos && dot >= file_part(report)) report.resize(dot);
  char number[16];
  snprintf(number, sizeof number, "%02d.", counter++);
  std::string last = report + number;
  std::string base = last.substr(file_part(last));

  std::string ext = extension(format);
  put(bitmap, folder + base + "bmp");
  put(image, folder + base + ext);
  put(final, last + ext);
  DeleteFileA(bitmap);
  DeleteFileA(image);
  DeleteFileA(final);
}

int ConvertGraphImage(const char* bitmap, const char* image, const char* final, int format) {
  bool ok = true;
  const char* source = bitmap;  // a metafile was saved under the bitmap's name
  if (format != kGraphMetafile) {
    source = image;
    const Vic32Calls* vic = Vic32();
    ok = vic != nullptr;
    if (ok) {
      BITMAPINFOHEADER header{};
      ImageDescriptor picture{};
      ok = vic->bmpinfo(bitmap, &header) == 0;
      if (ok && vic->allocimage(&picture, header.biWidth, header.biHeight, header.biBitCount) == 0) {
        ok = vic->loadbmp(bitmap, &picture) == 0 &&
             (format == kGraphGif ? vic->savegif(image, &picture) : vic->savejpg(image, &picture, 50)) == 0;
        vic->freeimage(&picture);
      } else {
        ok = false;
      }
    }
  }
  if (ok && _stricmp(source, final) != 0) ok = CopyFileA(source, final, FALSE) != 0;
  if (_stricmp(bitmap, final) != 0) DeleteFileA(bitmap);
  if (_stricmp(source, final) != 0) DeleteFileA(source);
  return ok ? 1 : 0;
}
