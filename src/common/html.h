// Text for HTML documents.
#pragma once

#include <string>
#include <string_view>

namespace quorvale {

// Appends UTF-8 text with "&", "<", ">", '"' and "'" written as character
// references, so that it stands as text in an element or an attribute
// value and never as markup.
void appendHtmlEscaped(std::string& out, std::string_view text);

// The text as appendHtmlEscaped() writes it.
std::string htmlEscaped(std::string_view text);

}  // namespace quorvale
