// The progress report of an engine, one routine for all of them.
//
// An engine reports each validation cycle (or any other step) with
//
//   if (!ProgressStep(kMinorStep, progress, cycle, cycles, goOn, status)) return;
//
// and returns at once when it is told to stop: its work storage is released
// by the destructors on the way out, and status says why it stopped. The
// engine sets goOn to 1 on entry, as the progress protocol asks, and never
// writes a status of its own for a stop.
#ifndef SARSTAT_ENGINE_COMMON_PROGRESS_STEP_HPP
#define SARSTAT_ENGINE_COMMON_PROGRESS_STEP_HPP

#include <cstdint>

namespace sarstat::engine {

/// The two levels of the progress protocol.
enum class ProgressLevel : std::int32_t {
  kMajorStep,  ///< through updatemajorprogress: the minor step is reset to 0
  kMinorStep,  ///< through updateminorprogress (the engines' validation cycles)
};
inline constexpr ProgressLevel kMajorStep = ProgressLevel::kMajorStep;
inline constexpr ProgressLevel kMinorStep = ProgressLevel::kMinorStep;

/// ProgressStep: reports step `step` of `count` to the host and reads its
/// answer.
///
///   level     in      which callback reports the step.
///   progress  in      the engine's progress handle (the address of a
///                     ProgressMonitor, or 0 for none); its address is what
///                     the callback receives.
///   step      in      the current step, 1-based.
///   count     in      the number of steps (at least 1).
///   goOn      in/out  the continue flag: the callback sets it to 1 to go on
///                     and to 0 when the host asked to stop.
///   status    out     kStatusCancelled (999) when goOn came back 0;
///                     kStatusNoWorkStorage (5) when the library's progress
///                     adapter could not obtain storage (the status text's
///                     string); not written when the engine goes on.
///
/// Returns true to go on, false when the engine must stop. An exception
/// thrown by the host's progress interface (a std::bad_alloc of the host's
/// included), and the TevResult that the adapter throws for a failing
/// HRESULT, pass through to the engine's caller; only the adapter's own
/// std::bad_alloc becomes a status.
bool ProgressStep(const ProgressLevel& level, const std::intptr_t& progress,
                  const std::int32_t& step, const std::int32_t& count, std::int32_t& goOn,
                  std::int32_t& status);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_PROGRESS_STEP_HPP
