#include "publish/screen_png.h"

#include <ansilove.h>

#include <vector>

#include "common/failure.h"

namespace quorvale {

std::string screenPng(std::string_view ansi, const std::string& name) {
  ansilove_ctx context;
  ansilove_options options;
  if (ansilove_init(&context, &options) != 0) fail(name + ": cannot start libansilove");
  options.font = ANSILOVE_FONT_CP437;
  options.bits = 9;
  options.icecolors = false;
  options.columns = 80;
  // libansilove reads the text in place; maplen 0 tells ansilove_clean()
  // that the buffer is not its own mapping.
  std::vector<std::uint8_t> buffer(ansi.begin(), ansi.end());
  context.buffer = buffer.data();
  context.length = buffer.size();
  context.maplen = 0;
  std::string png;
  std::string error;
  if (ansilove_ansi(&context, &options) == 0 && context.png.buffer != nullptr) {
    png.assign(reinterpret_cast<const char*>(context.png.buffer),
               static_cast<std::size_t>(context.png.length));
  } else {
    error = ansilove_error(&context);
  }
  context.buffer = nullptr;
  ansilove_clean(&context);
  if (png.empty()) fail(name + ": cannot draw the screen: " + error);
  return png;
}

}  // namespace quorvale
