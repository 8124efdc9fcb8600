/*
 * Makes palette PNGs of text grids while having libansilove draw just one sample picture.
 * drawScreenFont() sends a sample grid through ansiloveScreenPng() and decodePng() and reads glyph
 * bits, palette indexes and header chunks back from the result. screenPng() then paints a grid
 * from that ScreenFont in bands of text rows: pool tasks fill and deflate the bands, and an
 * in-order step joins them into one zlib stream with one IDAT chunk a band. The font must
 * therefore exist before the first screenPng() call, which only reads it. The table of
 * libansilove's functions is loaded on first use and shared by later calls.
 */
#include "publish/screen_png.h"

#include <ansilove.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "common/failure.h"
#include "fs/host_library.h"

namespace quorvale {

namespace {

// libansilove is loaded when the first picture is drawn, not with the
// program: it brings some fifty libraries of picture formats with it, whose
// loading would add several milliseconds to every run.
const std::string kAnsiloveLibrary = host::libraryFileName("ansilove", 1);

// The pointer types come from libansilove's header through decltype, which does not evaluate its
// operand, so naming the functions here gives the linker nothing to resolve.
struct Ansilove {
  decltype(&ansilove_init) init;
  decltype(&ansilove_ansi) ansi;
  decltype(&ansilove_error) error;
  decltype(&ansilove_clean) clean;
};

// Function is deduced from the table's field, so the symbol is cast to the signature the header
// declares. A missing symbol stops the run here instead of leaving a null pointer to be called
// later.
template <typename Function>
void findFunction(void* library, const char* symbol, Function& function) {
  function = reinterpret_cast<Function>(host::librarySymbol(library, symbol));
  if (function == nullptr) fail(kAnsiloveLibrary + ": " + symbol + " not found");
}

// The library handle is not closed, because the returned pointers are valid only while the library
// stays loaded.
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
  // C++ lets one thread run a local static's initialiser while others wait, and leaves it undone
  // when it throws, which gives both the single load and the new attempt after a failure.
  static const Ansilove functions = loadAnsilove();
  return functions;
}

}  // namespace

std::string ansiloveScreenPng(std::string_view ansi, const std::string& name) {
  const Ansilove& library = ansilove();
  ansilove_ctx context;
  ansilove_options options;
  if (library.init(&context, &options) != 0) fail(name + ": cannot start libansilove");
  options.font = ANSILOVE_FONT_CP437;
  // With 80 columns this gives the 720 pixels of kScreenPngWidth, which drawScreenFont() checks.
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
    // Taken before clean(), while the context still holds the error.
    error = library.error(&context);
  }
  // The memory belongs to the vector, so it is taken out of the context before clean() releases
  // what the context owns.
  context.buffer = nullptr;
  library.clean(&context);
  // Failing waits until after clean(), so the context is released on this path too. An empty
  // string stands for both a failed call and a missing picture buffer.
  if (png.empty()) fail(name + ": cannot draw the screen: " + error);
  return png;
}

namespace {

// The five control bytes here are the ones ANSI text acts on; drawScreenFont() leaves them out of
// its sample, so their glyphs stay all background.
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kTab = 0x09;
constexpr unsigned char kSubstitute = 0x1A;
constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kFullBlock = 0xDB;
constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
// Text rows of a band: 32 rows make 512 lines of pixels, some 180 kB.
constexpr std::size_t kBandRows = 32;

// The caller must have checked that four bytes exist at `at`. The cast keeps bytes above 0x7F from
// being sign-extended: 00 00 02 D0 gives 720.
std::uint32_t bigEndianAt(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void appendBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// The length field counts the data alone, while the CRC covers type and data, hence `start` is
// taken after the length is written.
void appendChunk(std::string& out, std::string_view type, std::string_view data) {
  appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::size_t start = out.size();
  out.append(type);
  out.append(data);
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + start),
                    static_cast<uInt>(out.size() - start));
  appendBigEndian(out, static_cast<std::uint32_t>(crc));
}

// Bytes of one line of pixels (without its filter byte).
std::size_t lineBytes(std::uint32_t width, int bitDepth) {
  // Adding 7 rounds up to whole bytes: 720 pixels of 4 bits take 360 bytes, 9 pixels of 1 bit take
  // 2.
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitDepth) + 7) / 8;
}

