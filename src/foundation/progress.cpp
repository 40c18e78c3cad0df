#include "sarstat/foundation/progress.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "foundation/progress_host.hpp"

namespace sarstat::foundation {
namespace {
// Set just before the host's ReportProgress is called and cleared when it
// returns, so an exception thrown by the host leaves it set.
thread_local bool hostReportOpen = false;
}  // namespace

void ForgetHostReport() noexcept {
  hostReportOpen = false;
}

bool HostReportUnfinished() noexcept {
  return hostReportOpen;
}

}  // namespace sarstat::foundation

ProgressMonitor::ProgressMonitor() = default;
ProgressMonitor::ProgressMonitor(const ProgressMonitor& other) = default;
// TevComPtr's assignment takes the new reference before releasing the old
// one, so self-assignment is safe.
ProgressMonitor& ProgressMonitor::operator=(const ProgressMonitor& other) = default;
ProgressMonitor::~ProgressMonitor() = default;

void ProgressMonitor::SetProgressMonitor(TevComPtr<ISBProgressMonitor> monitor) {
  monitor_ = std::move(monitor);
}

void ProgressMonitor::SetStatusText(const std::string& text) {
  statusText_ = text;
}

void ProgressMonitor::SetMajorIterationCount(std::int32_t count) {
  majorCount_ = count;
}

void ProgressMonitor::SetMinorIterationCount(std::int32_t count) {
  minorCount_ = count;
}

void ProgressMonitor::UpdateMajorProgress(std::int32_t major, bool& goOn) {
  currentMajor_ = major;
  currentMinor_ = 0;
  UpdateProgress(goOn);
}

void ProgressMonitor::UpdateMinorProgress(std::int32_t minor, bool& goOn) {
  currentMinor_ = minor;
  UpdateProgress(goOn);
}

std::int32_t ProgressMonitor::Percentage() const noexcept {
  const double share = (static_cast<double>(currentMinor_) / static_cast<double>(minorCount_) +
                        static_cast<double>(currentMajor_)) /
                       static_cast<double>(majorCount_);
  const double value = share * 90.0 + 10.0;
  // Converting a value outside the int32 range (or NaN, from a count of 0)
  // is undefined; such a state reports 0.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return 0;
  return static_cast<std::int32_t>(value);  // truncation toward zero
}

void ProgressMonitor::UpdateProgress(bool& goOn) const {
  goOn = true;
  const std::int32_t percent = Percentage();
  if (!monitor_) return;

  TevVariant status;  // VT_EMPTY unless there is a text
  if (!statusText_.empty()) {
    TevBSTR text(statusText_);
    status.Set(text);
  }
  TevCom::VARIANT_BOOL answer = 0;
  sarstat::foundation::hostReportOpen = true;
  const TevCom::HRESULT hr = monitor_->ReportProgress(percent, 100, status.Get(), &answer);
  sarstat::foundation::hostReportOpen = false;
  if (hr != 0) {
    TevResult::SetLastError(static_cast<unsigned int>(hr));
    if (hr < 0) throw TevResult::LastError();  // the variant clears itself on the way out
  }
  status.Clear();
  goOn = (answer == TevCom::VARIANT_TRUE);
}

extern "C" {

int32_t UpdateMajorProgress(ProgressMonitor* monitor, int32_t step, int32_t count, int32_t* flag) {
  *flag = 1;
  if (monitor == nullptr) return 0;
  bool goOn = true;
  monitor->SetMajorIterationCount(count);
  monitor->UpdateMajorProgress(step, goOn);
  if (!goOn) *flag = 0;
  return 0;
}

int32_t UpdateMinorProgress(ProgressMonitor* monitor, int32_t step, int32_t count, int32_t* flag) {
  *flag = 1;
  if (monitor == nullptr) return 0;
  bool goOn = true;
  monitor->SetMinorIterationCount(count);
  monitor->UpdateMinorProgress(step, goOn);
  if (!goOn) *flag = 0;
  return 0;
}

int32_t updatemajorprogress(const intptr_t* handle, const int32_t* step, const int32_t* count,
                            int32_t* flag) {
  return UpdateMajorProgress(reinterpret_cast<ProgressMonitor*>(*handle), *step, *count, flag);
}

int32_t updateminorprogress(const intptr_t* handle, const int32_t* step, const int32_t* count,
                            int32_t* flag) {
  return UpdateMinorProgress(reinterpret_cast<ProgressMonitor*>(*handle), *step, *count, flag);
}

}  // extern "C"
