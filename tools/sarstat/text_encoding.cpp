#include "text_encoding.hpp"

#include <cstdint>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "input_error.hpp"

namespace sarstat_cli {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";
constexpr std::string_view kUtf32LEMark{"\xFF\xFE\x00\x00", 4};
constexpr std::string_view kUtf32BEMark{"\x00\x00\xFE\xFF", 4};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Windows-1252 bytes 0x80 to 0x9F. The five that code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of the same value,
// as in the WHATWG Encoding Standard; 0xA0 to 0xFF are U+00A0 to U+00FF.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char b : bytes) {
    const auto u = static_cast<unsigned char>(b);
    if (u < 0x80) {
      out += b;
    } else if (u < 0xA0) {
      AppendUtf8(out, kWindows1252High[u - 0x80]);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

DecodedText DecodeUtf16(std::string_view bytes, bool littleEndian, const std::string& file) {
  const TextEncoding encoding = littleEndian ? TextEncoding::Utf16LE : TextEncoding::Utf16BE;
  DecodedText out{{}, encoding};
  out.text.reserve(bytes.size());
  auto unitAt = [&](std::size_t i) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char16_t>(littleEndian ? first | (second << 8) : (first << 8) | second);
  };
  auto fault = [&](const std::string& what) {
    return InputError(Located(file, LineAt(out.text, out.text.size()),
                              fmt::format("{} in {} text", what, EncodingName(encoding))));
  };
  std::size_t i = 2;  // after the byte-order mark
  for (; i + 1 < bytes.size(); i += 2) {
    const char16_t unit = unitAt(i);
    if (unit < 0xD800 || unit > 0xDFFF) {
      AppendUtf8(out.text, unit);
      continue;
    }
    const char16_t low = i + 3 < bytes.size() ? unitAt(i + 2) : 0;
    if (unit > 0xDBFF || low < 0xDC00 || low > 0xDFFF) {
      throw fault(fmt::format("an unpaired surrogate 0x{:04X}", static_cast<unsigned>(unit)));
    }
    AppendUtf8(out.text, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
    i += 2;
  }
  if (i < bytes.size()) throw fault("a character cut short at the end of the file");
  return out;
}

}  // namespace

const char* EncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8: return "UTF-8";
    case TextEncoding::Windows1252: return "Windows-1252";
    case TextEncoding::Utf16LE: return "UTF-16LE";
    case TextEncoding::Utf16BE: return "UTF-16BE";
  }
  return "UTF-8";
}

long LineAt(std::string_view text, std::size_t pos) {
  long line = 1;
  for (std::size_t i = 0; i < pos; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      ++line;
    }
  }
  return line;
}

std::size_t CodeUnitSize(std::string_view text) {
  if (StartsWith(text, kUtf32LEMark) || StartsWith(text, kUtf32BEMark)) return 4;
  if (StartsWith(text, kUtf16LEMark) || StartsWith(text, kUtf16BEMark)) return 2;
  return 1;
}

std::size_t ValidUtf8Prefix(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Runs of ASCII, the whole of most tables, are passed eight bytes at a
    // time: no byte of the word has its top bit set.
    while (i + 8 <= text.size()) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + i, sizeof word);
      if ((word & 0x8080808080808080u) != 0) break;
      i += 8;
    }
    if (i >= text.size()) break;
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    // The sequence length and the range of its second byte, which rules out
    // overlong forms, surrogates and code points above U+10FFFF (Unicode,
    // table 3-7 of chapter 3).
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      return i;
    }
    if (i + length > text.size()) return i;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high) return i;
    for (std::size_t k = 2; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return i;
    }
    i += length;
  }
  return i;
}

void WriteValidUtf8(std::ostream& out, std::string_view text) {
  while (!text.empty()) {
    const std::size_t valid = ValidUtf8Prefix(text);
    out.write(text.data(), static_cast<std::streamsize>(valid));
    if (valid == text.size()) return;
    out.write("\xEF\xBF\xBD", 3);  // U+FFFD for the byte that is not UTF-8
    text.remove_prefix(valid + 1);
  }
}

void WriteOnOneLine(std::ostream& out, std::string_view text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    WriteValidUtf8(out, text.substr(start, i - start));
    out << (text[i] == '\n' ? "\\n" : "\\r");
    start = i + 1;
  }
  WriteValidUtf8(out, text.substr(start));
}

DecodedText DecodeTableText(std::string bytes, const std::string& file) {
  const std::pair<std::string_view, const char*> wide[] = {{kUtf32LEMark, "UTF-32LE"},
                                                           {kUtf32BEMark, "UTF-32BE"}};
  for (const auto& [mark, name] : wide) {
    if (StartsWith(bytes, mark)) {
      throw InputError(Located(
          file, 0,
          fmt::format("the file is {} (its byte-order mark says so), which is not read; save the "
                      "table as UTF-8",
                      name)));
    }
  }
  if (StartsWith(bytes, kUtf16LEMark)) return DecodeUtf16(bytes, true, file);
  if (StartsWith(bytes, kUtf16BEMark)) return DecodeUtf16(bytes, false, file);

  const std::size_t valid = ValidUtf8Prefix(bytes);
  if (valid == bytes.size()) return {std::move(bytes), TextEncoding::Utf8};
  if (StartsWith(bytes, kUtf8Mark)) {
    throw InputError(Located(file, LineAt(bytes, valid),
                             "the file is marked as UTF-8 by its byte-order mark, but this line "
                             "holds bytes that are not UTF-8"));
  }
  return {Windows1252ToUtf8(bytes), TextEncoding::Windows1252};
}

}  // namespace sarstat_cli
