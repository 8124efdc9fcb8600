// Fuzzes the text-file reader: any bytes, read as lines, fields and numbers.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/failure.h"
#include "fs/text_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quorvale::TextReader;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // First as lines only, as the caller log is read.
  {
    TextReader reader = TextReader::fromBytes(bytes);
    std::string line;
    std::size_t lines = 0;
    while (!reader.atEnd()) {
      reader.readLine(line);
      if (line.size() > quorvale::kMaxText) __builtin_trap();
      if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos)
        __builtin_trap();
      if (++lines > size + 1) __builtin_trap();  // every line consumes at least one byte
    }
  }
  // Then as a data file: a field, numbers, the rest of the line.
  try {
    TextReader reader = TextReader::fromBytes(bytes);
    std::size_t records = 0;
    while (!reader.atEnd() && records++ <= size) {
      std::string field = reader.readField(size % 41 + 1);
      if (field.size() > size % 41 + 1) __builtin_trap();
      reader.readIntegerIfAny();
      reader.skipLine();
    }
  } catch (const quorvale::Failure&) {
    // A token that is not a number stops the run: an expected outcome.
  }
  return 0;
}
