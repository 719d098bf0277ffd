// Saving a scan: the page table, reference lists and texts become
// DOZAZADO.DAT, .REF and .DYD. Each file is written beside the old one and
// moved into place only when all three were written, so a failed save or an
// answer of No leaves the older database whole.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "link_db.h"
#include "link_report.h"
#include "vx_win_file.h"

namespace vxlink {
namespace {

constexpr char kOverwriteQuestion[] =
    "You terminated the current scan before it could complete.\r\n"
    "A previous scan database has been found for this Link Analysis profile.\r\n"
    "Do you want to overwrite the older scan database with the results of the current scan?";
constexpr char kDiskFull[] = "Disk write failure.  Disk space may be low...";

// A file being written: its temporary copy, the bytes waiting to go out
// (written in large blocks), and the running offset of the next byte.
class Output {
 public:
  bool Create(const std::string& target) { return temp_.Create(target); }
  uint32_t offset() const { return offset_; }
  bool Put(const void* data, size_t n) {
    pending_.append(static_cast<const char*>(data), n);
    offset_ += static_cast<uint32_t>(n);
    return pending_.size() < kFlushAt || Flush();
  }
  bool Flush() {
    bool ok = vxw::WriteAll(temp_.handle(), pending_.data(), pending_.size());
    pending_.clear();
    return ok;
  }
  bool Commit() { return temp_.Commit(); }

 private:
  static constexpr size_t kFlushAt = 1 << 20;
  vxw::TempFile temp_;
  std::string pending_;
  uint32_t offset_ = 0;
};

std::string DebugLine(const LinkPageRecord& r, uint32_t number) {
  bool web = r.schemeKind == LINK_SCHEME_HTTP || r.schemeKind == LINK_SCHEME_HTTPS;
  char line[1400];
  snprintf(line, sizeof line, "%u: %s%s%s\r\n", number, web ? r.host : "", r.path,
           (r.pageFlags & LINK_PAGE_ANALYZED) ? " - analyzed" : "");
  return line;
}

// The debug log of the scan is closed with the save; an attended run opens
// it for reading.
void CloseDebugLog(LinkAnalysisDataStruct* data) {
  if (!data->debugFile || data->debugFile == INVALID_HANDLE_VALUE) return;
  CloseHandle(data->debugFile);
  data->debugFile = INVALID_HANDLE_VALUE;
  if (data->unattended) return;
  std::string command = "NOTEPAD \"" + std::string(data->debugPath) + "\"";
  STARTUPINFOA start = {sizeof start};
  PROCESS_INFORMATION process = {};
  if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

int Write(LinkAnalysisDataStruct* data, LinkScanState* scan, bool complete) {
  const bool debug = data->flags & LINK_DEBUG_MODE;
  const LinkDatabaseHeader header = MakeDatabaseHeader(!complete);
  Output ref, dyd, dbg, dat;
  if (!ref.Create(data->refPath) || !ref.Put(&header, sizeof header)) {
    LinkModule_ReportError(data, "Couldn't create the reference list file.");
    return 0;
  }
  if (!dyd.Create(data->dydPath) || !dyd.Put(&header, sizeof header)) {
    LinkModule_ReportError(data, "Couldn't create the dynamic data file.");
    return 0;
  }
  std::string dbg_path = data->datPath;
  if (size_t dot = dbg_path.rfind('.'); dot != std::string::npos) dbg_path.resize(dot);
  dbg_path += ".DBG";
  if (debug && !dbg.Create(dbg_path)) {
    LinkModule_ReportError(data, "Couldn't create the debug data file.");
    return 0;
  }
  if (!dat.Create(data->datPath) || !dat.Put(&header, sizeof header)) {
    LinkModule_ReportError(data, kDiskFull);
    return 0;
  }

  LinkDbTables& db = scan->db;
  bool ok = true;
  for (size_t i = 0; i < db.pages.size() && ok; ++i) {
    LinkPageRecord r = db.pages[i];
    for (uint32_t LinkPageRecord::* field : kDynamicFields) {
      uint32_t handle = r.*field;
      r.*field = 0;
      if (handle == 0 || handle > db.texts.size() || db.texts[handle - 1].empty()) continue;
      const std::string& text = db.texts[handle - 1];
      uint32_t length = static_cast<uint32_t>(text.size()) + 1;
      r.*field = dyd.offset();
      ok = ok && dyd.Put(&length, sizeof length) && dyd.Put(text.c_str(), length);
    }
    if (debug) {
      std::string line = DebugLine(r, static_cast<uint32_t>(i + 1));
      ok = ok && dbg.Put(line.data(), line.size());
    }
    const char* titles[2] = {"    Parents\r\n", "    Children\r\n"};
    for (int which = 0; which < 2; ++which) {
      const std::vector<LinkReference>& list = db.refs[i].list[which];
      (which ? r.childrenCount : r.parentsCount) = static_cast<int32_t>(list.size());
      (which ? r.childrenList : r.parentsList) = 0;
      (which ? r.childrenOffset : r.parentsOffset) = ref.offset();
      if (!list.empty()) ok = ok && ref.Put(list.data(), list.size() * sizeof(LinkReference));
      if (debug) {
        ok = ok && dbg.Put(titles[which], strlen(titles[which]));
        for (size_t k = 0; k < list.size() && ok; ++k) {
          std::string line = "    " + DebugLine(db.pages[list[k].index], static_cast<uint32_t>(k + 1));
          ok = dbg.Put(line.data(), line.size());
        }
      }
    }
    if (debug) ok = ok && dbg.Put("\r\n", 2);
    ok = ok && dat.Put(&r, sizeof r);
  }
  ok = ok && ref.Flush() && dyd.Flush() && dat.Flush() && (!debug || dbg.Flush());
  ok = ok && ref.Commit() && dyd.Commit() && (!debug || dbg.Commit()) && dat.Commit();
  if (!ok) {
    LinkModule_ReportError(data, kDiskFull);
    return 0;
  }
  return 1;
}

}  // namespace

int LinkDb_Save(LinkAnalysisDataStruct* data, BOOL complete) try {
  LinkScanState* scan = ScanOf(data);
  if (!scan || !scan->live) return 0;
  if (!complete && GetFileAttributesA(data->datPath) != INVALID_FILE_ATTRIBUTES && !AskYesNo(data, kOverwriteQuestion))
    return 0;
  // The workers have ended and a stop is requested, so the locks are taken
  // directly: the stop must not turn the save away.
  scan->database.Enter();
  scan->reference.Enter();
  data->flags |= LINK_DATABASE_SAVED;
  int result = 0;
  try {
    result = Write(data, scan, complete != FALSE);
  } catch (const std::bad_alloc&) {
    LinkModule_ReportError(data, kDiskFull);
  }
  if (result) {
    // From now on the exports read the files.
    scan->live = false;
    std::vector<LinkPageRecord>().swap(scan->db.pages);
    std::vector<LinkDbTables::Lists>().swap(scan->db.refs);
    std::vector<std::string>().swap(scan->db.texts);
    scan->db.byHash.clear();
    std::vector<uint32_t>().swap(scan->db.nextSameHash);
  }
  scan->reference.Leave();
  scan->database.Leave();
  CloseDebugLog(data);
  return result;
} catch (const std::bad_alloc&) {
  return 0;
}

}  // namespace vxlink
