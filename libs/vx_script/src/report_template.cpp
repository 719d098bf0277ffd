/*
 * Turns template text into a tree of nodes in one left-to-right pass. ParseReportTemplate
 * alternates between copying plain text up to the next "%%" and handling the tag found there,
 * which Words splits and IsName or IsPlainFileName checks. A stack of open blocks decides where a
 * new node goes: a BEGIN tag pushes, its END tag pops, and only the root may be left at the end.
 * The first fault stops the parse through Fail.
 */
#include "report_template.h"

#include <cctype>
#include <cstring>
#include <sstream>

namespace vxs {
namespace {

constexpr size_t kMaxTag = 256;
constexpr size_t kMaxDepth = 16;

std::vector<std::string> Words(const std::string& tag) {
  std::istringstream in(tag);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool IsName(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!isalnum(c) && c != '_' && c != '.' && c != '-') return false;
  return true;
}

// A picture name must stay inside the pictures folder.
bool IsPlainFileName(const std::string& s) {
  return IsName(s) && s.find("..") == std::string::npos && s[0] != '.';
}

bool Fail(std::string* error, const std::string& why) {
  *error = why;
  return false;
}

}  // namespace

bool ParseReportTemplate(const std::string& text, std::vector<TemplateNode>* nodes, std::string* error) {
  // Cleared first and filled only on success, so a failed parse leaves the list empty.
  nodes->clear();
  // The open blocks, outermost first; the last one receives new nodes.
  std::vector<TemplateNode*> open{};
  TemplateNode root;
  root.kind = TemplateNode::kObject;
  open.push_back(&root);
  // Only the innermost block's children grow. The vectors that hold the open blocks stay untouched
  // until those blocks are popped, so the pointers in open remain valid when push_back
  // reallocates.
  auto add = [&](TemplateNode n) -> TemplateNode& {
    open.back()->children.push_back(std::move(n));
    return open.back()->children.back();
  };
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = text.find("%%", pos);
    if (start == std::string::npos) start = text.size();
    if (start > pos) {
      TemplateNode t;
      t.text = text.substr(pos, start - pos);
      add(std::move(t));
    }
    if (start == text.size()) break;
    size_t end = text.find("%%", start + 2);
    // A tag must close on its own line. With no line break ahead, find gives npos, which is never
    // less than end.
    if (end == std::string::npos || end - start - 2 > kMaxTag || text.find('\n', start) < end)
      return Fail(error, "unclosed tag at offset " + std::to_string(start));
    std::string tag = text.substr(start + 2, end - start - 2);
    pos = end + 2;
    std::vector<std::string> w = Words(tag);
    if (w.empty()) return Fail(error, "empty tag at offset " + std::to_string(start));
    const std::string& key = w[0];
    if (key == "BEGIN_OBJECT" || key == "BEGIN_REPEAT") {
      bool repeat = key == "BEGIN_REPEAT";
      if (w.size() < 2 || w.size() > (repeat ? 3u : 2u) || !IsName(w[1]) || (w.size() == 3 && !IsName(w[2])))
        return Fail(error, "malformed " + key + " at offset " + std::to_string(start));
      // The root is counted in open, so size 17 means 16 open blocks and a 17th is refused.
      if (open.size() > kMaxDepth) return Fail(error, "blocks nested too deep");
      TemplateNode b;
      b.kind = repeat ? TemplateNode::kRepeat : TemplateNode::kObject;
      b.text = w[1];
      if (w.size() == 3) b.count = w[2];
      open.push_back(&add(std::move(b)));
    } else if (key == "END_OBJECT" || key == "END_REPEAT") {
      auto want = key == "END_REPEAT" ? TemplateNode::kRepeat : TemplateNode::kObject;
      if (w.size() != 1 || open.size() < 2 || open.back()->kind != want)
        return Fail(error, key + " without its block at offset " + std::to_string(start));
      open.pop_back();
    } else if (key == "IMAGE") {
      if (w.size() != 2 || !IsPlainFileName(w[1]))
        return Fail(error, "malformed IMAGE at offset " + std::to_string(start));
      TemplateNode i;
      i.kind = TemplateNode::kImage;
      i.text = w[1];
      add(std::move(i));
    } else {
      // Any other single name becomes a token, whether the module knows it or not; a second word
      // makes the tag malformed.
      if (w.size() != 1 || !IsName(key)) return Fail(error, "malformed tag at offset " + std::to_string(start));
      TemplateNode t;
      t.kind = TemplateNode::kToken;
      t.text = key;
      add(std::move(t));
    }
  }
  if (open.size() != 1) return Fail(error, "block " + open.back()->text + " is not closed");
  *nodes = std::move(root.children);
  return true;
}

}  // namespace vxs
