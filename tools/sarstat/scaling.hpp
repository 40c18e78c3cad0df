// Scaling the columns of a host table before a computation, through
// StatsCalcUtils::StandardizeData, keeping each column's scale and offset.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host_table.hpp"

namespace sarstat_cli {

enum class Scaling { Auto, Range, Center, None };

// "auto", "range", "center", "none"; the names the --scale option takes.
Scaling ParseScaling(const std::string& name);
std::string ScalingName(Scaling scaling);

struct ScaledColumns {
  Scaling scaling = Scaling::Auto;
  std::vector<double> values;  // rows × columns, column-major: (value − offset) / scale
  std::vector<double> scale;   // one per column
  std::vector<double> offset;  // one per column
};

ScaledColumns ScaleColumns(const HostTable& table, Scaling scaling);

// Scales one column of values in place as ScaleColumns scales each column,
// and gives its scale and offset.
void ScaleValues(std::vector<double>& values, Scaling scaling, double& scale, double& offset);

std::string ScalingSectionText(const HostTable& table, const ScaledColumns& scaled);
nlohmann::ordered_json ScalingSectionJson(const HostTable& table, const ScaledColumns& scaled);

}  // namespace sarstat_cli
