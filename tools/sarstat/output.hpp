// Writing the program's results: its files, and the text of a JSON report.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace sarstat_cli {

// Writes `text` to the file, or throws InputError naming it.
void WriteFile(const std::string& path, const std::string& text);

// A CSV field: quoted when it holds a comma, a quote, a line break or
// surrounding spaces, so that the reader gives the same text back.
std::string CsvField(const std::string& text);

// The report as JSON text, indented by two. Never throws: text that is not
// UTF-8 (a file name given on the command line may be any bytes) has each
// such byte replaced by U+FFFD.
std::string JsonText(const nlohmann::ordered_json& report);

}  // namespace sarstat_cli
