// TerminalProgress, InterruptScope and ProgressHost.
#include "progress_host.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include <fmt/format.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace sarstat_cli {

namespace {

constexpr TevCom::HRESULT kOk = 0;
constexpr TevCom::HRESULT kNoInterface = static_cast<TevCom::HRESULT>(0x80004002u);
constexpr TevCom::HRESULT kNotImplemented = static_cast<TevCom::HRESULT>(0x80004001u);
constexpr std::size_t kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// Set by the SIGINT handler; read by the progress reports.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) {
  interrupted = 1;
}

}  // namespace

bool IsTerminal(std::FILE* stream) {
#if defined(_WIN32)
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

TerminalProgress::TerminalProgress(std::string label, const ProgressMonitor* monitor,
                                   std::FILE* stream, bool draw)
    : label_(std::move(label)), monitor_(monitor), stream_(stream), draw_(draw) {}

TerminalProgress::~TerminalProgress() {
  Clear();
}

TevCom::HRESULT TerminalProgress::QueryInterface(const TevCom::GUID&, void** object) {
  if (object) *object = nullptr;
  return kNoInterface;
}
TevCom::ULONG TerminalProgress::AddRef() {
  return static_cast<TevCom::ULONG>(++references_);
}
TevCom::ULONG TerminalProgress::Release() {
  return static_cast<TevCom::ULONG>(--references_);
}
TevCom::HRESULT TerminalProgress::GetTypeInfoCount(std::uint32_t* count) {
  if (count) *count = 0;
  return kOk;
}
TevCom::HRESULT TerminalProgress::GetTypeInfo(std::uint32_t, std::uint32_t, void** info) {
  if (info) *info = nullptr;
  return kNotImplemented;
}
TevCom::HRESULT TerminalProgress::GetIDsOfNames(const TevCom::GUID&, char**, std::uint32_t,
                                                std::uint32_t, std::int32_t*) {
  return kNotImplemented;
}
TevCom::HRESULT TerminalProgress::Invoke(std::int32_t, const TevCom::GUID&, std::uint32_t,
                                         std::uint16_t, void*, void*, void*, std::uint32_t*) {
  return kNotImplemented;
}

std::string TerminalProgress::BarText(const std::string& label, std::int32_t percent,
                                      std::int32_t step, std::int32_t count,
                                      const std::string& status) {
  const std::int32_t shown = std::clamp(percent, 0, 100);
  const auto filled = static_cast<std::size_t>(shown) * kBarWidth / 100;
  std::string text = fmt::format("{} [{}{}] {:3d}%", label, std::string(filled, '#'),
                                 std::string(kBarWidth - filled, '-'), shown);
  if (count > 0) text += fmt::format("  {}/{}", step, count);
  if (!status.empty()) text += "  " + status;
  return text;
}

TevCom::HRESULT TerminalProgress::ReportProgress(std::int32_t percent, std::int32_t /*total*/,
                                                 TevCom::VARIANT status,
                                                 TevCom::VARIANT_BOOL* answer) {
  if (answer) *answer = interrupted != 0 ? TevCom::VARIANT_FALSE : TevCom::VARIANT_TRUE;
  if (!draw_ || stream_ == nullptr) return kOk;
  const auto now = std::chrono::steady_clock::now();
  if (drawn_ && percent < 100 && now - last_ < kRedrawInterval) return kOk;
  last_ = now;
  std::string text;
  if (status.vt == TevCom::VT_BSTR && status.bstrVal != nullptr) {
    text.assign(status.bstrVal, HaskExports::SysStringLen(status.bstrVal));
  }
  const std::int32_t step = monitor_ ? monitor_->CurrentMinor() : 0;
  const std::int32_t count = monitor_ ? monitor_->MinorIterationCount() : 0;
  const std::string bar = BarText(label_, percent, step, count, text);
  // Pad over what a longer bar left, and return to the line's start.
  const std::size_t pad = width_ > bar.size() ? width_ - bar.size() : 0;
  std::fprintf(stream_, "\r%s%s", bar.c_str(), std::string(pad, ' ').c_str());
  std::fflush(stream_);
  width_ = bar.size();
  drawn_ = true;
  return kOk;
}

void TerminalProgress::Clear() {
  if (!drawn_ || stream_ == nullptr) return;
  std::fprintf(stream_, "\r%s\r", std::string(width_, ' ').c_str());
  std::fflush(stream_);
  drawn_ = false;
  width_ = 0;
}

InterruptScope::InterruptScope() {
  interrupted = 0;
  previous_ = std::signal(SIGINT, OnInterrupt);
  if (previous_ == SIG_ERR) previous_ = SIG_DFL;
}

InterruptScope::~InterruptScope() {
  std::signal(SIGINT, previous_);
}

bool InterruptScope::Interrupted() noexcept {
  return interrupted != 0;
}

ProgressHost::ProgressHost(std::string label, std::FILE* stream)
    : ProgressHost(std::move(label), stream, IsTerminal(stream)) {}

ProgressHost::ProgressHost(std::string label, std::FILE* stream, bool draw)
    : sink_(std::move(label), &monitor_, stream, draw) {
  monitor_.SetProgressMonitor(TevComPtr<ISBProgressMonitor>(&sink_));
}

ProgressHost::~ProgressHost() {
  sink_.Clear();
}

std::intptr_t ProgressHost::Handle() const {
  return reinterpret_cast<std::intptr_t>(&monitor_);
}

}  // namespace sarstat_cli
