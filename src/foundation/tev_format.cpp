#include "sarstat/foundation/tev_format.hpp"

#include <cctype>
#include <utility>

TevFormat::TevFormat(std::string pattern) : pattern_(std::move(pattern)) {}

TevFormat& TevFormat::operator<<(const std::string& text) {
  values_.push_back(text);
  return *this;
}

TevFormat& TevFormat::operator<<(const char* text) {
  return *this << std::string(text ? text : "");
}

TevFormat& TevFormat::operator<<(double value) {
  stream_ << value;
  AfterInsertion();
  return *this;
}

TevFormat& TevFormat::operator<<(std::int32_t value) {
  stream_ << value;
  AfterInsertion();
  return *this;
}

TevFormat& TevFormat::operator<<(std::int64_t value) {
  stream_ << value;
  AfterInsertion();
  return *this;
}

TevFormat& TevFormat::operator<<(std::ios_base& (*manipulator)(std::ios_base&)) {
  stream_ << manipulator;
  AfterInsertion();
  return *this;
}

void TevFormat::AfterInsertion() {
  std::string printed = stream_.str();
  if (printed.empty()) return;
  values_.push_back(std::move(printed));
  stream_.str(std::string());
}

TevFormat::operator std::string() const {
  std::string out;
  out.reserve(pattern_.size());
  for (std::size_t i = 0; i < pattern_.size();) {
    const char c = pattern_[i];
    if (c == '%' && i + 1 < pattern_.size() &&
        std::isdigit(static_cast<unsigned char>(pattern_[i + 1]))) {
      std::size_t j = i + 1;
      std::size_t number = 0;
      bool tooLong = false;
      while (j < pattern_.size() && std::isdigit(static_cast<unsigned char>(pattern_[j]))) {
        if (number > 100000) tooLong = true;
        number = number * 10 + static_cast<std::size_t>(pattern_[j] - '0');
        ++j;
      }
      if (!tooLong && number >= 1 && number <= values_.size()) {
        out += values_[number - 1];
      } else {
        out.append(pattern_, i, j - i);
      }
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}
