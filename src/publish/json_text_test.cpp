#include "publish/json_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "fs/files.h"
#include "program_fixture.h"

namespace quorvale {
namespace {

using Json = nlohmann::ordered_json;

// Strings are escaped byte for byte as the JSON library escapes them: every
// control character, the quotation mark and the backslash; DEL and UTF-8 as
// they stand.
TEST(JsonText, StringsAreEscapedAsTheLibraryEscapesThem) {
  std::vector<std::string> texts = {"", "plain", "a \"quoted\" \\ name", "J\xc3\xbcRGEN \x7f"};
  for (int byte = 0; byte < 0x20; ++byte) {
    texts.push_back(std::string("x") + static_cast<char>(byte) + "y");
  }
  for (const std::string& text : texts) {
    std::string out;
    appendJsonString(out, text);
    EXPECT_EQ(out, Json(text).dump()) << Json(text).dump();
  }
  // Code page 437 text: what the library writes of its UTF-8, every byte
  // value among plain letters.
  std::vector<std::string> cp437 = {"", "PLAIN NAME", "J\x9aRGEN \"q\" \\"};
  for (int byte = 0; byte < 256; ++byte) {
    cp437.push_back(std::string("x") + static_cast<char>(byte) + "y");
  }
  for (const std::string& text : cp437) {
    std::string out;
    appendCp437JsonString(out, text);
    EXPECT_EQ(out, Json(cp437ToUtf8(text)).dump()) << out;
  }
}

// A document written as a stream, an array of it made in pieces side by side
// and the text sent to a file whenever it grows past its bound: the bytes
// are the library's dump(2) of the same document, empty containers
// included.
TEST(JsonText, AStreamIsTheLibrarysLayout) {
  Json expected = {{"schema", 4},   {"empty_list", Json::array()}, {"empty_object", Json::object()},
                   {"flag", true},  {"nothing", nullptr},          {"numbers", Json::array()},
                   {"after", "end"}};
  // Enough elements for the text to pass the bound of what is held.
  const int kElements = 40000;
  // The odd ones by putNamedElement(), with two numbers and a name of code
  // page 437.
  for (int i = 0; i < kElements; ++i) {
    if (i % 2 == 0) {
      expected["numbers"].push_back({{"name", "entry " + std::to_string(i)}, {"value", -i}});
    } else {
      expected["numbers"].push_back(
          {{"name", "\xc3\xbc " + std::to_string(i)}, {"count", i}, {"minutes", -i}});
    }
  }
  auto write = [&](JsonText& json) {
    openObject(json);
    putMember(json, "schema", 4);
    putKey(json, "empty_list");
    openArray(json);
    close(json);
    putKey(json, "empty_object");
    openObject(json);
    close(json);
    putKey(json, "flag");
    putBool(json, true);
    putKey(json, "nothing");
    putNull(json);
    putKey(json, "numbers");
    openArray(json);
    // Pieces of 0, 7, 0 and the rest of the elements.
    const int bounds[] = {0, 0, 7, 7, kElements};
    for (int p = 0; p + 1 < static_cast<int>(std::size(bounds)); ++p) {
      JsonText piece = continuedIn(json, bounds[p] > 0);
      for (int i = bounds[p]; i < bounds[p + 1]; ++i) {
        if (i % 2 != 0) {
          putNamedElement(piece, "\x81 " + std::to_string(i), {{"count", i}, {"minutes", -i}});
          continue;
        }
        putElement(piece);
        openObject(piece);
        putMember(piece, "name", "entry " + std::to_string(i));
        putMember(piece, "value", -i);
        close(piece);
      }
      appendPiece(json, piece);
    }
    close(json);
    putMember(json, "after", "end");
    close(json);
  };
  JsonText inMemory;
  write(inMemory);
  EXPECT_EQ(inMemory.out, expected.dump(2));

  testing::TempDir dir;
  {
    Stage inPlace = Stage::inPlace();
    OutputFile file = OutputFile::replace(inPlace, dir.file("stream.json"));
    JsonText json;
    json.file = &file;
    write(json);
    EXPECT_LT(json.out.size(), inMemory.out.size()) << "nothing went to the file as it was made";
    flush(json);
    file.commit();
  }
  EXPECT_EQ(dir.read("stream.json"), expected.dump(2));
}

}  // namespace
}  // namespace quorvale