// Undoes the PNG filters of `lines` lines of `stride` bytes, each after its
// filter byte (one byte a pixel or less: the byte to the left is the
// pixel's left neighbour). Returns false for an unknown filter.
bool unfilter(std::vector<unsigned char>& data, std::size_t lines, std::size_t stride) {
  for (std::size_t y = 0; y < lines; ++y) {
    unsigned char* line = data.data() + y * (stride + 1);
    unsigned char filter = line[0];
    ++line;
    // Lines are restored in place from the top, so the line above already holds its final bytes
    // when this one needs them.
    const unsigned char* above = y > 0 ? line - (stride + 1) : nullptr;
    for (std::size_t x = 0; x < stride; ++x) {
      // Neighbours outside the picture count as 0: left, above, and above left.
      int a = x > 0 ? line[x - 1] : 0;
      int b = above != nullptr ? above[x] : 0;
      int c = above != nullptr && x > 0 ? above[x - 1] : 0;
      int add = 0;
      switch (filter) {
        case 0:
          break;
        case 1:
          add = a;
          break;
        case 2:
          add = b;
          break;
        case 3:
          add = (a + b) / 2;
          break;
        case 4: {
          // The Paeth filter takes the neighbour nearest to a + b - c, ties going to a, then b.
          // With a = 10, b = 20, c = 12, p is 18 and the distances are 8, 2 and 6, so b is added.
          int p = a + b - c;
          int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          add = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
          break;
        }
        default:
          return false;
      }
      // The sum wraps modulo 256, as the filters are defined: 250 + 10 is stored as 4.
      line[x] = static_cast<unsigned char>(line[x] + add);
    }
  }
  return true;
}

[[noreturn]] void notAPicture(const std::string& name, const std::string& why) {
  fail(name + ": not a PNG picture of palette colours: " + why);
}

[[noreturn]] void unexpectedDrawing(const std::string& what) {
  fail("libansilove: " + what + ": its pictures cannot be drawn cell by cell");
}

}  // namespace

// Walks the chunks, gathering the image data of all IDAT chunks, then inflates, unfilters and
// unpacks it to one byte a pixel.
DecodedPng decodePng(std::string_view png, const std::string& name) {
  if (!png.starts_with(kPngSignature)) notAPicture(name, "no PNG signature");
  DecodedPng decoded;
  int bitDepth = 0;
  std::string compressed;
  bool ended = false;
  std::size_t at = kPngSignature.size();
  while (!ended) {
    // 12 bytes are a chunk's length, type and CRC. `at` never passes the end, so the subtraction
    // cannot wrap; the next check compares the length with what remains instead of adding to it,
    // so a huge length cannot overflow.
    if (png.size() - at < 12) notAPicture(name, "cut short");
    std::uint32_t length = bigEndianAt(png, at);
    if (png.size() - at - 12 < length) notAPicture(name, "cut short");
    std::string_view type = png.substr(at + 4, 4);
    std::string_view data = png.substr(at + 8, length);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
    if (crc != bigEndianAt(png, at + 8 + length)) notAPicture(name, "a chunk's CRC is wrong");
    if (type == "IHDR") {
      if (length != 13) notAPicture(name, "IHDR is not 13 bytes");
      decoded.width = bigEndianAt(data, 0);
      decoded.height = bigEndianAt(data, 4);
      decoded.headerTail = std::string(data.substr(8));
      bitDepth = static_cast<unsigned char>(data[8]);
      // Colour type 3 means palette indexes. Without interlacing the lines follow one another, as
      // the unpacking below expects, and at these depths a pixel takes at most one byte, as
      // unfilter() expects.
      if (data[9] != 3 || data[10] != 0 || data[11] != 0 || data[12] != 0 ||
          (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8)) {
        notAPicture(name, "not of palette colours, or interlaced");
      }
    } else if (type == "IDAT") {
      compressed.append(data);
    } else if (type == "IEND") {
      ended = true;
    } else if (compressed.empty()) {
      // Kept whole with length and CRC, so that screenPng() can write them unchanged; such chunks
      // are dropped once image data has been gathered.
      decoded.chunks.append(png.substr(at, length + 12));
    }
    at += 12 + length;
  }
  // The depth is still 0 when no IHDR was met.
  if (bitDepth == 0 || decoded.width == 0 || decoded.height == 0) notAPicture(name, "no IHDR");
  std::size_t stride = lineBytes(decoded.width, bitDepth);
  std::vector<unsigned char> data((stride + 1) * decoded.height);
  uLongf size = static_cast<uLongf>(data.size());
  // The inflated size is known beforehand: a longer stream does not fit the buffer and a shorter
  // one leaves `size` smaller, so both are refused.
  if (uncompress(data.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()),
                 static_cast<uLong>(compressed.size())) != Z_OK ||
      size != data.size() || !unfilter(data, decoded.height, stride)) {
    notAPicture(name, "its image data does not decode");
  }
  decoded.pixels.resize(static_cast<std::size_t>(decoded.width) * decoded.height);
  int perByte = 8 / bitDepth;
  unsigned mask = (1u << bitDepth) - 1;
  for (std::size_t y = 0; y < decoded.height; ++y) {
    const unsigned char* line = data.data() + y * (stride + 1) + 1;
    for (std::size_t x = 0; x < decoded.width; ++x) {
      // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1 by 0;
      // at 1 bit, x = 10 is in byte 1 and shifts by 5.
      int shift = 8 - bitDepth * (1 + static_cast<int>(x % perByte));
      decoded.pixels[y * decoded.width + x] =
          static_cast<unsigned char>(line[x / perByte] >> shift & mask);
    }
  }
  return decoded;
}

