#include "help_format.hpp"

#include <sstream>

#include "text_table.hpp"

namespace sarstat_cli {

std::string WrapWords(const std::string& text, std::size_t width) {
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (line.size() > width) {
      std::size_t cut = line.rfind(' ', width);
      if (cut == std::string::npos || cut == 0) cut = line.find(' ', width);
      if (cut == std::string::npos) break;
      out += line.substr(0, cut) + '\n';
      line.erase(0, cut + 1);
    }
    out += line;
    if (end == text.size()) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

std::string WrappingFormatter::make_description(const CLI::App* app) const {
  return WrapWords(CLI::Formatter::make_description(app), kLineWidth);
}

std::string WrappingFormatter::make_subcommand(const CLI::App* sub) const {
  std::stringstream out;
  CLI::detail::format_help(out, sub->get_display_name(true),
                           WrapWords(sub->get_description(), kLineWidth - get_column_width()),
                           get_column_width());
  return out.str();
}

std::string WrappingFormatter::make_option_desc(const CLI::Option* opt) const {
  return WrapWords(CLI::Formatter::make_option_desc(opt), kLineWidth - get_column_width());
}

std::string WrappingFormatter::make_footer(const CLI::App* app) const {
  return WrapWords(CLI::Formatter::make_footer(app), kLineWidth);
}

}  // namespace sarstat_cli
