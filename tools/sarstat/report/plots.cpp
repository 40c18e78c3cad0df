/*
 * Turns rows of flat data into Vega-Lite chart specifications, built as JSON values and handed
 * back to the caller; nothing is drawn here. Each chart function puts the rows once at the top of
 * its specification, where layers and small plots inherit them, then adds marks, encodings and the
 * shared config. Layers are painted in the order they are pushed, so that order decides what lies
 * on top. Binning, counting and filtering are left to Vega-Lite; the rows are read here just to
 * fix the axis ranges of a scatter plot. No state is kept between calls.
 */
#include "plots.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sarstat_cli::plots {

namespace {

constexpr const char* kSchema = "https://vega.github.io/schema/vega-lite/v6.json";
// Ten colours that stay apart for the colour-blind too (Tableau 10); the
// classes also differ in shape.
constexpr const char* kClassScheme = "tableau10";

// The start of a single or layered view. Width and height are those of the plotting area in
// pixels, without axes, legend and titles. The caller still has to add the data, a mark or layers,
// and the config.
Json Base(int width, int height) {
  return {{"$schema", kSchema}, {"width", width}, {"height", height}};
}

// With `zero` false the axis fits the data, so values from 95 to 99 fill the plot. Bars passes
// true, since the length of a bar is read from 0.
Json Quantitative(const Field& f, bool zero = false) {
  return {{"field", f.field},
          {"type", "quantitative"},
          {"title", f.title},
          {"scale", {{"zero", zero}}}};
}

// Starts from an explicit array so that an empty list gives [] and not null. The order of `fields`
// is the order of the lines in the tooltip.
Json Tooltip(const std::vector<Field>& fields) {
  Json out = Json::array();
  for (const Field& f : fields) out.push_back({{"field", f.field}, {"title", f.title}});
  return out;
}

// The config every plot shares: readable axis labels, titles that wrap.
Json Config() {
  return {{"axis", {{"labelFontSize", 11}, {"titleFontSize", 12}, {"labelLimit", 180}}},
          {"legend", {{"labelLimit", 200}}},
          {"view", {{"stroke", "#ccc"}}}};
}

}  // namespace

// One pass over the rows; an absent key, a value that is not a number, NaN and infinity are passed
// over. Rows {x: 2, y: 7} and {x: null, y: 3} with the fields x and y give [2, 7].
std::pair<double, double> Range(const Json& values, const std::vector<std::string>& fields) {
  // The ends start the wrong way round, so the first finite number sets both.
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (const Json& v : values) {
    for (const std::string& f : fields) {
      if (v.contains(f) && v[f].is_number()) {
        const double x = v[f].get<double>();
        if (std::isfinite(x)) {
          low = std::min(low, x);
          high = std::max(high, x);
        }
      }
    }
  }
  // Still the wrong way round means that no finite number was found. Returning [0, 1] keeps
  // infinities, which JSON cannot hold, out of the axis domains.
  if (low > high) return {0.0, 1.0};
  return {low, high};
}

