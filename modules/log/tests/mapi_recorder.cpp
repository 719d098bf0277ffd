// Stands in for the user's mail program behind Simple MAPI: writes what it
// was asked to send to "mapi_recorder.txt" beside itself and answers that
// it was sent. Lines: the flags, each recipient "class|name|address", each
// attachment "file|path"; the subject, the note and the attachments'
// places in it go to "mapi_message.txt". With "mapi_refuse.txt" beside it,
// it refuses every message and records nothing.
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

// The rest of a Simple MAPI session, as a mail program offers it.
extern "C" __declspec(dllexport) HRESULT WINAPI MAPIInitialize(LPVOID) { return S_OK; }
extern "C" __declspec(dllexport) void WINAPI MAPIUninitialize() {}
extern "C" __declspec(dllexport) ULONG WINAPI MAPILogon(ULONG_PTR, LPSTR, LPSTR, FLAGS, ULONG, LPLHANDLE session) {
  *session = 1;
  return SUCCESS_SUCCESS;
}
extern "C" __declspec(dllexport) ULONG WINAPI MAPILogoff(LHANDLE, ULONG_PTR, FLAGS, ULONG) { return SUCCESS_SUCCESS; }

extern "C" __declspec(dllexport) ULONG WINAPI MAPISendMail(LHANDLE, ULONG_PTR, lpMapiMessage message, FLAGS flags,
                                                           ULONG) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(g_self, path, MAX_PATH);
  std::string out = path;
  out = out.substr(0, out.find_last_of('\\') + 1);
  if (GetFileAttributesA((out + "mapi_refuse.txt").c_str()) != INVALID_FILE_ATTRIBUTES) return MAPI_E_FAILURE;
  out += "mapi_recorder.txt";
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
  // The subject, the note and each attachment's place in it go to a file
  // of their own, so the list above keeps its lines.
  std::string message_text = std::string("subject ") + (message->lpszSubject ? message->lpszSubject : "") +
                             "\nnote " + (message->lpszNoteText ? message->lpszNoteText : "") + "\n";
  for (ULONG i = 0; i < message->nFileCount; ++i)
    message_text += "position " + std::to_string(message->lpFiles[i].nPosition) + "\n";
  std::string message_path = out.substr(0, out.find_last_of('\\') + 1) + "mapi_message.txt";
  if (FILE* m = fopen(message_path.c_str(), "wb")) {
    fwrite(message_text.data(), 1, message_text.size(), m);
    fclose(m);
  }
  FILE* file = fopen(out.c_str(), "wb");
  if (!file) return MAPI_E_FAILURE;
  fwrite(text.data(), 1, text.size(), file);
  fclose(file);
  return SUCCESS_SUCCESS;
}
