// The --help pages within the reports' line width: CLI11's layout, with the
// descriptions of the program, its commands and its options wrapped at
// spaces.
#pragma once

#include <memory>
#include <string>

#include <CLI/CLI.hpp>

namespace sarstat_cli {

// Text with every line longer than `width` broken at its last space within
// the width; a word longer than the width keeps a line of its own.
std::string WrapWords(const std::string& text, std::size_t width);

class WrappingFormatter : public CLI::Formatter {
 public:
  std::string make_description(const CLI::App* app) const override;
  std::string make_subcommand(const CLI::App* sub) const override;
  std::string make_option_desc(const CLI::Option* opt) const override;
  std::string make_footer(const CLI::App* app) const override;
};

}  // namespace sarstat_cli
