// Fuzzes what --show writes: the first two bytes choose the terminal (or
// pipe), colour and the screen size, the rest is the bulletin. Whatever the
// bulletin holds, no control byte other than LF, CR and FF reaches the
// output, and an escape byte only starts a colour sequence (with colour) or
// the screen clearing (on a terminal); pauses happen only on a terminal.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scratch_directory.h"
#include "show/show_render.h"

namespace {

// The length of the escape sequence at `text` that the output may hold, or 0.
std::size_t allowedEscape(std::string_view text, const quorvale::ShowLayout& layout) {
  if (layout.interactive && text.starts_with("\x1b[2J\x1b[H")) return 7;
  if (layout.interactive && text.starts_with("\x1b[K")) return 3;
  if (!layout.colour || !text.starts_with("\x1b[")) return 0;
  std::size_t i = 2;
  while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == ';')) ++i;
  return i < text.size() && text[i] == 'm' ? i + 1 : 0;
}

void checkOutput(std::string_view text, const quorvale::ShowLayout& layout) {
  for (std::size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == 0x1b) {
      std::size_t length = allowedEscape(text.substr(i), layout);
      FUZZ_CHECK(length > 0);
      i += length;
      continue;
    }
    FUZZ_CHECK(b >= 32 || b == '\n' || b == '\r' || b == '\f');
    FUZZ_CHECK(b != 127);
    ++i;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  quorvale::ShowLayout layout;
  layout.interactive = (data[0] & 1) != 0;
  layout.colour = (data[0] & 2) != 0;
  layout.rows = data[0] >> 2;          // 0 to 63
  layout.columns = 1 + data[1] % 132;  // 1 to 132
  std::string_view bulletin(reinterpret_cast<const char*>(data + 2), size - 2);
  std::vector<quorvale::ShowPart> parts = quorvale::renderBulletin(bulletin, layout);
  FUZZ_CHECK(!parts.empty());
  FUZZ_CHECK(parts.size() <= bulletin.size() + 1);
  for (const quorvale::ShowPart& part : parts) {
    FUZZ_CHECK(layout.interactive || !part.pause);
    checkOutput(part.text, layout);
    checkOutput(part.prompt, layout);
    checkOutput(part.resume, layout);
  }
  FUZZ_CHECK(!parts.back().pause);
  return 0;
}
