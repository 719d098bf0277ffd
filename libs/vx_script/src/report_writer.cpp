// The alert report writer: fills the language and style placeholders of
// the template, parses it, walks it asking the module for every token,
// writes the page whole and hands the pictures and the page to the module.
#include "report_writer.h"

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "report_control.h"
#include "report_template.h"
#include "vx_ui.h"
#include "vx_win_file.h"

namespace vxs {
namespace {

constexpr long long kMaxTemplate = 4LL * 1024 * 1024;
constexpr int kMaxRows = 10000000;

struct Stop {};       // the status callback asked to stop
struct RowRange {};   // a row beyond the module's data

bool ReadText(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  long long size = in.tellg();
  if (size < 0 || size > kMaxTemplate) return false;
  in.seekg(0);
  text->assign(static_cast<size_t>(size), '\0');
  return static_cast<bool>(in.read(text->data(), size));
}

std::string FileNameOf(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char last = folder.back();
  return folder + (last == '\\' || last == '/' ? "" : "\\") + name;
}

class Writer {
 public:
  Writer(const ReportControl& control, const ReportCallbacks& cb, const std::string& template_folder)
      : control_(control), cb_(cb), pictures_(Join(template_folder, "IMAGES")) {}

  void Write(const std::vector<TemplateNode>& nodes, int index, std::string& out) {
    for (const TemplateNode& n : nodes) {
      switch (n.kind) {
        case TemplateNode::kText: out += n.text; break;
        case TemplateNode::kToken:
          // A style placeholder left by a run without a style is empty.
          if (_strnicmp(n.text.c_str(), "Style_", 6) != 0) Token(n.text, index, out);
          break;
        case TemplateNode::kImage: Image(n.text, out); break;
        case TemplateNode::kObject:
          if (control_.Find(n.text)) Write(n.children, index, out);
          break;
        case TemplateNode::kRepeat: Repeat(n, index, out); break;
      }
    }
  }

  const std::set<std::string>& pictures() const { return copied_; }

  // Tells the module how far the run is; throws Stop when it answers 0.
  void Progress(int position, int range, const char* text) {
    if (cb_.status && !cb_.status(cb_.context, position, range, text, 0)) throw Stop{};
  }

 private:
  // Asks the module for a token; false when the index lies beyond its data.
  bool Ask(const std::string& name, int index, std::string* value, std::string* status) {
    char answer[VXS_STATUS_SIZE + 1] = "";
    const char* v = cb_.value(cb_.context, name.c_str(), index, 0, "", answer);
    answer[VXS_STATUS_SIZE] = '\0';
    *status = answer;
    *value = v ? v : "";
    return *status != VXS_TOKEN_RANGE;
  }

  void Token(const std::string& name, int index, std::string& out) {
    std::string value, status;
    if (!Ask(name, index, &value, &status)) {
      if (depth_ > 0) throw RowRange{};
      return;
    }
    if (status == VXS_TOKEN_OK)
      out += HtmlEscape(value);
    else
      out += "<!-- " + HtmlEscape(name) + ": " + HtmlEscape(status) + " -->";
  }

  void Image(const std::string& name, std::string& out) {
    if (copied_.insert(name).second) cb_.file(cb_.context, VXS_FILE_COPY, Join(pictures_, name).c_str());
    out += HtmlEscape(name);
  }

  void Repeat(const TemplateNode& block, int index, std::string& out) {
    const ReportObject* object = control_.Find(block.text);
    if (!object) return;
    // The nesting level is the number of open blocks of the same object.
    size_t level = 0;
    for (const std::string& o : open_) level += _stricmp(o.c_str(), block.text.c_str()) == 0;
    // A table object gives each level its rows; any other object's rows are
    // the count token's alone.
    bool table = !object->table_rows.empty();
    if (table && level >= object->table_rows.size()) return;
    int rows = table ? object->table_rows[level] : kMaxRows;
    if (!block.count.empty()) {
      std::string value, status;
      long bound = 0;
      if (Ask(block.count, index, &value, &status) && status == VXS_TOKEN_OK) bound = strtol(value.c_str(), nullptr, 10);
      if (bound < rows) rows = bound < 0 ? 0 : static_cast<int>(bound);
    } else if (!table) {
      return;
    }
    open_.push_back(block.text);
    ++depth_;
    char text[64];
    for (int row = 0; row < rows; ++row) {
      if (depth_ == 1) {
        snprintf(text, sizeof text, "Writing row #%d...", row + 1);
        Progress(row + 1, rows, text);
      }
      size_t mark = out.size();
      try {
        Write(block.children, row, out);
      } catch (const RowRange&) {
        out.resize(mark);
        break;
      }
    }
    --depth_;
    open_.pop_back();
  }

  const ReportControl& control_;
  const ReportCallbacks& cb_;
  std::string pictures_;
  std::vector<std::string> open_;
  int depth_ = 0;
  std::set<std::string> copied_;
};

}  // namespace

std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '%': out += "&#37;"; break;
      default: out += c;
    }
  }
  return out;
}

int WriteAlertReport(const std::string& control_file, const std::string& program_folder,
                     const ReportCallbacks& callbacks) {
  if (!callbacks.value || !callbacks.file) return VXS_GENERAL_ERROR;
  ReportControl control;
  if (!ReadReportControl(control_file, &control)) return VXS_GENERAL_ERROR;
  if (!control.format.empty() && _stricmp(control.format.c_str(), "HTML") != 0) return VXS_GENERAL_ERROR;
  // Language texts and style values are ours, not the module's: they are
  // filled into a copy of the template before any value is asked.
  std::string text, why, filled = control.save_as + ".tpl";
  if (!ReadText(control.template_file, &text)) return VXS_TEMPLATE_UNUSABLE;
  if (!vxw::ReplaceFileWhole(filled, text)) return VXS_GENERAL_ERROR;
  std::string style_ini = Join(program_folder, "Style.ini");
  BOOL replaced = VXUI_RplAndStyleReplacement(filled.c_str(), control.language_file.c_str(), control.style.c_str(),
                                              style_ini.c_str(), filled.c_str());
  bool read = replaced && ReadText(filled, &text);
  DeleteFileA(filled.c_str());
  if (!read) return VXS_GENERAL_ERROR;
  std::vector<TemplateNode> nodes;
  if (!ParseReportTemplate(text, &nodes, &why)) return VXS_TEMPLATE_UNUSABLE;

  Writer writer(control, callbacks, vxw::FolderOf(control.template_file));
  std::string page;
  try {
    writer.Progress(0, 0, "Writing the report...");
    writer.Write(nodes, 0, page);
  } catch (const Stop&) {
    return VXS_CANCELLED;
  }
  if (!vxw::ReplaceFileWhole(control.save_as, page)) return VXS_GENERAL_ERROR;

  if (!callbacks.file(callbacks.context, VXS_FILE_DELIVER, FileNameOf(control.save_as).c_str()))
    return VXS_GENERAL_ERROR;
  for (const std::string& picture : writer.pictures())
    if (!callbacks.file(callbacks.context, VXS_FILE_DELIVER, picture.c_str())) return VXS_GENERAL_ERROR;
  if (callbacks.status) callbacks.status(callbacks.context, 1, 1, "Report complete.", 1);
  return VXS_DONE;
}

}  // namespace vxs
