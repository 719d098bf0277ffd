// A file counts as an access log when the engine's reader, which detects
// the format of each line, makes a dated hit record of one of its first
// lines; anything else (notes, configuration, error logs) does not.
#include "log_recognizer.h"

#include <cstdlib>

#include "quillan_logfile.h"

namespace findlogs {

template <typename F>
static void Bind(HMODULE library, const char* name, F* out) {
  *out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

LogRecognizer::LogRecognizer(const std::string& program_folder)
    : engine_(LoadLibraryExA((program_folder + "Quillan.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {
  if (!engine_) return;
  Bind(engine_.get(), "LogFile_New", &new_);
  Bind(engine_.get(), "LogFile_Open", &open_);
  Bind(engine_.get(), "ReadLogRecord", &read_);
  Bind(engine_.get(), "LogFile_Delete", &delete_);
  ready_ = new_ && open_ && read_ && delete_;
}

int LogRecognizer::Recognize(const std::string& path) const {
  if (!ready_) return 0;
  LogFile* log = new_();
  if (!log) return 0;
  int kind = 0;
  if (open_(log, path.c_str(), 0, LOGFILE_SEQUENTIAL)) {
    RirRecord record{};
    ULONGLONG next = 0;
    if (read_(log, 0, &record, &next, kWindow, FALSE) == LOGREAD_LINE) {
      if (record.tHitTime > 0) kind = record.wLogFormat ? record.wLogFormat : int{LOGFMT_COMMON};
      free(record.lpBuffer);
    }
  }
  delete_(log);
  return kind;
}

}  // namespace findlogs
