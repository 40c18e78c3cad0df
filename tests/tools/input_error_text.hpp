// The message of the InputError that a call throws, or "(no error)".
#pragma once

#include <string>

#include "input_error.hpp"

namespace sarstat_cli {

template <class F>
std::string InputErrorText(F&& call) {
  try {
    call();
  } catch (const InputError& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace sarstat_cli
