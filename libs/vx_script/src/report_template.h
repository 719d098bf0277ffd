// The alert report template, parsed into a tree: text, tokens, pictures,
// object sections and repeat blocks (the format is described in
// vx_script.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vxs {

struct TemplateNode {
  enum Kind { kText, kToken, kImage, kObject, kRepeat } kind = kText;
  std::string text;   // kText: the text; kToken: the name; kImage: the file name; blocks: the object
  std::string count;  // kRepeat: the token that bounds the rows, may be empty
  std::vector<TemplateNode> children;
};

// Parses a template; false (with the reason in *error) for an unclosed tag,
// an unknown directive, a picture that is not a plain file name, or a block
// that is not closed where it should be.
bool ParseReportTemplate(const std::string& text, std::vector<TemplateNode>* nodes, std::string* error);

}  // namespace vxs
