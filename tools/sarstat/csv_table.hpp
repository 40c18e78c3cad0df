// Reading a comma-separated table: a header row of column names, then one
// record per row. Fields may be quoted ("a, b", "say ""hi"""), quoted fields
// may span lines, lines may end in LF or CRLF and the file may start with a
// UTF-8 byte-order mark. Unquoted fields are trimmed of spaces and tabs; blank
// lines are skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sarstat_cli {

struct CsvRecord {
  std::vector<std::string> fields;
  long line = 0;  // line of the file (1-based) on which the record starts
};

struct CsvTable {
  std::string file;                 // the name used in messages
  std::vector<std::string> header;  // column names
  long headerLine = 0;
  std::vector<CsvRecord> rows;  // every row has header.size() fields
};

// Splits text into records. Throws InputError (naming `file` and the line) for
// a quote that is never closed or text after a closing quote.
std::vector<CsvRecord> ParseCsvRecords(std::string_view text, const std::string& file);

// Parses a whole table and checks its shape: the text is not empty, the header
// is not a single field holding semicolons or tabs (another separator), it has
// no repeated name, there is at least one row and every row has as many
// fields as the header. Throws InputError otherwise.
CsvTable ParseCsvTable(std::string_view text, const std::string& file);

// Reads the file and parses it with ParseCsvTable; a file that does not exist
// or cannot be read is an InputError too.
CsvTable ReadCsvTable(const std::string& path);

}  // namespace sarstat_cli
