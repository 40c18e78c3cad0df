// A text formatter with numbered placeholders: TevFormat("%1 (%2)") << a << b.
#ifndef SARSTAT_FOUNDATION_TEV_FORMAT_HPP
#define SARSTAT_FOUNDATION_TEV_FORMAT_HPP

#include <cstdint>
#include <ios>
#include <sstream>
#include <string>
#include <vector>

#include "sarstat/export.h"

/// Fills the placeholders %1, %2, ... of a pattern with values in the order
/// they are inserted. Every occurrence of a placeholder takes its value; a
/// placeholder without a value stays in the text as written. Numbers are
/// printed by the formatter's own output stream, so stream manipulators
/// (std::fixed, std::scientific, std::setprecision, ...) take no placeholder
/// and apply to every later number.
class SARSTAT_API TevFormat {
 public:
  explicit TevFormat(std::string pattern);

  TevFormat& operator<<(const std::string& text);
  TevFormat& operator<<(const char* text);
  TevFormat& operator<<(double value);
  TevFormat& operator<<(std::int32_t value);
  TevFormat& operator<<(std::int64_t value);
  TevFormat& operator<<(std::ios_base& (*manipulator)(std::ios_base&));
  /// Any other manipulator, such as std::setprecision(9) or std::setw(4).
  template <class Manipulator>
  auto operator<<(const Manipulator& manipulator)
      -> decltype(std::declval<std::ostringstream&>() << manipulator, std::declval<TevFormat&>()) {
    stream_ << manipulator;
    AfterInsertion();
    return *this;
  }

  /// The pattern with its placeholders filled.
  operator std::string() const;
  std::string str() const { return static_cast<std::string>(*this); }

 private:
  /// Moves whatever the last insertion printed into the next placeholder; an
  /// insertion that printed nothing (a manipulator) takes none.
  void AfterInsertion();

  std::string pattern_;
  std::vector<std::string> values_;
  std::ostringstream stream_;
};

#endif  // SARSTAT_FOUNDATION_TEV_FORMAT_HPP
