// File transfers and listings over a data connection.
#pragma once

#include <windows.h>

#include <string>

#include "session.h"

namespace ftp4w {

struct Notify {
  HWND window = nullptr;
  UINT message = 0;
};

// Starts RETR (upload false) or STOR of one file. Blocking mode: runs it to
// the end and returns its result. Asynchronous mode: returns 0 once the
// server has accepted it and leaves the rest to a worker, which posts the
// progress and the result to notify.
int start_transfer(Session& s, bool upload, const std::string& remote, const std::string& local, char type,
                   const Notify& notify);

// Writes the listing of the files matching pattern into local_file.
int list_files(Session& s, const std::string& pattern, const std::string& local_file, bool long_form);

}  // namespace ftp4w
