// Code page 437 to UTF-8, for showing bulletin bytes on a Linux terminal
// or in a web page.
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

// Appends the UTF-8 form of the glyph that the PC's text screen shows for
// byte b: the control bytes 1-31 and 127 as their pictures ("\x01" is a
// smiling face, "\x7f" a house), 0 as a blank, every other byte as
// appendCp437AsUtf8() gives it. The result never holds a control character.
void appendCp437GlyphAsUtf8(std::string& out, unsigned char b);

// Converts code page 437 text to UTF-8 glyph by glyph, as
// appendCp437GlyphAsUtf8() gives each byte.
std::string cp437GlyphsToUtf8(std::string_view text);

}  // namespace quorvale
