// JSON text written as it is made, for documents too large to build in
// memory first: members and elements go into a buffer in the layout of
// nlohmann's dump(2) (two blanks an indentation step, each member and
// element on its own line, "[]" and "{}" for empty ones, "key": value),
// and the buffer goes to its file whenever it has grown past a bound.
// Strings are escaped as that library escapes them (quotation mark,
// backslash and the control characters; UTF-8 as it stands).
//
// The elements of a long array can be made side by side: each piece is a
// JsonText that continues the array (continuedIn()) and is appended to it
// in order (appendPiece()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "fs/files.h"

namespace quorvale {

struct JsonText {
  std::string out;             // made and not yet written
  std::vector<char> closers;   // of every container open, outermost first
  std::vector<char> filled;    // whether each of them holds a value yet
  OutputFile* file = nullptr;  // where `out` goes; nullptr: it stays in `out`
};

// A string's JSON text, with its quotation marks, appended to `out`.
void appendJsonString(std::string& out, std::string_view text);

// The JSON text of code page 437 bytes as UTF-8, what appendJsonString()
// appends of cp437ToUtf8(text), without making the UTF-8 text first.
void appendCp437JsonString(std::string& out, std::string_view text);

// In an object: the member's name; its value follows.
void putKey(JsonText& json, std::string_view key);

// In an array: what goes before an element's value.
void putElement(JsonText& json);

// A value.
void putString(JsonText& json, std::string_view text);
void putNumber(JsonText& json, std::int64_t value);
void putBool(JsonText& json, bool value);
void putNull(JsonText& json);

// Opens an object or an array (its value, after putKey() or putElement()
// in a container) and closes the innermost one.
void openObject(JsonText& json);
void openArray(JsonText& json);
void close(JsonText& json);

// Members of the innermost object whose value is a number or a string.
void putMember(JsonText& json, std::string_view key, std::int64_t value);
void putMember(JsonText& json, std::string_view key, std::string_view text);

// An element of the innermost array that is an object of the member
// "name", code page 437 text written as its UTF-8 (appendCp437JsonString()),
// and members of whole numbers: what putElement(), openObject(), the
// putMember()s and close() write, without their steps.
struct JsonNumber {
  std::string_view key;
  std::int64_t value;
};
void putNamedElement(JsonText& json, std::string_view name,
                     std::initializer_list<JsonNumber> numbers);

// A piece of the innermost array of `json`, to be appended in order after
// the elements it holds (`filled`: the array holds an element before it).
JsonText continuedIn(const JsonText& json, bool filled);

// Appends a piece made by continuedIn() to `json` and writes what is made
// when it has grown past the bound.
void appendPiece(JsonText& json, JsonText& piece);

// Writes what is made to the file once it has grown past the bound.
void flushWhenFull(JsonText& json);

// Writes what is made to the file (nothing without one).
void flush(JsonText& json);

}  // namespace quorvale
