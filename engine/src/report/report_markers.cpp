// The page writer and the layout markers.
#include "report_markers.h"

#include <cstring>

#include "progress_hub.h"
#include "report_output.h"

namespace {

const char* const kMarkerTexts[] = {"%%Keep%%",          "%%BookMark%%",      "%%Remove%%",
                                    "%%BookMarkLine%%",  "%%RemoveLine%%",    "%%BookMarkColumn%%",
                                    "%%RemoveColumn%%",  "%%BookMarkChapter%%", "%%RemoveChapter%%",
                                    "%%TopOfFile%%"};

// Discards what the current template line wrote to the page.
bool TakeBack(PageRun& run) {
  uint64_t position = run.page.Position();
  uint64_t back = run.lineCount > 0 ? static_cast<uint64_t>(run.lineCount) : 0;
  run.lineCount = 0;
  return run.page.Truncate(back < position ? position - back : 0);
}

// Cuts the page at a bookmark inside the current line.
bool CutLine(PageRun& run, uint64_t at) {
  uint64_t position = run.page.Position();
  if (at < position) run.lineCount -= static_cast<int64_t>(position - at);
  if (run.lineCount < 0) run.lineCount = 0;
  return run.page.Truncate(at);
}

bool ApplyMarker(PageRun& run, uint32_t code) {
  bool ok = true;
  switch (code) {
    case kMarkerBookMark:
      ok = TakeBack(run);
      run.bookmark = run.page.Position();
      break;
    case kMarkerRemove:
      ok = TakeBack(run) && run.page.Truncate(run.bookmark);
      break;
    case kMarkerBookMarkLine:
      // The line count goes on: a variable with nothing to show later on the
      // line still takes the whole line, the row's opening tag included.
      run.lineBookmark = run.page.Position();
      return true;
    case kMarkerRemoveLine:
      return CutLine(run, run.lineBookmark);
    case kMarkerBookMarkColumn:
      run.columnBookmark = run.page.Position();
      return true;
    case kMarkerRemoveColumn:
      return CutLine(run, run.columnBookmark);
    case kMarkerBookMarkChapter:
      ok = TakeBack(run);
      run.chapterBookmark = run.page.Position();
      break;
    case kMarkerRemoveChapter:
      ok = TakeBack(run) && run.page.Truncate(run.chapterBookmark);
      break;
    case kMarkerTopOfFile:
      run.skipLine = true;
      return run.splitPage ? run.splitPage(run) : true;
    default:
      ok = TakeBack(run);
      break;
  }
  run.skipLine = true;
  return ok;
}

}  // namespace

uint32_t MarkerCode(const std::string& answer) {
  for (uint32_t k = 0; k < sizeof kMarkerTexts / sizeof *kMarkerTexts; ++k)
    if (_stricmp(answer.c_str(), kMarkerTexts[k]) == 0) return k;
  return kMarkerKeep;
}

int InterpretTemplateVariable(PageRun& run, const std::string& name, uint32_t* markerFlag, uint32_t* markerCode) {
  std::string answer;
  int flag = 0;
  if (run.resolver) run.resolver->Resolve(name, answer, &flag);
  *markerFlag = flag ? 1 : 0;
  if (flag) {
    *markerCode = MarkerCode(answer);
    return 0;
  }
  if (answer.empty()) return 0;
  return run.page.Write(answer) ? static_cast<int>(answer.size()) : -1;
}

bool RunPageWriter(PageRun& run, std::string& text) {
  // '\' 'n' stands for a line end; both are two bytes long.
  for (size_t at = 0; run.lineEndEscapes && (at = text.find("\\n", at)) != std::string::npos; at += 2) {
    text[at] = '\r';
    text[at + 1] = '\n';
  }
  const size_t size = text.size();
  size_t segment = 0;    // start of text not yet written
  size_t lineStart = 0;  // first byte of the current template line
  auto fail = [] {
    SetSummaryErrorId(kTextFailedWrite);
    return false;
  };
  auto flush = [&](size_t end) {
    if (end <= segment) return true;
    if (!run.page.Write(text.data() + segment, end - segment)) return false;
    run.lineCount += static_cast<int64_t>(end - (lineStart > segment ? lineStart : segment));
    return true;
  };

  size_t pos = 0;
  while (pos < size && !run.stopped) {
    const char c = text[pos];
    if (run.skipLine) {
      if (c == '\n') {
        run.skipLine = false;
        run.lineCount = 0;
        segment = lineStart = pos + 1;
      }
      ++pos;
      continue;
    }
    if (c == '\n') {
      if (!flush(pos + 1)) return fail();
      segment = lineStart = pos + 1;
      run.lineCount = 0;
      ++pos;
      continue;
    }
    if (c != '%' || pos + 1 >= size || text[pos + 1] != '%') {
      ++pos;
      continue;
    }
    const size_t close = text.find("%%", pos + 2);
    if (close == std::string::npos) break;  // an unclosed "%%" is plain text
    // Writing is most of a report's time: the host may stop it here.
    if (ReportProgressToHost(0, nullptr, nullptr, 0, static_cast<int>(static_cast<uint64_t>(pos) * 100 / size), 0) ==
        kHubStop) {
      run.cancelled = true;
      SetSummaryErrorId(kTextCancelledByUser);
      return false;
    }
    if (!flush(pos)) return fail();
    uint32_t flag = 0, code = kMarkerKeep;
    int written = InterpretTemplateVariable(run, text.substr(pos + 2, close - pos - 2), &flag, &code);
    if (written < 0) return fail();
    run.lineCount += written;
    pos = segment = close + 2;
    if (flag && !ApplyMarker(run, code)) {
      if (code != kMarkerTopOfFile) SetSummaryErrorId(kTextFailedWrite);
      return false;
    }
  }
  if (!run.stopped && !run.skipLine && !flush(size)) return fail();
  return true;
}
