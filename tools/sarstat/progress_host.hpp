// The program as a host of the library's progress reports: an implementation
// of the host progress interface (ISBProgressMonitor) that draws a progress
// bar on a terminal, and Ctrl-C (SIGINT) answered as "stop" at the next
// report. An engine told to stop ends its run through the progress protocol
// (status 999, SARSTAT_STATUS_CANCELLED), so that a command can still write
// what was finished, and then exit with kInterruptedExit.
//
//   ProgressHost progress("mlr: validation");
//   MulReg(..., progress.Handle(), &goOn);
//   if (status == SARSTAT_STATUS_CANCELLED) ... // report what was finished
//
// While a ProgressHost is alive, SIGINT does not end the program: its
// handler only records the interruption (it is restored on destruction).
// The bar is drawn on the stream only when that is a terminal; elsewhere
// (a file, a pipe, a test) nothing is drawn, and Ctrl-C stops all the same.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

#include <sarstat/sarstat.hpp>

namespace sarstat_cli {

// The exit status of a command that Ctrl-C stopped (128 + SIGINT, as a shell
// reports a process ended by the signal).
inline constexpr int kInterruptedExit = 130;

// The host progress interface for a terminal: the library calls
// ReportProgress with a percentage and the monitor's status text; the bar
// shows them, with the step and count that `monitor` holds, and the answer
// is "go on" until Ctrl-C arrives. Reference counted as COM objects are, but
// owned by its creator: the count reaching 0 does not delete it.
class TerminalProgress final : public ISBProgressMonitor {
 public:
  // `label` begins the bar; `monitor` (may be null) is read for the step and
  // count shown; the bar is drawn on `stream` when `draw` is set.
  TerminalProgress(std::string label, const ProgressMonitor* monitor, std::FILE* stream, bool draw);
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;
  ~TerminalProgress();

  TevCom::HRESULT QueryInterface(const TevCom::GUID& iid, void** object) override;
  TevCom::ULONG AddRef() override;
  TevCom::ULONG Release() override;
  TevCom::HRESULT GetTypeInfoCount(std::uint32_t* count) override;
  TevCom::HRESULT GetTypeInfo(std::uint32_t index, std::uint32_t locale, void** info) override;
  TevCom::HRESULT GetIDsOfNames(const TevCom::GUID& iid, char** names, std::uint32_t count,
                                std::uint32_t locale, std::int32_t* ids) override;
  TevCom::HRESULT Invoke(std::int32_t id, const TevCom::GUID& iid, std::uint32_t locale,
                         std::uint16_t flags, void* params, void* result, void* excepInfo,
                         std::uint32_t* argErr) override;
  // Draws the bar (at most every tenth of a second, and always at 100 %)
  // and answers VARIANT_TRUE, or VARIANT_FALSE once Ctrl-C has arrived.
  TevCom::HRESULT ReportProgress(std::int32_t percent, std::int32_t total, TevCom::VARIANT status,
                                 TevCom::VARIANT_BOOL* answer) override;

  // Removes the bar from the terminal (the line it was drawn on is blanked).
  void Clear();
  // The bar's text for a report: "LABEL [####------]  42%  3/8 TEXT".
  static std::string BarText(const std::string& label, std::int32_t percent, std::int32_t step,
                             std::int32_t count, const std::string& status);

 private:
  std::string label_;
  const ProgressMonitor* monitor_;
  std::FILE* stream_;
  bool draw_;
  bool drawn_ = false;
  std::size_t width_ = 0;  // of the text drawn last
  std::chrono::steady_clock::time_point last_{};
  long references_ = 0;
};

// Records Ctrl-C while alive instead of letting it end the program, and
// restores the previous handling on destruction. Not nested.
class InterruptScope {
 public:
  InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;
  ~InterruptScope();
  // Whether SIGINT has arrived since the scope began.
  static bool Interrupted() noexcept;

 private:
  using Handler = void (*)(int);
  Handler previous_;
};

// A progress session for one engine call: the terminal progress interface
// attached to a ProgressMonitor, whose address is the engines' handle, with
// Ctrl-C recorded meanwhile. The bar is drawn on stderr when it is a
// terminal.
class ProgressHost {
 public:
  explicit ProgressHost(std::string label, std::FILE* stream = stderr);
  // The same, drawing only when `draw` is set (for tests and callers that
  // know better than isatty).
  ProgressHost(std::string label, std::FILE* stream, bool draw);
  ProgressHost(const ProgressHost&) = delete;
  ProgressHost& operator=(const ProgressHost&) = delete;
  ~ProgressHost();

  // The progress argument of an engine call.
  std::intptr_t Handle() const;
  // Whether Ctrl-C arrived during the session.
  bool Interrupted() const noexcept { return InterruptScope::Interrupted(); }
  // The step of the last report (0 before the first): after a stop, the
  // steps before it were completed.
  std::int32_t LastStep() const noexcept { return monitor_.CurrentMinor(); }
  // The count of the last report (0 before the first): the cycles the engine
  // planned, or planned anew when it started over.
  std::int32_t StepCount() const noexcept { return monitor_.MinorIterationCount(); }
  // Removes the bar, before the command writes its report.
  void Clear() { sink_.Clear(); }

 private:
  InterruptScope interrupt_;
  // The sink is declared before the monitor, so that the monitor, destroyed
  // first, gives back its reference while the sink is still there.
  TerminalProgress sink_;
  ProgressMonitor monitor_;
};

// Whether the stream is a terminal.
bool IsTerminal(std::FILE* stream);

}  // namespace sarstat_cli
