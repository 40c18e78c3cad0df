// The error object of the class layer and its per-thread last-error record.
#ifndef SARSTAT_FOUNDATION_TEV_RESULT_HPP
#define SARSTAT_FOUNDATION_TEV_RESULT_HPP

#include <exception>
#include <string>

#include "sarstat/export.h"

namespace Tev {

/// What the host should do with a result's description. The library always
/// passes `None` (0).
struct LastDescription {
  enum Action { None = 0, Replace = 1, Append = 2 };
};

/// Called first in every catch-all handler of the library. It records that
/// an exception of unknown type was caught; `GenericCatchCount` reads that
/// count (process-wide, thread-safe).
SARSTAT_API void DiagnoseEntryToGenericCatch() noexcept;
SARSTAT_API unsigned long GenericCatchCount() noexcept;

/// Returns only when `pointer` is not null; otherwise throws
/// `TevResult(0x80004003, "Invalid pointer", 0)`. Used before every call
/// through a COM interface pointer.
SARSTAT_API void CheckNullDereference(const void* pointer);

}  // namespace Tev

/// HRESULT codes the library uses.
namespace TevCode {
inline constexpr unsigned int kOk = 0x00000000u;
inline constexpr unsigned int kFalse = 0x00000001u;
inline constexpr unsigned int kInvalidArg = 0x80070057u;
inline constexpr unsigned int kUnexpected = 0x8000FFFFu;
inline constexpr unsigned int kOutOfMemory = 0x8007000Eu;
inline constexpr unsigned int kFail = 0x80004005u;
inline constexpr unsigned int kPointer = 0x80004003u;
}  // namespace TevCode

/// An HRESULT with a description and an action, thrown by value.
class SARSTAT_API TevResult : public std::exception {
 public:
  TevResult(unsigned int code, std::string description,
            Tev::LastDescription::Action action = Tev::LastDescription::None);

  /// The HRESULT.
  unsigned int Code() const noexcept { return code_; }
  /// The message text.
  const std::string& Description() const noexcept { return description_; }
  Tev::LastDescription::Action Action() const noexcept { return action_; }
  /// True for a failure code (the sign bit of the HRESULT set).
  bool Failed() const noexcept { return (code_ & 0x80000000u) != 0; }
  const char* what() const noexcept override { return description_.c_str(); }

  /// Records `code` as the calling thread's last error.
  static void SetLastError(unsigned int code) noexcept;
  /// A result for the calling thread's last recorded error (0 when none),
  /// with the code's standard text.
  static TevResult LastError();
  /// A result for `code` with its standard text, for example
  /// "The parameter is incorrect." for 0x80070057. Codes without a known
  /// text get "Error 0x%08X".
  static TevResult StandardDescription(unsigned int code);

 private:
  unsigned int code_;
  std::string description_;
  Tev::LastDescription::Action action_;
};

namespace Tev {
/// Converts the exception being handled (call only inside a catch block) into
/// a `TevResult`: a `TevResult` unchanged, a thrown unsigned int through
/// `StandardDescription`, `std::bad_alloc` as 0x8007000E and another
/// `std::exception` as 0x80004005 with their texts, anything else as
/// 0x80004005 "Internal Error" after `DiagnoseEntryToGenericCatch`.
SARSTAT_API TevResult CurrentExceptionAsResult() noexcept;
}  // namespace Tev

#endif  // SARSTAT_FOUNDATION_TEV_RESULT_HPP
