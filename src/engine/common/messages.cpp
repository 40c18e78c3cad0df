// ID2MessageString: the lookup of message texts by id.
#include <cstdint>
#include <map>

#include "sarstat/engines.h"

namespace {

// The table from message ids to texts, made (empty) on first use and
// destroyed when the library is unloaded. Nothing registers texts in it.
const std::map<std::int32_t, const char*>& MessageTable() {
  static const std::map<std::int32_t, const char*> table;
  return table;
}

}  // namespace

extern "C" const char* ID2MessageString(int32_t id) {
  const auto& table = MessageTable();
  const auto it = table.find(id);
  return it == table.end() ? nullptr : it->second;
}
