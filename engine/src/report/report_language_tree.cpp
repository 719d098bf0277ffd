// Reading LANG.TRE, the outline of a report language's variables.
#include "report_language_tree.h"

// Turns the outline text into a flat list in which a parent always precedes its children and is
// named by index, placing each line by comparing its depth with that of the last line used.
std::vector<LangTreeNode> ParseLangTree(const std::string& text) {
  std::vector<LangTreeNode> nodes;
  int previous = -1;       // node made by the previous used line
  int previous_depth = 0;
  size_t pos = 0;
  for (;;) {
    size_t lf = text.find('\n', pos);
    if (lf == std::string::npos) break;  // a last line without its end is not used
    std::string line = text.substr(pos, lf - pos);
    pos = lf + 1;

    size_t depth = line.find_first_not_of(':');
    if (depth == std::string::npos) depth = line.size();
    // Skipped lines leave the previous node and depth alone, so they do not break the nesting
    // around them.
    if (depth == 0) continue;
    size_t open = line.find('{'), close = line.find('}');
    if (open == std::string::npos || close == std::string::npos || close <= open + 1) continue;

    LangTreeNode node;
    node.label = line.substr(open + 1, close - open - 1);
    size_t lt = line.find('<'), gt = line.find('>');
    if (lt != std::string::npos && gt != std::string::npos && gt > lt) node.key = line.substr(lt, gt - lt + 1);

    const int d = static_cast<int>(depth);
    if (previous < 0 || d == 1) {
      node.parent = -1;
    } else if (d > previous_depth) {
      node.parent = previous;
    } else {
      int parent = nodes[previous].parent;
      // Starts at the previous node's parent, right for an equal depth, and climbs once per level:
      // from depth 3 back to 2 is one step.
      for (int up = previous_depth - d; up > 0 && parent >= 0; --up) parent = nodes[parent].parent;
      node.parent = parent;
    }
    nodes.push_back(node);
    previous = static_cast<int>(nodes.size()) - 1;
    previous_depth = d;
  }
  return nodes;
}
