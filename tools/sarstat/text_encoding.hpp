// The encodings a table file is read in, and the UTF-8 that every report and
// output file is written in.
//
// A table is read as UTF-8 when it is valid UTF-8 (a byte-order mark is
// accepted). A file that starts with a UTF-16 byte-order mark is decoded as
// UTF-16, little- or big-endian as the mark says. Any other file that is not
// valid UTF-8 is read as Windows-1252, what spreadsheets on Windows save as
// "CSV", and converted; the report says so. UTF-32 (recognised by its mark)
// is refused with a message naming it.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace sarstat_cli {

enum class TextEncoding { Utf8, Windows1252, Utf16LE, Utf16BE };

// "UTF-8", "Windows-1252", "UTF-16LE", "UTF-16BE".
const char* EncodingName(TextEncoding encoding);

// The line (1-based) on which text[pos] stands, counting line ends as the
// table reader does: LF, CRLF and a lone CR each end one line.
long LineAt(std::string_view text, std::size_t pos);

// The size in bytes of the code unit that the byte-order mark at the start of
// `text` announces: 2 for UTF-16, 4 for UTF-32, otherwise 1.
std::size_t CodeUnitSize(std::string_view text);

// The length of the longest prefix of `text` that is well-formed UTF-8: no
// overlong forms, no surrogates (U+D800 to U+DFFF), nothing above U+10FFFF
// and no sequence cut short.
std::size_t ValidUtf8Prefix(std::string_view text);

// Writes `text` with every byte that is not part of well-formed UTF-8
// replaced by U+FFFD. Writes through the stream only, allocating nothing.
void WriteValidUtf8(std::ostream& out, std::string_view text);

// Writes `text` as WriteValidUtf8 does, but on the current line: a line break
// in it (a quoted name or cell may hold one) is written as \n or \r. For the
// messages and warnings, which are one line each.
void WriteOnOneLine(std::ostream& out, std::string_view text);

struct DecodedText {
  std::string text;  // UTF-8, a UTF-8 byte-order mark kept where the file had one
  TextEncoding encoding = TextEncoding::Utf8;
};

// Turns the bytes of a table file into UTF-8 text as described above. Throws
// InputError (naming `file` and the line) for UTF-32, for a file marked as
// UTF-8 by its byte-order mark that is not valid UTF-8, and for UTF-16 text
// that ends in the middle of a character or holds an unpaired surrogate.
DecodedText DecodeTableText(std::string bytes, const std::string& file);

}  // namespace sarstat_cli
