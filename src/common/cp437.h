// Code page 437 to UTF-8, for showing bulletin bytes on a Linux terminal.
#pragma once

#include <string>
#include <string_view>

namespace quorvale {

// Appends the UTF-8 form of the code page 437 glyph of byte b (128-255), or
// the byte itself below 128.
void appendCp437AsUtf8(std::string& out, unsigned char b);

// Appends code page 437 text in UTF-8 as it may be shown on a terminal or
// in a text file: control bytes (below 32, and 127) become "?".
void appendCp437Shown(std::string& out, std::string_view text);

// Converts code page 437 text to UTF-8; bytes below 128 pass unchanged.
std::string cp437ToUtf8(std::string_view text);

}  // namespace quorvale
