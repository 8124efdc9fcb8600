#include "publish/screen_png.h"

#include <ansilove.h>

#include <vector>

#include "common/failure.h"
#include "fs/host_library.h"

namespace quorvale {

namespace {

// libansilove is loaded when the first picture is drawn, not with the
// program: it brings some fifty libraries of picture formats with it, whose
// loading would add several milliseconds to every run.
const std::string kAnsiloveLibrary = host::libraryFileName("ansilove", 1);

struct Ansilove {
  decltype(&ansilove_init) init;
  decltype(&ansilove_ansi) ansi;
  decltype(&ansilove_error) error;
  decltype(&ansilove_clean) clean;
};

template <typename Function>
void findFunction(void* library, const char* symbol, Function& function) {
  function = reinterpret_cast<Function>(host::librarySymbol(library, symbol));
  if (function == nullptr) fail(kAnsiloveLibrary + ": " + symbol + " not found");
}

Ansilove loadAnsilove() {
  std::string error;
  void* library = host::loadLibrary(kAnsiloveLibrary, error);
  if (library == nullptr) {
    fail("cannot load " + kAnsiloveLibrary + " to draw the screens: " + error);
  }
  Ansilove functions{};
  findFunction(library, "ansilove_init", functions.init);
  findFunction(library, "ansilove_ansi", functions.ansi);
  findFunction(library, "ansilove_error", functions.error);
  findFunction(library, "ansilove_clean", functions.clean);
  return functions;
}

// Loaded once, whatever thread draws first; a failure is met again by the
// next picture.
const Ansilove& ansilove() {
  static const Ansilove functions = loadAnsilove();
  return functions;
}

}  // namespace

std::string screenPng(std::string_view ansi, const std::string& name) {
  const Ansilove& library = ansilove();
  ansilove_ctx context;
  ansilove_options options;
  if (library.init(&context, &options) != 0) fail(name + ": cannot start libansilove");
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
  if (library.ansi(&context, &options) == 0 && context.png.buffer != nullptr) {
    png.assign(reinterpret_cast<const char*>(context.png.buffer),
               static_cast<std::size_t>(context.png.length));
  } else {
    error = library.error(&context);
  }
  context.buffer = nullptr;
  library.clean(&context);
  if (png.empty()) fail(name + ": cannot draw the screen: " + error);
  return png;
}

}  // namespace quorvale
