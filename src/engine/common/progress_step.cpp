// ProgressStep: one progress report, its answer and its failures.
#include "engine/common/progress_step.hpp"

#include <cstdint>
#include <new>

#include "engine/common/status.hpp"
#include "foundation/progress_host.hpp"
#include "sarstat/engines.h"

namespace sarstat::engine {

bool ProgressStep(const ProgressLevel& level, const std::intptr_t& progress,
                  const std::int32_t& step, const std::int32_t& count, std::int32_t& goOn,
                  std::int32_t& status) {
  foundation::ForgetHostReport();
  try {
    if (level == kMajorStep) {
      updatemajorprogress(&progress, &step, &count, &goOn);
    } else {
      updateminorprogress(&progress, &step, &count, &goOn);
    }
  } catch (const std::bad_alloc&) {
    if (foundation::HostReportUnfinished()) throw;  // the host's own exception
    status = kStatusNoWorkStorage;
    return false;
  }
  if (goOn == 0) {
    status = kStatusCancelled;
    return false;
  }
  return true;
}

}  // namespace sarstat::engine
