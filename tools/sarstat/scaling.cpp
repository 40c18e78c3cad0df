#include "scaling.hpp"

#include <stdexcept>

#include <fmt/format.h>

#include "text_table.hpp"

namespace sarstat_cli {

namespace {

struct ScalingInfo {
  Scaling scaling;
  const char* name;
  StatsCalcUtils::STATS_STANDARDIZATION_TYPE type;
  const char* meaning;
};

constexpr ScalingInfo kScalings[] = {
    {Scaling::Auto, "auto", StatsCalcUtils::STATS_STANDARDIZE_AUTOSCALE,
     "offset the mean, scale the standard deviation"},
    {Scaling::Range, "range", StatsCalcUtils::STATS_STANDARDIZE_RANGE,
     "offset the midrange, scale half the range: values onto [-1, 1]"},
    {Scaling::Center, "center", StatsCalcUtils::STATS_STANDARDIZE_CENTRE,
     "offset the mean, scale 1"},
    {Scaling::None, "none", StatsCalcUtils::STATS_STANDARDIZE_NONE, "values used as read"},
};

const ScalingInfo& Info(Scaling scaling) {
  for (const ScalingInfo& info : kScalings) {
    if (info.scaling == scaling) return info;
  }
  throw std::logic_error("unknown scaling");
}

}  // namespace

Scaling ParseScaling(const std::string& name) {
  for (const ScalingInfo& info : kScalings) {
    if (name == info.name) return info.scaling;
  }
  throw std::invalid_argument("unknown scaling " + name);
}

std::string ScalingName(Scaling scaling) {
  return Info(scaling).name;
}

ScaledColumns ScaleColumns(const HostTable& table, Scaling scaling) {
  ScaledColumns out;
  out.scaling = scaling;
  table.data.GetDataColumnMajor(&out.values);
  const std::int32_t rows = table.data.RowCount();
  const std::int32_t columns = table.data.ColumnCount();
  const auto type = Info(scaling).type;
  for (std::int32_t c = 0; c < columns; ++c) {
    double scale = 1.0, offset = 0.0;
    StatsCalcUtils::StandardizeData(out.values, rows, columns, c, type, scale, offset);
    out.scale.push_back(scale);
    out.offset.push_back(offset);
  }
  return out;
}

std::string ScalingSectionText(const HostTable& table, const ScaledColumns& scaled) {
  const ScalingInfo& info = Info(scaled.scaling);
  if (scaled.scaling == Scaling::None) return fmt::format("Scaling: none, {}\n", info.meaning);
  std::string out = fmt::format("Scaling: {}, {};\n  each column as (value - offset) / scale:\n",
                                info.name, info.meaning);
  TextTable t({"column", "offset", "scale"});
  for (std::size_t c = 0; c < scaled.scale.size(); ++c) {
    t.AddRow({table.data.GetColumnHeading(static_cast<std::int32_t>(c)), scaled.offset[c],
              scaled.scale[c]});
  }
  return out + t.Render();
}

nlohmann::ordered_json ScalingSectionJson(const HostTable& table, const ScaledColumns& scaled) {
  nlohmann::ordered_json columns = nlohmann::ordered_json::array();
  for (std::size_t c = 0; c < scaled.scale.size(); ++c) {
    columns.push_back({{"name", table.data.GetColumnHeading(static_cast<std::int32_t>(c))},
                       {"offset", scaled.offset[c]},
                       {"scale", scaled.scale[c]}});
  }
  return {{"method", Info(scaled.scaling).name}, {"columns", columns}};
}

}  // namespace sarstat_cli
