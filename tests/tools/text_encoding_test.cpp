#include "text_encoding.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "input_error_text.hpp"

namespace sarstat_cli {
namespace {

struct PrefixCase {
  const char* what;
  std::string text;
  std::size_t valid;
};

TEST(ValidUtf8Prefix, StopsAtTheFirstIllFormedSequence) {
  const PrefixCase cases[] = {
      {"ASCII", "logP,TPSA", 9},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x9C\x8B", 9},
      {"the last code point U+10FFFF", "a\xF4\x8F\xBF\xBF", 5},
      {"a continuation byte alone", "ab\x80", 2},
      {"Latin-1 e acute", "pK\xE9", 2},
      {"overlong two bytes", "x\xC0\x80", 1},
      {"overlong two bytes from C1", "x\xC1\xBF", 1},
      {"overlong three bytes", "x\xE0\x80\xAF", 1},
      {"overlong four bytes", "x\xF0\x8F\xBF\xBF", 1},
      {"a surrogate", "x\xED\xA0\x80", 1},
      {"above U+10FFFF", "x\xF4\x90\x80\x80", 1},
      {"a lead byte F5", "x\xF5\x80\x80\x80", 1},
      {"a sequence cut short by the end", "x\xE2\x82", 1},
      {"a sequence cut short by ASCII", "x\xE2\x82y", 1},
      {"FF", "\xFF", 0},
  };
  for (const PrefixCase& c : cases) EXPECT_EQ(ValidUtf8Prefix(c.text), c.valid) << c.what;
}

TEST(ValidUtf8Prefix, FindsTheFaultAtEveryPlaceInLongAsciiRuns) {
  // Long ASCII runs are checked several bytes at a time: a sequence or a
  // fault at any offset, at either end of such a run, is still seen.
  const std::string ascii = "logP,TPSA,MW,HBD,HBA,nRot,";  // 26 bytes
  for (std::size_t at = 0; at <= ascii.size(); ++at) {
    std::string text = ascii;
    EXPECT_EQ(ValidUtf8Prefix(text.insert(at, "\x80")), at) << "continuation byte at " << at;
    text = ascii;
    text.insert(at, "\xE2\x82\xAC");  // the euro sign, then ASCII to the end
    EXPECT_EQ(ValidUtf8Prefix(text), text.size()) << "euro sign at " << at;
    EXPECT_EQ(ValidUtf8Prefix(text + "\xE9" + ascii), text.size()) << "Latin-1 after " << at;
    EXPECT_EQ(ValidUtf8Prefix(ascii.substr(0, at)), at) << "ASCII of length " << at;
  }
}

TEST(WriteValidUtf8, ReplacesEachByteThatIsNotUtf8) {
  std::ostringstream out;
  WriteValidUtf8(out, "caf\xE9 \xC3\xA9t\xC3\xA9 \xE2\x82");
  EXPECT_EQ(out.str(), "caf\xEF\xBF\xBD \xC3\xA9t\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(WriteOnOneLine, WritesLineBreaksAsEscapesAndReplacesWhatIsNotUtf8) {
  std::ostringstream out;
  WriteOnOneLine(out, "\"x\ny\r\nz\" caf\xE9\n");
  EXPECT_EQ(out.str(), "\"x\\ny\\r\\nz\" caf\xEF\xBF\xBD\\n");
}

TEST(DecodeTableText, Utf8IsKeptAsItIs) {
  for (const std::string text : {"id,\xC3\xA9\n", "\xEF\xBB\xBFid,x\n", "", "\xEF\xBB\xBF"}) {
    DecodedText d = DecodeTableText(text, "t.csv");
    EXPECT_EQ(d.text, text);
    EXPECT_EQ(d.encoding, TextEncoding::Utf8);
  }
}

TEST(DecodeTableText, AnythingElseIsReadAsWindows1252) {
  std::string high;
  for (int b = 0x80; b <= 0xFF; ++b) high += static_cast<char>(b);
  // Python: bytes 0x80..0xFF decoded as cp1252 (tests/tools/reference/windows1252.py).
  const std::string expected =
      "\xE2\x82\xAC\xC2\x81\xE2\x80\x9A\xC6\x92\xE2\x80\x9E\xE2\x80\xA6\xE2\x80\xA0\xE2\x80\xA1\xCB"
      "\x86"
      "\xE2\x80\xB0\xC5\xA0\xE2\x80\xB9\xC5\x92\xC2\x8D\xC5\xBD\xC2\x8F\xC2\x90\xE2\x80\x98\xE2\x80"
      "\x99"
      "\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\xA2\xE2\x80\x93\xE2\x80\x94\xCB\x9C\xE2\x84\xA2\xC5\xA1\xE2"
      "\x80"
      "\xBA\xC5\x93\xC2\x9D\xC5\xBE\xC5\xB8\xC2\xA0\xC2\xA1\xC2\xA2\xC2\xA3\xC2\xA4\xC2\xA5\xC2\xA6"
      "\xC2"
      "\xA7\xC2\xA8\xC2\xA9\xC2\xAA\xC2\xAB\xC2\xAC\xC2\xAD\xC2\xAE\xC2\xAF\xC2\xB0\xC2\xB1\xC2\xB2"
      "\xC2"
      "\xB3\xC2\xB4\xC2\xB5\xC2\xB6\xC2\xB7\xC2\xB8\xC2\xB9\xC2\xBA\xC2\xBB\xC2\xBC\xC2\xBD\xC2\xBE"
      "\xC2"
      "\xBF\xC3\x80\xC3\x81\xC3\x82\xC3\x83\xC3\x84\xC3\x85\xC3\x86\xC3\x87\xC3\x88\xC3\x89\xC3\x8A"
      "\xC3"
      "\x8B\xC3\x8C\xC3\x8D\xC3\x8E\xC3\x8F\xC3\x90\xC3\x91\xC3\x92\xC3\x93\xC3\x94\xC3\x95\xC3\x96"
      "\xC3"
      "\x97\xC3\x98\xC3\x99\xC3\x9A\xC3\x9B\xC3\x9C\xC3\x9D\xC3\x9E\xC3\x9F\xC3\xA0\xC3\xA1\xC3\xA2"
      "\xC3"
      "\xA3\xC3\xA4\xC3\xA5\xC3\xA6\xC3\xA7\xC3\xA8\xC3\xA9\xC3\xAA\xC3\xAB\xC3\xAC\xC3\xAD\xC3\xAE"
      "\xC3"
      "\xAF\xC3\xB0\xC3\xB1\xC3\xB2\xC3\xB3\xC3\xB4\xC3\xB5\xC3\xB6\xC3\xB7\xC3\xB8\xC3\xB9\xC3\xBA"
      "\xC3"
      "\xBB\xC3\xBC\xC3\xBD\xC3\xBE\xC3\xBF";
  DecodedText d = DecodeTableText("id,x\r\n" + high + ",1\n", "t.csv");
  EXPECT_EQ(d.encoding, TextEncoding::Windows1252);
  EXPECT_EQ(d.text, "id,x\r\n" + expected + ",1\n");
}

}  // namespace
}  // namespace sarstat_cli
