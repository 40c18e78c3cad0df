// The kinds of plot the reports draw, as Vega-Lite specifications with their
// data inline. Data come as arrays of flat objects ("values") whose keys are
// fixed field names chosen by the caller ("x", "name", ...), never a column
// heading of the table: Vega-Lite reads dots and brackets in a field name as
// paths, and headings may hold anything. Headings and names appear only as
// values and titles.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sarstat_cli::plots {

using Json = nlohmann::ordered_json;

// A field of the data and the title an axis, legend or tooltip gives it.
struct Field {
  std::string field;
  std::string title;
};

// How points are coloured: by a nominal field (classes, each its own colour
// and shape), a quantitative one (a response, on a sequential scale), or not.
struct Colour {
  enum class Kind { None, Nominal, Quantitative } kind = Kind::None;
  Field by;
  std::vector<std::string> order;  // Nominal: the classes in the legend's order; empty: sorted
};

struct ScatterOptions {
  Colour colour;
  std::vector<Field> tooltip;  // shown on hover, in this order
  bool identityLine = false;   // y = x over the range of both axes (observed against predicted)
  bool zeroLine = false;       // y = 0 (residuals)
  bool labels = false;         // write the "name" field beside each point (loadings)
  bool sameScale = false;      // x and y over one range (observed against predicted)
  int width = 420, height = 360;
};

// Points of `values` at (x, y); zoom and pan with the mouse.
Json Scatter(const Json& values, const Field& x, const Field& y, const ScatterOptions& options);

// A histogram of one quantitative field.
Json Histogram(const Json& values, const Field& x, int maxBins = 30, int width = 360,
               int height = 220);

// One histogram per value of `group`, each over its own range, in rows of
// `columns` small plots. The groups marked in `discrete` (a few whole-number
// values, such as counts of donors or rings) get a bar for each value instead
// of bins, which would put two values into one bar.
Json SmallHistograms(const Json& values, const Field& x, const std::string& groupField,
                     const std::vector<std::string>& groups, const std::vector<bool>& discrete,
                     int columns = 4);

// Bars of y for each category x (kept in the order of the data), with error
// bars from yLow to yHigh when those fields are named. With `line` the values
// are drawn as a line with a band instead (a spectrum, for many categories).
struct BarOptions {
  std::string yLow, yHigh;  // fields of the error bar's ends; empty: none
  bool line = false;
  std::vector<Field> tooltip;
  int width = 520, height = 300;
};
Json Bars(const Json& values, const Field& x, const Field& y, const BarOptions& options);

// A heat map: a cell at (x, y) coloured by `value`, which is written in the
// cell when `text` is set. A diverging scale over [-1, 1] with `correlation`.
struct HeatmapOptions {
  bool correlation = false;
  bool text = true;
  int cell = 36;  // cell size in pixels
};
Json Heatmap(const Json& values, const Field& x, const Field& y, const Field& value,
             const std::vector<std::string>& order, const HeatmapOptions& options);

// Lines of y against x, one per value of `series`, with a point at each x.
Json Lines(const Json& values, const Field& x, const Field& y, const Field& series, int width = 420,
           int height = 300);

// The smallest and largest finite number of `field` over several fields'
// values, as [low, high]; [0, 1] when there is none.
std::pair<double, double> Range(const Json& values, const std::vector<std::string>& fields);

}  // namespace sarstat_cli::plots
