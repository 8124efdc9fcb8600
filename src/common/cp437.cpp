/*
 * Converts code page 437 bytes to UTF-8 by looking up their code points in tables and encoding
 * those. The conversions differ only in bytes 0 to 31 and 127: the plain one passes them through,
 * the glyph one draws them as pictures, and the shown one replaces them with a question mark. All
 * of them send bytes from 128 up through the same table. The shown one also copies whole printable
 * runs at once instead of going byte by byte.
 */
#include "common/cp437.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvale {

namespace {

// Indexed by the byte minus 128: 0xDA is 218, so entry 90, which is 0x250c, the upper left box
// corner.
const std::uint16_t kHighGlyphs[128] = {
    0xc7,   0xfc,   0xe9,   0xe2,   0xe4,   0xe0,   0xe5,   0xe7,   0xea,   0xeb,   0xe8,   0xef,
    0xee,   0xec,   0xc4,   0xc5,   0xc9,   0xe6,   0xc6,   0xf4,   0xf6,   0xf2,   0xfb,   0xf9,
    0xff,   0xd6,   0xdc,   0xa2,   0xa3,   0xa5,   0x20a7, 0x192,  0xe1,   0xed,   0xf3,   0xfa,
    0xf1,   0xd1,   0xaa,   0xba,   0xbf,   0x2310, 0xac,   0xbd,   0xbc,   0xa1,   0xab,   0xbb,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255d, 0x255c, 0x255b, 0x2510, 0x2514, 0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x255e, 0x255f,
    0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256c, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256b, 0x256a, 0x2518, 0x250c, 0x2588, 0x2584, 0x258c, 0x2590, 0x2580,
    0x3b1,  0xdf,   0x393,  0x3c0,  0x3a3,  0x3c3,  0xb5,   0x3c4,  0x3a6,  0x398,  0x3a9,  0x3b4,
    0x221e, 0x3c6,  0x3b5,  0x2229, 0x2261, 0xb1,   0x2265, 0x2264, 0x2320, 0x2321, 0xf7,   0x2248,
    0xb0,   0x2219, 0xb7,   0x221a, 0x207f, 0xb2,   0x25a0, 0xa0,
};

// Where char is signed, bytes above 127 are negative and fail the first test; where it is
// unsigned, they fail the second.
bool isPrintableAscii(char c) {
  return c >= 32 && c < 127;
}

// The end of the run of printable ASCII that starts at i.
std::size_t printableRunEnd(std::string_view text, std::size_t i) {
#if defined(__SSE2__)
  // Both comparisons are strict, so 31 and 127 as limits accept exactly 32 to 126, as
  // isPrintableAscii() does.
  const __m128i belowSpace = _mm_set1_epi8(31);
  const __m128i del = _mm_set1_epi8(127);
  // Loads a block only while 16 whole bytes remain, so nothing is read past the text. The shorter
  // tail is left to the loop below.
  for (; i + 16 <= text.size(); i += 16) {
    // Bytes above 127 are negative as signed chars, so "above 31" fails them too.
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    __m128i printable =
        _mm_and_si128(_mm_cmpgt_epi8(chunk, belowSpace), _mm_cmplt_epi8(chunk, del));
    // One bit per byte, inverted so that a set bit marks a byte that is not printable. Without the
    // 16-bit mask, the inverted upper bits would make every block look like a hit.
    auto other = static_cast<unsigned>(~_mm_movemask_epi8(printable)) & 0xffffu;
    // The lowest set bit is the first such byte. The zero test must come first, since
    // __builtin_ctz(0) is undefined.
    if (other != 0) return i + static_cast<std::size_t>(__builtin_ctz(other));
  }
#endif
  while (i < text.size() && isPrintableAscii(text[i])) ++i;
  return i;
}

// The pictures of the control bytes 0 to 31 on the PC's text screen (0 is
// shown as a blank).
const std::uint16_t kLowGlyphs[32] = {
    0x20,   0x263a, 0x263b, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25d8, 0x25cb, 0x25d9,
    0x2642, 0x2640, 0x266a, 0x266b, 0x263c, 0x25ba, 0x25c4, 0x2195, 0x203c, 0xb6,   0xa7,
    0x25ac, 0x21a8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221f, 0x2194, 0x25b2, 0x25bc,
};

constexpr std::uint16_t kHouseGlyph = 0x2302;  // byte 127

// Three bytes are enough for any 16-bit value. For example, 0x250c splits into 2, 0x14 and 0x0c
// and goes out as E2 94 8C.
void appendCodePoint(std::string& out, std::uint16_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

void appendCp437AsUtf8(std::string& out, unsigned char b) {
  if (b < 128) {
    out.push_back(static_cast<char>(b));
    return;
  }
  appendCodePoint(out, kHighGlyphs[b - 128]);
}

void appendCp437GlyphAsUtf8(std::string& out, unsigned char b) {
  if (b < 32) {
    appendCodePoint(out, kLowGlyphs[b]);
  } else if (b == 127) {
    appendCodePoint(out, kHouseGlyph);
  } else {
    appendCp437AsUtf8(out, b);
  }
}

std::string cp437ToUtf8(std::string_view text) {
  std::string out;
  // Only a lower bound: a byte from 128 up takes two or three bytes in UTF-8, and the string grows
  // for those.
  out.reserve(text.size());
  for (char c : text) appendCp437AsUtf8(out, static_cast<unsigned char>(c));
  return out;
}

void appendCp437Shown(std::string& out, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // A run of printable ASCII goes out as it is.
    std::size_t run = printableRunEnd(text, i);
    out.append(text.data() + i, run - i);
    // Must come before text[run] is read, because a run that reaches the end leaves no byte there.
    if (run == text.size()) break;
    // Held unsigned so that bytes above 127 do not compare as negative and become "?".
    unsigned char b = static_cast<unsigned char>(text[run]);
    if (b < 32 || b == 127) {
      out.push_back('?');
    } else {
      appendCp437AsUtf8(out, b);
    }
    i = run + 1;
  }
}

std::string cp437GlyphsToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) appendCp437GlyphAsUtf8(out, static_cast<unsigned char>(c));
  return out;
}

}  // namespace quorvale
