/*
 * Decodes, escapes and compares the texts of web requests and pages. Parameter look-up builds on
 * the decoder and on the comparison without regard to case.
 */
#include "remote_text.h"

#include <cctype>

namespace vxh::remote {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A decoded byte is not looked at again, so "%2B" gives "+" and not a space, and "%2541" gives
// "%41".
std::string UrlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Works character by character, so the "&" of an entity it has just added is not escaped again.
void AppendHtmlEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendHtmlEscaped(out, text);
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values, which a plain char above 0x7F can have; hence the
    // casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The text is split before it is decoded, so an escaped separator stays inside its value:
// "q=a%26b&x=1" gives "a&b" for q. Parts without "=" are passed over. value may be null to ask
// only whether the name is there, and is left alone when it is not.
bool FindParameter(std::string_view params, std::string_view name, std::string* value) {
  size_t pos = 0;
  while (pos <= params.size()) {
    size_t end = params.find_first_of("&;", pos);
    if (end == std::string_view::npos) end = params.size();
    std::string_view pair = params.substr(pos, end - pos);
    size_t eq = pair.find('=');
    if (eq != std::string_view::npos && EqualsNoCase(UrlDecode(pair.substr(0, eq)), name)) {
      if (value) *value = UrlDecode(pair.substr(eq + 1));
      return true;
    }
    pos = end + 1;
  }
  return false;
}

}  // namespace vxh::remote
