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
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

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

/// A count as an extent: 0 for a negative count.
inline std::size_t Extent(std::int32_t count) {
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

/// The value an engine never writes, that an output array holds until it is
/// written: a NaN with a payload of its own for the floating types, a number
/// no count or index reaches for the integers.
template <class T>
T UnsetValue() {
  if constexpr (std::is_same_v<T, double>) {
    const std::uint64_t bits = 0x7FF4DEADBEEF0001ull;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  } else if constexpr (std::is_same_v<T, float>) {
    const std::uint32_t bits = 0x7FA5EED1u;
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  } else {
    return static_cast<T>(-2147471303);
  }
}

/// One array on a heap block of its own holding exactly `count` values, so
/// that AddressSanitizer reports any access beyond it. Every value starts as
/// UnsetValue<T>(), so that a check can tell what a call wrote. A copy is a
/// new block with the same bits.
template <class T>
class Exact {
 public:
  explicit Exact(std::size_t count) : count_(count), values_(new T[count]) {
    const T unset = UnsetValue<T>();
    for (std::size_t k = 0; k < count_; ++k) values_[k] = unset;
  }
  Exact(const Exact& other) : count_(other.count_), values_(new T[other.count_]) {
    if (count_ > 0) std::memcpy(values_.get(), other.values_.get(), count_ * sizeof(T));
  }
  Exact& operator=(const Exact&) = delete;

  std::size_t size() const { return count_; }
  T* data() { return values_.get(); }
  const T* data() const { return values_.get(); }
  T& operator[](std::size_t k) { return values_[k]; }
  const T& operator[](std::size_t k) const { return values_[k]; }

  bool IsUnset(std::size_t k) const {
    const T unset = UnsetValue<T>();
    return std::memcmp(&values_[k], &unset, sizeof(T)) == 0;
  }
  bool AllUnset() const {
    for (std::size_t k = 0; k < count_; ++k) {
      if (!IsUnset(k)) return false;
    }
    return true;
  }
  bool SameBits(const Exact& other) const {
    return count_ == other.count_ && (count_ == 0 || std::memcmp(values_.get(), other.values_.get(),
                                                                 count_ * sizeof(T)) == 0);
  }
  bool AllFinite() const {
    for (std::size_t k = 0; k < count_; ++k) {
      if (!std::isfinite(static_cast<double>(values_[k]))) return false;
    }
    return true;
  }

 private:
  std::size_t count_;
  std::unique_ptr<T[]> values_;
};

/// Same bits of two scalars (NaN payloads included).
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

/// Fills a column-major rows x cols table as descriptor tables come: values
/// of Double() (NaN, infinities, huge and subnormal values among them), with
/// some columns a multiple of an earlier one and some rows exact copies of an
/// earlier one, the whole table possibly scaled by a power of two far from 1.
inline void ReadTable(ByteReader& in, Exact<double>& table, std::size_t rows, std::size_t cols) {
  const std::uint8_t shape = in.Byte();
  const int exponent = (shape & 1) ? static_cast<std::int8_t>(in.Byte()) * 9 : 0;
  for (std::size_t j = 0; j < cols; ++j) {
    const bool repeat = j > 0 && (shape & 2) && in.Byte() % 3 == 0;
    const std::size_t from = repeat ? in.Byte() % j : 0;
    const double factor = repeat ? in.FiniteDouble() : 1.0;
    for (std::size_t i = 0; i < rows; ++i) {
      const double v = repeat ? factor * table[from * rows + i] : std::ldexp(in.Double(), exponent);
      table[j * rows + i] = v;
    }
  }
  if ((shape & 4) && rows > 1) {
    const std::size_t copies = in.Byte() % rows;
    for (std::size_t c = 0; c < copies; ++c) {
      const std::size_t to = in.Byte() % rows, from = in.Byte() % rows;
      for (std::size_t j = 0; j < cols; ++j) table[j * rows + to] = table[j * rows + from];
    }
  }
}

/// A list of n sample numbers: mostly a permutation of 1..n shuffled by the
/// bytes; with `damage`, one entry replaced by any value (0, n + 1, a repeat,
/// INT32_MIN, ...).
inline void ReadSampleOrder(ByteReader& in, std::int32_t* order, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) order[i] = i + 1;
  const std::uint8_t kind = in.Byte();
  if (kind & 1) {
    for (std::int32_t i = n - 1; i > 0; --i) std::swap(order[i], order[in.Int(0, i)]);
  }
  if (n > 0 && (kind & 6) == 6) order[in.Int(0, n - 1)] = in.AnyInt32();
}

/// An include flag: mostly 1, else 0, 2 or any other value.
inline std::int32_t ReadFlag(ByteReader& in) {
  switch (in.Byte() % 8) {
    case 0: return 0;
    case 1: return 2;
    case 2: return in.AnyInt32();
    default: return 1;
  }
}

/// A float setting from the values that matter (0, the thresholds, negative,
/// NaN, infinity) or a small decimal.
inline float ReadSetting(ByteReader& in, const float* usual, std::size_t count) {
  const std::uint8_t kind = in.Byte();
  switch (kind % 8) {
    case 0: return std::numeric_limits<float>::quiet_NaN();
    case 1: return std::numeric_limits<float>::infinity();
    case 2: return -static_cast<float>(in.Byte()) / 16.0f;
    case 3: return static_cast<float>(in.Byte()) / 32.0f;
    default: return usual[in.Byte() % count];
  }
}

/// The three validation arguments of the engines that validate.
struct Validation {
  std::int32_t kind, groups;
  float factor;
};

/// Validation settings for n samples: systematic (1), random (2) or any other
/// kind (random too); a group count around 1..n or any value; and a factor
/// of at most 3 cycles per group or sample, or NaN or negative (which plan
/// the fewest cycles), so that a call stays well below a second.
inline Validation ReadValidation(ByteReader& in, std::int32_t n) {
  static const float kFactors[] = {0.0f, 0.5f, 1.0f, 1.0f, 1.5f, 2.0f, 3.0f};
  Validation v{};
  const std::uint8_t kind = in.Byte();
  v.kind = kind % 4 == 0 ? in.AnyInt32() : (kind % 4 == 1 ? 2 : 1);
  v.groups = in.Byte() % 4 == 0 ? in.AnyInt32() : in.Int(-2, n + 2);
  const std::uint8_t factor = in.Byte();
  v.factor = factor % 8 == 0   ? std::numeric_limits<float>::quiet_NaN()
             : factor % 8 == 1 ? -1.5f
                               : kFactors[factor % std::size(kFactors)];
  return v;
}

/// True when every value is 0 or of moderate size (1e-50 to 1e50), so that
/// sums of squares, their ratios and the quotients of residuals by residual
/// sums of squares neither overflow nor underflow. (Only PCAnal rescales
/// data far from unit scale; the other engines compute on the values as
/// passed, and a table spanning some 190 decades makes PlsAnl's weights of a
/// later component overflow into NaN.)
inline bool Moderate(const Exact<double>& table) {
  for (std::size_t k = 0; k < table.size(); ++k) {
    const double a = std::fabs(table[k]);
    if (!(a <= 1e50) || (a != 0.0 && a < 1e-50)) return false;
  }
  return true;
}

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
