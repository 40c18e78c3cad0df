// Errors in the user's input: a file that cannot be read, a malformed table, an
// option naming something the table does not have. The program prints the
// message and ends with exit status 2.
#pragma once

#include <stdexcept>
#include <string>

namespace sarstat_cli {

class InputError : public std::runtime_error {
 public:
  explicit InputError(const std::string& message) : std::runtime_error(message) {}
};

// "file:line: message", or "file: message" when line is 0.
std::string Located(const std::string& file, long line, const std::string& message);

// How a column is named in messages: column 3 "TPSA".
std::string ColumnLabel(std::size_t index, const std::string& name);

}  // namespace sarstat_cli
