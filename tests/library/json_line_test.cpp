// The JSON line writer: the same bytes as a JSON document writer would lay
// out, and names that are not UTF-8 kept byte for byte.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "library/json_line.h"

namespace audioinfo::cli {
namespace {

// AppendJsonString adds to what the string holds, so it starts from an empty one here and the
// result is the quoted text alone.
std::string Written(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

// nlohmann's dump() is the reference. It throws on text that is not UTF-8, so such names have a
// test of their own. The text with a nul is given its length, because a plain literal would end at
// the nul.
TEST(JsonLine, EscapesTextAsAJsonDocumentWriterDoes) {
  for (std::string text : {std::string("plain"), std::string("quote \" and backslash \\"),
                           std::string("\b\f\n\r\t and \x01\x1f\x7f"), std::string("Beyonc\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5"),
                           std::string("nul \0 inside", 13), std::string()}) {
    EXPECT_EQ(Written(text), nlohmann::json(text).dump()) << text;
  }
}

TEST(JsonLine, BytesThatAreNotUtf8BecomeEscapedLoneSurrogates) {
  EXPECT_EQ(Written("caf\xe9.wav"), "\"caf\\udce9.wav\"");
  EXPECT_EQ(Written("\xc3"), "\"\\udcc3\"");                   // cut sequence
  EXPECT_EQ(Written("\xed\xa0\x80"), "\"\\udced\\udca0\\udc80\"");  // an encoded surrogate
  EXPECT_EQ(Written("\xc0\xaf"), "\"\\udcc0\\udcaf\"");        // overlong
}

// The calls name no separators: the writer has to know when a comma is due, also after a nested
// list has closed.
TEST(JsonLine, LaysOutObjectsAndListsWithABlankAfterColonsAndCommas) {
  std::string out;
  JsonLineWriter json(out);
  json.BeginObject();
  json.Key("a");
  json.Number(-5);
  json.Key("list");
  json.BeginArray();
  json.BeginObject();
  json.Key("x");
  json.Null();
  json.EndObject();
  json.BeginObject();
  json.EndObject();
  json.EndArray();
  json.Key("empty");
  json.BeginArray();
  json.EndArray();
  json.Key("t");
  json.Bool(true);
  json.EndObject();
  EXPECT_EQ(out, R"({"a": -5, "list": [{"x": null}, {}], "empty": [], "t": true})");
}

}  // namespace
}  // namespace audioinfo::cli

namespace audioinfo::cli {
namespace {

// 2.0 written as "2" would parse as an integer, so the text needs a point or an exponent. The
// values are compared exactly: the digits must be enough to give the same double back.
TEST(JsonLine, RealsReadBackAndAlwaysLookReal) {
  for (double value : {0.0, 2.0, 6.034286, 52.244898, 1e-7}) {
    std::string out;
    JsonLineWriter json(out);
    json.Real(value);
    const nlohmann::json parsed = nlohmann::json::parse(out);
    EXPECT_TRUE(parsed.is_number_float()) << out;
    EXPECT_EQ(parsed.get<double>(), value) << out;
  }
}

}  // namespace
}  // namespace audioinfo::cli
