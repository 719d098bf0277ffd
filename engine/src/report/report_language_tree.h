// LANG.TRE: the outline of a report language's variables that the
// report-language editor shows. One node per line: leading ':' give the
// depth, "{label}" the text shown, "<Name>" (brackets kept) the variable.
#pragma once

#include <string>
#include <vector>

struct LangTreeNode {
  std::string label;
  std::string key;  // "<Name>", empty for a group
  int parent;       // index of the parent node, -1 at the root
};

std::vector<LangTreeNode> ParseLangTree(const std::string& text);