// The 251 glyphs fill rows 0 to 3 and the colours go to row 4, so the sample is 5 rows, or 80
// lines of pixels, high.
ScreenFont drawScreenFont() {
  // The glyphs in order, 80 to a row (all but the bytes ANSI text acts on,
  // which a cell never holds), then a row of a full block in each
  // foreground colour on black and a space on each background colour.
  AnsiGrid grid;
  std::vector<unsigned char> glyphs;
  for (int g = 0; g < 256; ++g) {
    if (g != kLineFeed && g != kCarriageReturn && g != kTab && g != kSubstitute && g != kEscape)
      glyphs.push_back(static_cast<unsigned char>(g));
  }
  // Adds rows until the cell exists: position 83 is row 1, column 3.
  auto put = [&grid](std::size_t at, unsigned char glyph, int foreground, int background) {
    while (grid.rows.size() <= at / kAnsiColumns) grid.rows.emplace_back();
    AnsiCell& cell = grid.rows[at / kAnsiColumns][at % kAnsiColumns];
    cell = AnsiCell{glyph, static_cast<unsigned char>(foreground),
                    static_cast<unsigned char>(background), true};
  };
  for (std::size_t k = 0; k < glyphs.size(); ++k) put(k, glyphs[k], 15, 0);
  // Taken once the glyphs are placed and before the colours add a row, so it names the first
  // unused row.
  std::size_t colourRow = grid.rows.size();
  for (int f = 0; f < 16; ++f) put(colourRow * kAnsiColumns + f, kFullBlock, f, 0);
  for (int b = 0; b < 8; ++b) put(colourRow * kAnsiColumns + 16 + b, ' ', 7, b);

  DecodedPng drawn =
      decodePng(ansiloveScreenPng(ansiText(grid), "libansilove's font"), "libansilove's font");
  // Must come before the pixel reads below, which check no bounds.
  if (drawn.width != kScreenPngWidth || drawn.height != grid.rows.size() * kScreenPngRowHeight)
    unexpectedDrawing("a picture of an unexpected size");
  auto pixel = [&drawn](std::size_t at, int x, int y) {
    std::size_t row = at / kAnsiColumns * kScreenPngRowHeight + static_cast<std::size_t>(y);
    std::size_t column = at % kAnsiColumns * kScreenCellWidth + static_cast<std::size_t>(x);
    return drawn.pixels[row * drawn.width + column];
  };
  ScreenFont font;
  for (int f = 0; f < 16; ++f) font.foreground[f] = pixel(colourRow * kAnsiColumns + f, 0, 8);
  for (int b = 0; b < 8; ++b) font.background[b] = pixel(colourRow * kAnsiColumns + 16 + b, 0, 8);
  // The colours take 24 cells of their row, so its last cell was never put and shows what
  // libansilove leaves where nothing is drawn.
  font.blank = pixel(colourRow * kAnsiColumns + kAnsiColumns - 1, kScreenCellWidth - 1, 0);
  // With equal indexes the loop below could not tell a glyph's set pixels from its background.
  if (font.foreground[15] == font.background[0])
    unexpectedDrawing("white on black drawn in one colour");
  for (std::size_t k = 0; k < glyphs.size(); ++k) {
    for (int y = 0; y < kScreenPngRowHeight; ++y) {
      std::uint16_t bits = 0;
      for (int x = 0; x < kScreenCellWidth; ++x) {
        unsigned char colour = pixel(k, x, y);
        if (colour != font.foreground[15] && colour != font.background[0])
          unexpectedDrawing("a glyph in a third colour");
        // x = 0 sets bit 8 and x = 8 sets bit 0, the order bandPixels() reads them in.
        if (colour == font.foreground[15]) bits |= static_cast<std::uint16_t>(1u << (8 - x));
      }
      font.glyphs[glyphs[k]][static_cast<std::size_t>(y)] = bits;
    }
  }
  font.bitDepth = static_cast<unsigned char>(drawn.headerTail[0]);
  font.headerTail = drawn.headerTail;
  font.chunks = drawn.chunks;
  return font;
}

