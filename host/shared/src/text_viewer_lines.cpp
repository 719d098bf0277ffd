// The viewer's lines as whole strings, tab expansion, and the one line
// writer that the program's and the modules' Save use.
#include <string>

#include "vx_text_viewer.h"

namespace vxh {

// Relies on TVM_GETLINE answering with the line's full length. An answer that does not fit in the
// buffer makes it grow to that length plus one and ask again; after four tries without a fit, out
// is left empty.
void GetViewerLine(HWND view, DWORD line, bool with_codes, std::string& out) {
  out.resize(out.capacity() > 256 ? out.capacity() : 256);
  for (int tries = 0; tries < 4; ++tries) {
    TEXTVIEW_LINE request = {line, with_codes ? TRUE : FALSE, out.data(), static_cast<DWORD>(out.size())};
    const size_t n = static_cast<size_t>(SendMessageA(view, TVM_GETLINE, 0, reinterpret_cast<LPARAM>(&request)));
    if (n < out.size()) {
      out.resize(n);
      return;
    }
    out.resize(n + 1);  // the line was longer than the buffer: again, whole
  }
  out.clear();
}

// Appends to out, so columns count from where this line starts. With stops 8 and 16, "ab", a tab
// and "c" give six spaces after "ab" and put "c" in column 8. A tab past the last stop adds
// nothing.
void ExpandTabs(const std::string& line, int tab_count, const WORD* tabs, std::string& out) {
  const size_t base = out.size();
  for (char c : line) {
    if (c != '\t') {
      out += c;
      continue;
    }
    const size_t column = out.size() - base;
    for (int k = 0; k < tab_count; ++k) {
      if (tabs[k] > column) {
        out.append(tabs[k] - column, ' ');
        break;
      }
    }
  }
}

bool WriteViewerLines(HWND view, HANDLE file, bool coded, int tab_count, const WORD* tabs,
                      bool (*progress)(void* context, int percent), void* context) {
  const LRESULT count = SendMessageA(view, TVM_LINECOUNT, 0, 0);
  // At least 1, since k % step would otherwise divide by zero for fewer than 100 lines.
  const LRESULT step = count / 100 > 0 ? count / 100 : 1;
  std::string line, block;
  line.reserve(4096);
  block.reserve(1 << 16);
  // An empty block counts as written, and a short write counts as a failure.
  auto flush = [&] {
    DWORD put = 0;
    const bool ok = block.empty() ||
                    (WriteFile(file, block.data(), static_cast<DWORD>(block.size()), &put, nullptr) && put == block.size());
    block.clear();
    return ok;
  };
  for (LRESULT k = 1; k <= count; ++k) {
    SendMessageA(view, TVM_SETCURRENT, static_cast<WPARAM>(k), 0);
    GetViewerLine(view, 0, coded, line);
    const size_t before = block.size();
    if (coded) block += line;
    else ExpandTabs(line, tab_count, tabs, block);
    if (block.size() != before) block += "\r\n";
    if (block.size() >= (1 << 16) && !flush()) return false;
    if (k % step == 0 || k == count) {
      if (!flush()) return false;
      // When progress answers false the block has just been written, so the closing flush finds
      // nothing left and the function still returns true.
      if (progress && !progress(context, static_cast<int>(k * 100LL / count))) break;
    }
  }
  return flush();
}

}  // namespace vxh
