/*
 * Builds JSON text in a buffer, guided by two stacks that grow and shrink together: the closing
 * character of each open container and whether it holds a value yet. putKey() and putElement()
 * write the separator and indentation due before a value, and the value functions then append the
 * bare value, so inside a container one of those two comes first. Text goes to the file only
 * through flush(), and the put functions never call it. A long array can be split into pieces that
 * carry copies of the stacks and are joined in order.
 */
#include "publish/json_text.h"

#include <charconv>

#include "common/cp437.h"

namespace quorvale {

namespace {

// What is made before it goes to the file.
constexpr std::size_t kJsonFlushBytes = std::size_t{1} << 20;

// The separator and the indentation of the next value of the innermost
// container.
void nextValue(JsonText& json) {
  // The outermost value has no container, so it gets no line break, and back() is not called on an
  // empty stack.
  if (json.closers.empty()) return;
  json.out += json.filled.back() != 0 ? ",\n" : "\n";
  json.filled.back() = 1;
  json.out.append(2 * json.closers.size(), ' ');
}

void open(JsonText& json, char opening, char closing) {
  json.out += opening;
  json.closers.push_back(closing);
  json.filled.push_back(0);
}

// Appends the escape of an ASCII byte that JSON does not take as it stands
// (a quotation mark, a backslash, a control character).
void appendEscape(std::string& out, unsigned char byte) {
  static const char kHex[] = "0123456789abcdef";
  switch (byte) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
      break;
  }
}

bool escaped(unsigned char byte) {
  return byte < 0x20 || byte == '"' || byte == '\\';
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  std::size_t plain = 0;  // the start of the bytes that go as they stand
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (!escaped(byte)) continue;
    // Plain bytes are copied in runs: for a"b the quotation mark at 1 sends "a", and "b" goes with
    // the append after the loop.
    out.append(text.substr(plain, i - plain));
    plain = i + 1;
    appendEscape(out, byte);
  }
  out.append(text.substr(plain));
  out += '"';
}

void appendCp437JsonString(std::string& out, std::string_view text) {
  out += '"';
  std::size_t plain = 0;  // the start of the ASCII bytes that go as they stand
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    // A byte from 0x80 up also ends the run, as it is converted by itself: 0x81 becomes the two
    // bytes c3 bc.
    if (byte < 0x80 && !escaped(byte)) continue;
    out.append(text.substr(plain, i - plain));
    plain = i + 1;
    if (byte < 0x80) {
      appendEscape(out, byte);
    } else {
      appendCp437AsUtf8(out, byte);
    }
  }
  out.append(text.substr(plain));
  out += '"';
}

void putKey(JsonText& json, std::string_view key) {
  nextValue(json);
  appendJsonString(json.out, key);
  json.out += ": ";
}

void putElement(JsonText& json) {
  nextValue(json);
}

void putString(JsonText& json, std::string_view text) {
  appendJsonString(json.out, text);
}

void putNumber(JsonText& json, std::int64_t value) {
  // The longest value, the lowest 64-bit one, takes 20 characters, so `error` needs no check.
  char digits[24];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  json.out.append(digits, end);
}

void putBool(JsonText& json, bool value) {
  json.out += value ? "true" : "false";
}

void putNull(JsonText& json) {
  json.out += "null";
}

void openObject(JsonText& json) {
  open(json, '{', '}');
}

void openArray(JsonText& json) {
  open(json, '[', ']');
}

void close(JsonText& json) {
  char closing = json.closers.back();
  bool filled = json.filled.back() != 0;
  json.closers.pop_back();
  json.filled.pop_back();
  // The depth is already one less here, which lines the bracket up with its container's line; an
  // empty container stays "[]" or "{}".
  if (filled) {
    json.out += '\n';
    json.out.append(2 * json.closers.size(), ' ');
  }
  json.out += closing;
}

void putMember(JsonText& json, std::string_view key, std::int64_t value) {
  putKey(json, key);
  putNumber(json, value);
}

void putMember(JsonText& json, std::string_view key, std::string_view text) {
  putKey(json, key);
  putString(json, text);
}

void putNamedElement(JsonText& json, std::string_view name,
                     std::initializer_list<JsonNumber> numbers) {
  // Marks the array as filled. The object itself is never put on the stacks, hence the added step:
  // with two containers open its members stand at 6 blanks and its braces at 4.
  nextValue(json);
  // The members are one step further in than the element.
  std::size_t indent = 2 * (json.closers.size() + 1);
  json.out += "{\n";
  json.out.append(indent, ' ');
  json.out += "\"name\": ";
  appendCp437JsonString(json.out, name);
  for (const JsonNumber& number : numbers) {
    json.out += ",\n";
    json.out.append(indent, ' ');
    appendJsonString(json.out, number.key);
    json.out += ": ";
    putNumber(json, number.value);
  }
  json.out += '\n';
  json.out.append(indent - 2, ' ');
  json.out += '}';
}

JsonText continuedIn(const JsonText& json, bool filled) {
  // The piece has no file, so its text stays in its own buffer until appendPiece() takes it.
  JsonText piece;
  piece.closers = json.closers;
  piece.filled = json.filled;
  piece.filled.back() = filled ? 1 : 0;
  return piece;
}

void appendPiece(JsonText& json, JsonText& piece) {
  json.out += piece.out;
  // An empty piece leaves the flag as it was, so the separators stay right.
  if (piece.filled.back() != 0) json.filled.back() = 1;
  // Swapping with a temporary releases the piece's memory, which clear() need not do.
  std::string().swap(piece.out);
  flushWhenFull(json);
}

void flushWhenFull(JsonText& json) {
  if (json.out.size() >= kJsonFlushBytes) flush(json);
}

void flush(JsonText& json) {
  if (json.file == nullptr || json.out.empty()) return;
  json.file->write(json.out);
  json.out.clear();
}

}  // namespace quorvale