namespace {

// One band of a picture, compressed: raw deflate ending on a byte
// boundary (the last band's ending the stream), and the Adler-32 and the
// length of its bytes before compression.
struct Band {
  std::string deflated;
  // 1 is the Adler-32 of no bytes.
  uLong adler = 1;
  std::size_t length = 0;
  // Set by the pool's task and turned into a failure by screenPng()'s in-order step, which knows
  // the picture's name.
  bool failed = false;
};

// The lines of pixels of text rows [first, end), each after its filter
// byte 0.
std::vector<unsigned char> bandPixels(const AnsiGrid& grid, const ScreenFont& font,
                                      std::size_t first, std::size_t end) {
  std::size_t stride = lineBytes(kScreenPngWidth, font.bitDepth);
  // The zeros matter: they are the filter bytes, and pixels packed with |= below need clear bytes
  // to start from.
  std::vector<unsigned char> out((end - first) * kScreenPngRowHeight * (stride + 1), 0);
  std::array<unsigned char, kScreenPngWidth> indexes;
  int perByte = 8 / font.bitDepth;
  std::size_t at = 0;
  for (std::size_t r = first; r < end; ++r) {
    const AnsiRow& row = grid.rows[r];
    // Cells after the last drawn one keep the blank index, while undrawn cells before it are
    // painted in their own colours. A row drawn up to column 3 has length 4 and is blank from
    // pixel 36 on.
    int length = kAnsiColumns;
    while (length > 0 && !row[static_cast<std::size_t>(length - 1)].drawn) --length;
    for (std::size_t y = 0; y < kScreenPngRowHeight; ++y) {
      indexes.fill(font.blank);
      for (int c = 0; c < length; ++c) {
        const AnsiCell& cell = row[static_cast<std::size_t>(c)];
        unsigned bits = font.glyphs[cell.glyph][y];
        // The masks keep the indexes inside the font's 16 foreground and 8 background entries.
        unsigned char foreground = font.foreground[cell.foreground & 15];
        unsigned char background = font.background[cell.background & 7];
        unsigned char* pixels = indexes.data() + c * kScreenCellWidth;
        for (int x = 0; x < kScreenCellWidth; ++x)
          pixels[x] = bits >> (8 - x) & 1 ? foreground : background;
      }
      ++at;  // the filter byte: none
      // At 4 bits two pixels make a byte; the width is even, so x + 1 stays inside the line.
      if (perByte == 2) {
        for (std::size_t x = 0; x < kScreenPngWidth; x += 2)
          out[at++] = static_cast<unsigned char>(indexes[x] << 4 | indexes[x + 1]);
      } else {
        for (std::size_t x = 0; x < kScreenPngWidth; ++x) {
          // The reverse of decodePng()'s unpacking: at 2 bits, x = 5 goes to byte 1, shifted by 4.
          int shift = 8 - font.bitDepth * (1 + static_cast<int>(x % perByte));
          out[at + x / perByte] |= static_cast<unsigned char>(indexes[x] << shift);
        }
        at += stride;
      }
    }
  }
  return out;
}

// Each band has its own stream and refers to no bytes of another, so bands can be compressed in
// any order and on different threads.
Band compressBand(const std::vector<unsigned char>& pixels, bool last) {
  Band band;
  band.length = pixels.size();
  band.adler = adler32(1L, pixels.data(), static_cast<uInt>(pixels.size()));
  z_stream stream{};
  // Negative window bits ask for raw deflate without zlib's header and checksum, which screenPng()
  // writes once for the whole picture.
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) {
    band.failed = true;
    return band;
  }
  // The bound is for a stream ended in one call; the extra bytes leave room for the empty block a
  // sync flush adds.
  band.deflated.resize(deflateBound(&stream, static_cast<uLong>(pixels.size())) + 16);
  stream.next_in = const_cast<Bytef*>(pixels.data());
  stream.avail_in = static_cast<uInt>(pixels.size());
  stream.next_out = reinterpret_cast<Bytef*>(band.deflated.data());
  stream.avail_out = static_cast<uInt>(band.deflated.size());
  // A sync flush ends on a byte boundary without a final block, so the next band's bytes can
  // follow directly; Z_FINISH marks the final block and belongs to the last band alone.
  int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
  band.failed = last ? result != Z_STREAM_END : (result != Z_OK || stream.avail_in != 0);
  band.deflated.resize(band.deflated.size() - stream.avail_out);
  band.deflated.shrink_to_fit();  // what waits to be taken is the compressed band alone
  deflateEnd(&stream);
  return band;
}

}  // namespace

