// What every harness of fuzz/ shares: a reader that turns libFuzzer's bytes
// into counts, values and strings, and the check that ends the run when a
// promise does not hold.
#ifndef SARSTAT_FUZZ_FUZZ_SUPPORT_HPP
#define SARSTAT_FUZZ_FUZZ_SUPPORT_HPP

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace sarstat_fuzz {

/// Reports a broken promise and aborts, which libFuzzer records as a crash
/// with the input that caused it.
[[noreturn]] inline void Fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "\n*** broken promise at %s:%d: %s\n", file, line, what);
  std::abort();
}

#define FUZZ_CHECK(condition, what)                                     \
  do {                                                                  \
    if (!(condition)) ::sarstat_fuzz::Fail(__FILE__, __LINE__, (what)); \
  } while (0)

/// Reads the fuzzer's bytes front to back. Past the end every read gives 0, so
/// a short input is a valid input with zeros for the rest.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return pos_ >= size_; }
  std::size_t Remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }

  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  bool Bool() { return (Byte() & 1) != 0; }

  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = (v << 8) | Byte();
    return v;
  }

  /// A whole number in lo..hi (both included).
  std::int32_t Int(std::int32_t lo, std::int32_t hi) {
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    const std::uint64_t raw = span <= 256 ? Byte() : U32();
    return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(raw % span));
  }

  /// Any 32-bit value, with the edges and small counts made likely.
  std::int32_t AnyInt32() {
    switch (Byte() % 8) {
      case 0: return std::numeric_limits<std::int32_t>::min();
      case 1: return std::numeric_limits<std::int32_t>::max();
      case 2: return -static_cast<std::int32_t>(Byte() % 8);
      case 3: return static_cast<std::int32_t>(U32());
      default: return static_cast<std::int32_t>(Byte() % 16);
    }
  }

  /// A double: ordinary values of several scales, or one of the values that
  /// break numerical code (NaN, infinities, the largest and smallest finite
  /// values, subnormals, signed zeros), or any 64-bit pattern.
  double Double() {
    const std::uint8_t kind = Byte();
    switch (kind % 16) {
      case 8: return std::numeric_limits<double>::quiet_NaN();
      case 9: return std::numeric_limits<double>::infinity();
      case 10: return -std::numeric_limits<double>::infinity();
      case 11:
        return (kind & 16) ? std::numeric_limits<double>::max()
                           : -std::numeric_limits<double>::max();
      case 12: return (kind & 16) ? std::numeric_limits<double>::denorm_min() : 1e-310;
      case 13: return (kind & 16) ? -0.0 : 0.0;
      case 14: {
        std::uint64_t bits = (static_cast<std::uint64_t>(U32()) << 32) | U32();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
      }
      case 15:
        return std::ldexp(static_cast<double>(static_cast<std::int8_t>(Byte())) / 7.0,
                          static_cast<std::int8_t>(Byte()) * 8);
      default:
        // A small decimal value, as descriptor tables hold (0 past the end).
        return static_cast<double>(static_cast<std::int16_t>((Byte() << 8) | Byte())) / 100.0 +
               (kind % 16) / 3.0;
    }
  }

  /// A double that is finite.
  double FiniteDouble() {
    const double v = Double();
    return std::isfinite(v) ? v : 0.5;
  }

  /// Up to `max` bytes, as a string.
  std::string String(std::size_t max) {
    const std::size_t length = std::min<std::size_t>(Byte() % (max + 1), Remaining());
    std::string s(reinterpret_cast<const char*>(data_ + pos_), length);
    pos_ += length;
    return s;
  }

  /// Every byte not read yet.
  std::string_view Rest() {
    const std::size_t length = Remaining();
    std::string_view s(reinterpret_cast<const char*>(data_ + pos_), length);
    pos_ += length;
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

/// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
/// nothing above U+10FFFF).
inline bool ValidUtf8(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (i + length > n) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char t = static_cast<unsigned char>(text[i + k]);
      if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace sarstat_fuzz

#endif  // SARSTAT_FUZZ_FUZZ_SUPPORT_HPP
