// Stands in for the user's mail program behind Simple MAPI: writes what it
// was asked to send to "mapi_recorder.txt" beside itself and answers that
// it was sent. Lines: the flags, each recipient "class|name|address", each
// attachment "file|path".
#include <windows.h>

#include <mapi.h>

#include <cstdio>
#include <string>

namespace {
HMODULE g_self = nullptr;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_self = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) ULONG WINAPI MAPISendMail(LHANDLE, ULONG_PTR, lpMapiMessage message, FLAGS flags,
                                                           ULONG) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(g_self, path, MAX_PATH);
  std::string out = path;
  out = out.substr(0, out.find_last_of('\\') + 1) + "mapi_recorder.txt";
  std::string text = "flags " + std::to_string(flags) + "\n";
  for (ULONG i = 0; i < message->nRecipCount; ++i) {
    const MapiRecipDesc& r = message->lpRecips[i];
    text += "to " + std::to_string(r.ulRecipClass) + "|" + (r.lpszName ? r.lpszName : "") + "|" +
            (r.lpszAddress ? r.lpszAddress : "") + "\n";
  }
  for (ULONG i = 0; i < message->nFileCount; ++i) {
    const MapiFileDesc& f = message->lpFiles[i];
    text += std::string("file ") + (f.lpszFileName ? f.lpszFileName : "") + "|" + (f.lpszPathName ? f.lpszPathName : "") +
            "\n";
  }
  FILE* file = fopen(out.c_str(), "wb");
  if (!file) return MAPI_E_FAILURE;
  fwrite(text.data(), 1, text.size(), file);
  fclose(file);
  return SUCCESS_SUCCESS;
}
