// The progress adapter between the library and the host's progress interface.
#ifndef SARSTAT_FOUNDATION_PROGRESS_HPP
#define SARSTAT_FOUNDATION_PROGRESS_HPP

#include <cstdint>
#include <string>

#include "sarstat/engines.h"
#include "sarstat/export.h"
#include "sarstat/foundation/com.hpp"

/// The host's progress sink. A host implements it; the library calls only
/// ReportProgress, the entry at slot 7 of the function table (0-2 IUnknown,
/// 3-6 IDispatch).
class ISBProgressMonitor : public TevCom::IDispatch {
 public:
  /// `percent` done out of `total` (always 100), the status text as VT_BSTR
  /// or VT_EMPTY, and the answer word, which the library sets to 0 before the
  /// call: the host writes VARIANT_TRUE to go on, anything else stops.
  virtual TevCom::HRESULT ReportProgress(std::int32_t percent, std::int32_t total,
                                         TevCom::VARIANT status, TevCom::VARIANT_BOOL* answer) = 0;

 protected:
  ~ISBProgressMonitor() = default;
};

/// Two-level progress (major steps, each made of minor steps) reported to the
/// host's ISBProgressMonitor with a status text.
class SARSTAT_API ProgressMonitor {
 public:
  /// No interface, empty text, counts 1, current steps 0.
  ProgressMonitor();
  /// Copies share the interface, each holding its own reference.
  ProgressMonitor(const ProgressMonitor& other);
  ProgressMonitor& operator=(const ProgressMonitor& other);
  ~ProgressMonitor();

  /// Moves the reference held by `monitor` into this monitor (no AddRef) and
  /// leaves the argument empty; an interface held before is released.
  void SetProgressMonitor(TevComPtr<ISBProgressMonitor> monitor);
  void SetStatusText(const std::string& text);
  void SetMajorIterationCount(std::int32_t count);
  void SetMinorIterationCount(std::int32_t count);
  /// Current major = `major`, current minor = 0, then UpdateProgress.
  void UpdateMajorProgress(std::int32_t major, bool& goOn);
  /// Current minor = `minor`, then UpdateProgress.
  void UpdateMinorProgress(std::int32_t minor, bool& goOn);
  /// Sends the percentage
  ///   trunc(((minor / minorCount + major) / majorCount) * 90 + 10)
  /// and the status text to the host and sets `goOn` to its answer; without
  /// an interface `goOn` is true and nothing is sent. The value is not
  /// clamped; when it is not a finite number within 32-bit range (a count of
  /// 0, say) the percentage sent is 0. A failing HRESULT is recorded with
  /// TevResult::SetLastError and thrown as TevResult::LastError(), `goOn`
  /// then staying true; S_FALSE and other success codes are recorded only.
  void UpdateProgress(bool& goOn) const;

  /// The percentage UpdateProgress would send for the current state.
  std::int32_t Percentage() const noexcept;

  const std::string& StatusText() const noexcept { return statusText_; }
  std::int32_t MajorIterationCount() const noexcept { return majorCount_; }
  std::int32_t MinorIterationCount() const noexcept { return minorCount_; }
  std::int32_t CurrentMajor() const noexcept { return currentMajor_; }
  std::int32_t CurrentMinor() const noexcept { return currentMinor_; }
  bool HasInterface() const noexcept { return static_cast<bool>(monitor_); }

 private:
  TevComPtr<ISBProgressMonitor> monitor_;
  std::string statusText_;
  std::int32_t majorCount_ = 1;
  std::int32_t minorCount_ = 1;
  std::int32_t currentMajor_ = 0;
  std::int32_t currentMinor_ = 0;
};

#endif  // SARSTAT_FOUNDATION_PROGRESS_HPP