// Puts together up to four layers: identity line, zero line, points, names. The encoding of the
// points is finished first, because the names reuse its x and y.
Json Scatter(const Json& values, const Field& x, const Field& y, const ScatterOptions& o) {
  Json points = {
      {"mark", {{"type", "point"}, {"filled", true}, {"size", 36}, {"opacity", 0.75}}},
      {"params", Json::array({{{"name", "zoom"}, {"select", "interval"}, {"bind", "scales"}}})},
      {"encoding", {{"x", Quantitative(x)}, {"y", Quantitative(y)}}}};
  // A reference into `points`. Adding another key to `points` itself could move its members and
  // leave `e` dangling, so from here on just the encoding grows.
  Json& e = points["encoding"];
  if (o.colour.kind == Colour::Kind::Nominal) {
    e["color"] = {{"field", o.colour.by.field},
                  {"type", "nominal"},
                  {"title", o.colour.by.title},
                  {"scale", {{"scheme", kClassScheme}}}};
    // Shape reads the same field as colour, under the same title and domain, which lets Vega-Lite
    // merge the two into one legend.
    e["shape"] = {{"field", o.colour.by.field}, {"type", "nominal"}, {"title", o.colour.by.title}};
    if (!o.colour.order.empty()) {
      e["color"]["scale"]["domain"] = o.colour.order;
      e["shape"]["scale"] = {{"domain", o.colour.order}};
    }
  } else if (o.colour.kind == Colour::Kind::Quantitative) {
    e["color"] = {{"field", o.colour.by.field},
                  {"type", "quantitative"},
                  {"title", o.colour.by.title},
                  {"scale", {{"scheme", "viridis"}}}};
  }
  if (!o.tooltip.empty()) e["tooltip"] = Tooltip(o.tooltip);
  if (o.sameScale) {
    const auto [low, high] = Range(values, {x.field, y.field});
    // Keeps the outermost points off the frame: a range of 2 to 7 gives a pad of 0.15 and the
    // domain [1.85, 7.15] on both axes.
    const double pad = 0.03 * (high - low);
    e["x"]["scale"]["domain"] = {low - pad, high + pad};
    e["y"]["scale"]["domain"] = {low - pad, high + pad};
  }
  if (o.labels) {
    // Room for the names written right of the points.
    const auto [xLow, xHigh] = Range(values, {x.field});
    const auto [yLow, yHigh] = Range(values, {y.field});
    const double xPad = 0.06 * (xHigh - xLow), yPad = 0.06 * (yHigh - yLow);
    // Names run to the right of their points, so that side gets four times the padding: x from -1
    // to 1 gives an xPad of 0.12 and the domain [-1.12, 1.48]. These domains replace the shared
    // one from `sameScale` when both options are set.
    e["x"]["scale"]["domain"] = {xLow - xPad, xHigh + 4 * xPad};
    e["y"]["scale"]["domain"] = {yLow - yPad, yHigh + yPad};
  }
  Json layers = Json::array();
  if (o.identityLine) {
    // Two rows, (low, low) and (high, high), are enough, as x and y both read `v`. The layer's own
    // data take the place of the rows at the top.
    const auto [low, high] = Range(values, {x.field, y.field});
    layers.push_back({{"data", {{"values", Json::array({{{"v", low}}, {{"v", high}}})}}},
                      {"mark", {{"type", "line"}, {"color", "#888"}, {"strokeDash", {4, 4}}}},
                      {"encoding",
                       {{"x", {{"field", "v"}, {"type", "quantitative"}}},
                        {"y", {{"field", "v"}, {"type", "quantitative"}}}}}});
  }
  if (o.zeroLine) {
    // A rule with y alone spans the full width of the plot.
    layers.push_back({{"data", {{"values", Json::array({{{"v", 0}}})}}},
                      {"mark", {{"type", "rule"}, {"color", "#888"}, {"strokeDash", {4, 4}}}},
                      {"encoding", {{"y", {{"field", "v"}, {"type", "quantitative"}}}}}});
  }
  // Pushes a copy, so a later change to `e` would not reach this layer.
  layers.push_back(points);
  if (o.labels) {
    // Takes over x and y whole, scale included, so each name starts 5 pixels right of its point.
    // The rows need a `name` field for this.
    layers.push_back(
        {{"mark",
          {{"type", "text"}, {"align", "left"}, {"dx", 5}, {"fontSize", 10}, {"limit", 120}}},
         {"encoding",
          {{"x", e["x"]}, {"y", e["y"]}, {"text", {{"field", "name"}, {"type", "nominal"}}}}}});
  }
  Json spec = Base(o.width, o.height);
  spec["data"] = {{"values", values}};
  spec["layer"] = layers;
  spec["config"] = Config();
  return spec;
}

// Each row counts as one compound. `maxBins` is an upper limit: Vega-Lite picks round bin edges
// and may use fewer bins.
Json Histogram(const Json& values, const Field& x, int maxBins, int width, int height) {
  Json spec = Base(width, height);
  spec["data"] = {{"values", values}};
  spec["mark"] = {{"type", "bar"}, {"tooltip", true}};
  spec["encoding"] = {
      {"x", {{"field", x.field}, {"bin", {{"maxbins", maxBins}}}, {"title", x.title}}},
      {"y", {{"aggregate", "count"}, {"title", "compounds"}}}};
  spec["config"] = Config();
  return spec;
}

// `discrete` runs parallel to `groups` but may be shorter; groups past its end are binned. The
// rows are stored once and each small plot filters its own group from them, so many groups do not
// multiply the data.
Json SmallHistograms(const Json& values, const Field& x, const std::string& groupField,
                     const std::vector<std::string>& groups, const std::vector<bool>& discrete,
                     int columns) {
  Json plots = Json::array();
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const std::string& g = groups[k];
    Json xAxis = {{"field", x.field}, {"bin", {{"maxbins", 20}}}, {"title", nullptr}};
    if (k < discrete.size() && discrete[k]) {
      xAxis = {{"field", x.field},
               {"type", "ordinal"},
               {"title", nullptr},
               {"axis", {{"labelAngle", 0}, {"labelOverlap", "greedy"}}}};
    }
    plots.push_back(
        {{"width", 200},
         {"height", 120},
         {"title", {{"text", g}, {"fontSize", 12}, {"limit", 210}}},
         {"transform", Json::array({{{"filter", {{"field", groupField}, {"equal", g}}}}})},
         {"mark", {{"type", "bar"}, {"tooltip", true}}},
         {"encoding", {{"x", xAxis}, {"y", {{"aggregate", "count"}, {"title", "n"}}}}}});
  }
  // Does not start from Base, as a concatenation has no width and height of its own. Plots wrap
  // after `columns`: 10 groups in 4 columns make 3 rows.
  Json spec = {{"$schema", kSchema},
               {"data", {{"values", values}}},
               {"columns", columns},
               {"concat", plots},
               {"config", Config()}};
  return spec;
}