std::string screenPng(const AnsiGrid& grid, const ScreenFont& font, WorkPool& pool,
                      const std::string& name) {
  if (grid.rows.empty()) fail(name + ": cannot draw an empty screen");
  // Rounds up, so a short last band counts: 76 rows give 3 bands, of 32, 32 and 12 rows.
  std::size_t count = (grid.rows.size() + kBandRows - 1) / kBandRows;
  // Sized before the tasks start, so that each writes its own element and the vector never moves
  // under them.
  std::vector<Band> bands(count);
  std::string png(kPngSignature);
  std::string header;
  appendBigEndian(header, kScreenPngWidth);
  appendBigEndian(header, static_cast<std::uint32_t>(grid.rows.size() * kScreenPngRowHeight));
  // Width, height and these five bytes make up IHDR's 13.
  header += font.headerTail;
  appendChunk(png, "IHDR", header);
  png += font.chunks;
  uLong adler = 1;
  runInOrder(
      pool, count, pool.jobs, static_cast<std::size_t>(pool.jobs) + 2,
      [&](std::size_t i) {
        std::size_t first = i * kBandRows;
        std::size_t end = std::min(grid.rows.size(), first + kBandRows);
        bands[i] = compressBand(bandPixels(grid, font, first, end), i + 1 == count);
      },
      [&](std::size_t i) {
        // Moved out so that the compressed bytes are freed at the end of this step and not held
        // until the picture is complete.
        Band band = std::move(bands[i]);
        if (band.failed) fail(name + ": cannot compress the picture");
        // Combining depends on order: the checksum so far comes first, and the length is that of
        // the band's bytes before compression.
        adler = i == 0 ? band.adler : adler32_combine(adler, band.adler, band.length);
        // A decoder joins the IDAT chunks into one zlib stream, so the two-byte header stands only
        // before the first band and the Adler-32 only after the last. A picture of one band gets
        // both in the same chunk.
        std::string data = i == 0 ? std::string("\x78\x01", 2) : std::string();
        data += band.deflated;
        if (i + 1 == count) appendBigEndian(data, static_cast<std::uint32_t>(adler));
        appendChunk(png, "IDAT", data);
      });
  appendChunk(png, "IEND", "");
  return png;
}

}  // namespace quorvale
