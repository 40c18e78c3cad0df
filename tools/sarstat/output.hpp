// Writing the program's result files.
#pragma once

#include <string>

namespace sarstat_cli {

// Writes `text` to the file, or throws InputError naming it.
void WriteFile(const std::string& path, const std::string& text);

// A CSV field: quoted when it holds a comma, a quote, a line break or
// surrounding spaces, so that the reader gives the same text back.
std::string CsvField(const std::string& text);

}  // namespace sarstat_cli
