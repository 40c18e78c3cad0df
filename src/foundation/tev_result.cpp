#include "sarstat/foundation/tev_result.hpp"

#include <atomic>
#include <cstdio>
#include <new>
#include <utility>

namespace {

std::atomic<unsigned long> genericCatches{0};
thread_local unsigned int lastError = 0;

const char* KnownText(unsigned int code) noexcept {
  switch (code) {
    case TevCode::kOk: return "The operation completed successfully.";
    case TevCode::kFalse: return "The operation completed with a false result.";
    case TevCode::kInvalidArg: return "The parameter is incorrect.";
    case TevCode::kUnexpected: return "Catastrophic failure";
    case TevCode::kOutOfMemory:
      return "Not enough memory resources are available to complete this operation.";
    case TevCode::kFail: return "Unspecified error";
    case TevCode::kPointer: return "Invalid pointer";
    default: return nullptr;
  }
}

}  // namespace

TevResult::TevResult(unsigned int code, std::string description,
                     Tev::LastDescription::Action action)
    : code_(code), description_(std::move(description)), action_(action) {}

void TevResult::SetLastError(unsigned int code) noexcept {
  lastError = code;
}

TevResult TevResult::LastError() {
  return StandardDescription(lastError);
}

TevResult TevResult::StandardDescription(unsigned int code) {
  if (const char* text = KnownText(code)) return TevResult(code, text);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "Error 0x%08X", code);
  return TevResult(code, buffer);
}

namespace Tev {

void DiagnoseEntryToGenericCatch() noexcept {
  genericCatches.fetch_add(1, std::memory_order_relaxed);
}

unsigned long GenericCatchCount() noexcept {
  return genericCatches.load(std::memory_order_relaxed);
}

void CheckNullDereference(const void* pointer) {
  if (pointer == nullptr) throw TevResult(TevCode::kPointer, "Invalid pointer");
}

TevResult CurrentExceptionAsResult() noexcept {
  // Building a TevResult copies a string, which may itself fail; the
  // fallback below needs no allocation beyond what the standard text takes,
  // and if even that fails the process cannot report anything sensible.
  try {
    throw;
  } catch (const TevResult& result) {
    return result;
  } catch (unsigned int code) {
    return TevResult::StandardDescription(code);
  } catch (const std::bad_alloc& error) {
    return TevResult(TevCode::kOutOfMemory, error.what());
  } catch (const std::exception& error) {
    return TevResult(TevCode::kFail, error.what());
  } catch (...) {
    DiagnoseEntryToGenericCatch();
    return TevResult(TevCode::kFail, "Internal Error");
  }
}

}  // namespace Tev