Json Bars(const Json& values, const Field& x, const Field& y, const BarOptions& o) {
  // The null sort keeps the order of the data; by default Vega-Lite would sort the categories.
  Json xAxis = {{"field", x.field}, {"type", "nominal"}, {"title", x.title}, {"sort", nullptr}};
  Json layers = Json::array();
  // Both ends are needed: naming just one of the two fields draws no errors.
  const bool errors = !o.yLow.empty() && !o.yHigh.empty();
  if (o.line) {
    xAxis["axis"] = {{"labelAngle", -60}, {"labelOverlap", "parity"}};
    if (errors) {
      // The band goes in before the line, which is then painted over it.
      layers.push_back({{"mark", {{"type", "area"}, {"opacity", 0.3}}},
                        {"encoding",
                         {{"x", xAxis},
                          {"y", {{"field", o.yLow}, {"type", "quantitative"}, {"title", y.title}}},
                          {"y2", {{"field", o.yHigh}}}}}});
    }
    layers.push_back({{"mark", {{"type", "line"}, {"point", true}}},
                      {"encoding", {{"x", xAxis}, {"y", Quantitative(y, true)}}}});
  } else {
    xAxis["axis"] = {{"labelAngle", -45}};
    layers.push_back({{"mark", "bar"}, {"encoding", {{"x", xAxis}, {"y", Quantitative(y, true)}}}});
    // The rules come after the bars, which would otherwise cover the part of each rule that lies
    // inside its bar.
    if (errors) {
      layers.push_back({{"mark", {{"type", "rule"}, {"color", "#333"}}},
                        {"encoding",
                         {{"x", xAxis},
                          {"y", {{"field", o.yLow}, {"type", "quantitative"}}},
                          {"y2", {{"field", o.yHigh}}}}}});
    }
  }
  // Both branches have pushed at least one layer, so back() is valid.
  if (!o.tooltip.empty()) layers.back()["encoding"]["tooltip"] = Tooltip(o.tooltip);
  Json spec = Base(o.width, o.height);
  spec["data"] = {{"values", values}};
  spec["layer"] = layers;
  spec["config"] = Config();
  return spec;
}

Json Heatmap(const Json& values, const Field& x, const Field& y, const Field& value,
             const std::vector<std::string>& order, const HeatmapOptions& o) {
  // The map is square because `order` serves both axes: 5 names at 36 pixels make 180 by 180. An
  // empty list still gets the size of one cell.
  const int side = o.cell * int(std::max<std::size_t>(order.size(), 1));
  Json spec = Base(side, side);
  // The redblue scheme runs from red to blue, so reversing it makes -1 blue and +1 red. The fixed
  // domain keeps 0 at the pale middle whatever range the data cover.
  Json scale = o.correlation ? Json{{"scheme", "redblue"}, {"domain", {-1, 1}}, {"reverse", true}}
                             : Json{{"scheme", "blues"}};
  Json encoding = {
      {"x",
       {{"field", x.field},
        {"type", "nominal"},
        {"title", x.title},
        {"sort", order},
        {"axis", {{"labelAngle", -45}}}}},
      {"y", {{"field", y.field}, {"type", "nominal"}, {"title", y.title}, {"sort", order}}}};
  // `encoding` holds the axes alone and is copied into each layer, so the colour and tooltip added
  // to the cells do not reach the text.
  Json cells = {{"mark", {{"type", "rect"}, {"tooltip", true}}}, {"encoding", encoding}};
  cells["encoding"]["color"] = {
      {"field", value.field}, {"type", "quantitative"}, {"title", value.title}, {"scale", scale}};
  cells["encoding"]["tooltip"] = Tooltip({y, x, value});
  Json layers = Json::array({cells});
  if (o.text) {
    Json text = {{"mark", {{"type", "text"}, {"fontSize", 10}}}, {"encoding", encoding}};
    text["encoding"]["text"] = {
        {"field", value.field}, {"type", "quantitative"}, {"format", o.correlation ? ".2f" : "d"}};
    // Dark text on light cells, light text on dark ones.
    text["encoding"]["color"] = {
        {"condition",
         {{"test", o.correlation ? "abs(datum['" + value.field + "']) > 0.6"
                                 : "datum['" + value.field + "'] > 0"},
          {"value", o.correlation ? "white" : "black"}}},
        {"value", "black"}};
    layers.push_back(text);
  }
  spec["data"] = {{"values", values}};
  spec["layer"] = layers;
  spec["config"] = Config();
  return spec;
}

// x is ordinal: its values are evenly spaced, however far apart the numbers are. Mark and encoding
// stay at the top level of the result, and PlsReport relies on that when it turns the plot into a
// layered one.
Json Lines(const Json& values, const Field& x, const Field& y, const Field& series, int width,
           int height) {
  Json spec = Base(width, height);
  spec["data"] = {{"values", values}};
  spec["mark"] = {{"type", "line"}, {"point", true}, {"tooltip", true}};
  spec["encoding"] = {{"x",
                       {{"field", x.field},
                        {"type", "ordinal"},
                        {"title", x.title},
                        {"axis", {{"labelAngle", 0}}}}},
                      {"y", Quantitative(y)},
                      {"color",
                       {{"field", series.field},
                        {"type", "nominal"},
                        {"title", series.title},
                        {"scale", {{"scheme", kClassScheme}}}}}};
  spec["config"] = Config();
  return spec;
}

}  // namespace sarstat_cli::plots
