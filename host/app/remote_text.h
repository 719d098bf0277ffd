// Text helpers of the remote-administration server: URL decoding, HTML
// escaping and parameter look-up in query and form texts.
#pragma once

#include <string>
#include <string_view>

namespace vxh::remote {

// Decodes "+" to a space and "%XY" (two hex digits) to its byte, once. A
// "%" without two hex digits stays as it is.
std::string UrlDecode(std::string_view text);

// Escapes & < > " ' for element text and attribute values alike.
std::string HtmlEscape(std::string_view text);
void AppendHtmlEscaped(std::string& out, std::string_view text);

// The value of the first parameter whose whole name equals name (without
// regard to case) in a "a=1&b=2" text ("&" or ";" separate), decoded once.
// False when absent.
bool FindParameter(std::string_view params, std::string_view name, std::string* value);

bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

}  // namespace vxh::remote
