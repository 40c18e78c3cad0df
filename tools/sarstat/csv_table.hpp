// Reading a comma-separated table: a header row of column names, then one
// record per row. Fields may be quoted ("a, b", "say ""hi"""), quoted fields
// may span lines, lines may end in LF or CRLF and the file may start with a
// UTF-8 byte-order mark. Unquoted fields are trimmed of spaces and tabs; blank
// lines are skipped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text_encoding.hpp"

namespace sarstat_cli {

struct CsvRecord {
  std::vector<std::string> fields;
  long line = 0;  // line of the file (1-based) on which the record starts
};

struct CsvTable {
  std::string file;                 // the name used in messages
  std::vector<std::string> header;  // column names
  long headerLine = 0;
  std::vector<CsvRecord> rows;                 // every row has header.size() fields
  TextEncoding encoding = TextEncoding::Utf8;  // what the file's bytes were read as
};

// Splits text into records. Throws InputError (naming `file` and the line) for
// a NUL byte anywhere in the text ("binary data at line L", the first one),
// a quote that is never closed or text after a closing quote.
std::vector<CsvRecord> ParseCsvRecords(std::string_view text, const std::string& file);

// Parses a whole table and checks its shape: the text is not empty, the header
// is not a single field holding semicolons or tabs (another separator), it has
// no repeated name, there is at least one row and every row has as many
// fields as the header. Throws InputError otherwise.
CsvTable ParseCsvTable(std::string_view text, const std::string& file);

// The most bytes a table file may hold (1 GiB): far more than any descriptor
// table, and a bound on what is read from a pipe or device.
inline constexpr std::size_t kMaxTableBytes = std::size_t{1} << 30;

// Reads the file, turns its bytes into UTF-8 with DecodeTableText (UTF-8 as it
// is; UTF-16 with a byte-order mark decoded; anything else that is not UTF-8
// read as Windows-1252) and parses it with ParseCsvTable. A file that does not
// exist or cannot be read, or one holding more than `maxBytes` bytes, is an
// InputError too. Reading stops at the first NUL character, which the parser
// then refuses, so that a device giving endless binary data is refused at once.
CsvTable ReadCsvTable(const std::string& path, std::size_t maxBytes = kMaxTableBytes);

}  // namespace sarstat_cli
