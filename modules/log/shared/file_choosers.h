// The file and folder choosers of the module's dialogs, and the joining
// of a folder or URL edit with a file edit.
#pragma once

#include <windows.h>

namespace vxlog {

// Open (open nonzero) or save dialog over `path` (MAX_PATH, in and out);
// `folder` (MAX_PATH, in and out) is where it starts. filter: pairs
// separated by 0x01. Nonzero when a file was chosen.
int ChooseFileDlg(HWND owner, char* path, char* folder, const char* default_name, const char* filter,
                  const char* title, int open);
// The shell's folder browser; 1 with the folder (MAX_PATH), else 0.
int BrowseForFolder(HWND owner, char* folder, void* reserved, const char* title);
// The two edits' texts joined by the separator the first one uses; with
// no such file edit, the folder or URL with its closing separator. An
// empty folder gives an empty result. out: MAX_PATH.
void JoinFolderAndFile(HWND dialog, int folder_id, int file_id, char* out);
// The log file chooser: 1 with the chosen file in path (MAX_PATH).
int ChooseLogFileName(HWND owner, char* path);

}  // namespace vxlog
