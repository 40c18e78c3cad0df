// da's report: the classification tables, the compounds on the discriminant
// functions and their distances to the class means.
#include <algorithm>

#include <fmt/format.h>

#include "plots.hpp"
#include "reports.hpp"
#include "text_table.hpp"

namespace sarstat_cli {

namespace {

using Json = nlohmann::ordered_json;
using report_detail::CsvRows;

// Stands in for an empty class label in the plotted points, in the distance rows and in the colour
// domain. The plots match these by text, so they must share this one constant for unclassified
// compounds to get their colour.
constexpr const char* kNoClass = "(no class)";

// The table {actual: {assigned: count}} as heat-map cells, the labels in order.
Json ClassCells(const Json& table, std::vector<std::string>& labels) {
  // Starting from an explicit array keeps an empty table as [] rather than null. The labels come
  // from the outer keys alone: an assigned class that has no row of its own yields cells but adds
  // no label. The ordered JSON type keeps the order in which the table was written.
  Json cells = Json::array();
  labels.clear();
  for (const auto& [actual, row] : table.items()) {
    labels.push_back(actual);
    for (const auto& [assigned, n] : row.items()) {
      cells.push_back({{"actual", actual}, {"assigned", assigned}, {"n", n}});
    }
  }
  return cells;
}

// The rows follow the training rates, and each label is then looked up in the validation rates.
// That lookup goes through a const operator[], which cannot insert a missing key, so both objects
// must hold the same labels. Rates are copied as JSON values without conversion to a number.
ReportTable RatesTable(const Json& results) {
  ReportTable t{"Correct classification rates", {"class", "training", "validation"}, {}};
  for (const auto& [label, rate] : results["training"]["class_rates"].items()) {
    t.rows.push_back({label, rate, results["validation"]["class_rates"][label]});
  }
  t.rows.push_back({"all", results["training"]["rate"], results["validation"]["rate"]});
  return t;
}

}  // namespace

// Builds the page from three sources that must come from the same run: the results JSON, the table
// the descriptors were read from, and the text of the distances CSV. The JSON is read through
// const references, so the keys indexed here have to exist; "file" is the exception, with an empty
// default.
ReportPage DaReport(const Json& results, const HostTable& table, const std::string& distancesCsv) {
  const Json& data = results["data"];
  const std::string classes = results["classes_column"].get<std::string>();
  // Used only as the tooltip title for a compound's name, so a table without an id column shows
  // "row" there.
  const std::string id = data["id_column"].is_null() ? "row" : data["id_column"].get<std::string>();
  ReportPage page;
  page.command = "da";
  page.title = "sarstat da: " + classes + " in " + data.value("file", std::string());
  page.facts = DataFacts(data);
  page.facts.emplace_back("Selection", results["selection"]["text"].get<std::string>());
  std::string selected;
  for (const Json& s : results["selection"]["selected"]) {
    selected += (selected.empty() ? "" : ", ") + s.get<std::string>();
  }
  page.facts.emplace_back("Descriptors selected", selected);
  page.facts.emplace_back("Validation", results["validation"]["text"].get<std::string>());
  if (results["unclassified_compounds"].get<int>() > 0) {
    page.facts.emplace_back("Compounds without a class",
                            fmt::format("{} (assigned, not used to fit)",
                                        results["unclassified_compounds"].get<int>()));
  }

  ReportSection classification{"Classification", {}, {}, {}};
  classification.notes.push_back(
      "Rows: the class a compound belongs to; columns: the class it is assigned to. The "
      "diagonal holds the compounds classified correctly.");
  // The word serves twice: as the key into the results and as the start of the plot's name, giving
  // "training-table" and "validation-table".
  for (const char* which : {"training", "validation"}) {
    std::vector<std::string> labels;
    const Json cells = ClassCells(results[which]["table"], labels);
    plots::HeatmapOptions o;
    // Up to 8 classes get cells of 56; from 9 on they shrink to 30 to hold down the size of the
    // map.
    o.cell = labels.size() <= 8 ? 56 : 30;
    // The rate may be null, and get<double>() would throw on that, so the caption is then left
    // empty.
    const Json& rate = results[which]["rate"];
    classification.plots.push_back(
        {std::string(which) + "-table",
         std::string(which) == "training" ? "Training classification" : "Validation classification",
         rate.is_null() ? std::string()
                        : fmt::format("{} of the compounds classified correctly.",
                                      report_detail::Percent(rate.get<double>())),
         plots::Heatmap(cells, {"assigned", "assigned to"}, {"actual", "class"}, {"n", "compounds"},
                        labels, o)});
  }
  classification.tables.push_back(RatesTable(results));
  classification.tables.push_back(
      TableOf("Classes", results["classes"],
              {{"class", "class"}, {"label", "label"}, {"compounds", "compounds"}}));
  // The section is moved into the page, so anything added to it has to come before this line.
  page.sections.push_back(std::move(classification));

  // The scores of the compounds: each function's coefficients (for the
  // descriptors as read) times the compound's values.
  ReportSection functions{"Discriminant functions", {}, {}, {}};
  const Json& f = results["functions"];
  std::vector<std::string> names;
  // The names set the number of points. Position i must mean the same compound in the names, the
  // class cells and the column data read below, because the three are joined by index alone.
  table.data.GetRowsUsed(&names);
  Json points = Json::array();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& label = table.classes->cells[i];
    points.push_back({{"name", names[i]}, {"class", label.empty() ? kNoClass : label}});
  }
  std::vector<double> column;
  // At most two functions are scored, as the scatter plot has two axes; further ones still appear
  // in the tables.
  for (std::size_t k = 0; k < std::min<std::size_t>(f.size(), 2); ++k) {
    std::vector<double> score(names.size(), 0.0);
    // Columns are found by heading, and no constant term is added. With coefficients 0.6 and 0.8
    // and values 5 and 10, a compound scores 0.6 * 5 + 0.8 * 10 = 11.
    for (const auto& [descriptor, coefficient] : f[k]["coefficients"].items()) {
      for (std::int32_t c = 0; c < table.data.ColumnCount(); ++c) {
        if (table.data.GetColumnHeading(c) != descriptor) continue;
        table.data.GetColumnData(c, &column);
        for (std::size_t i = 0; i < names.size(); ++i) {
          score[i] += coefficient.get<double>() * column[i];
        }
      }
    }
    for (std::size_t i = 0; i < names.size(); ++i) points[i][fmt::format("f{}", k + 1)] = score[i];
  }
  // The sum covers all functions, including those not plotted. Eigenvalues 6, 3 and 1 give F1 a
  // share of 0.6 and F2 a share of 0.3. A sum of 0 gives a share of 0 instead of a division by
  // zero.
  double sum = 0.0;
  for (const Json& fn : f) sum += fn["eigenvalue"].get<double>();
  const auto title = [&](std::size_t k) {
    return fmt::format(
        "F{} ({} of the eigenvalues)", k + 1,
        report_detail::Percent(sum > 0 ? f[k]["eigenvalue"].get<double>() / sum : 0));
  };
  plots::Colour byClass{plots::Colour::Kind::Nominal, {"class", classes}, {}};
  for (const Json& c : results["classes"]) byClass.order.push_back(c["label"].get<std::string>());
  // Added only when such compounds exist, so that the legend has no entry without points. The
  // order also serves as the colour domain of the distance plot, which keeps a class in the same
  // colour there.
  if (results["unclassified_compounds"].get<int>() > 0) byClass.order.push_back(kNoClass);
  if (f.size() >= 2) {
    plots::ScatterOptions o;
    o.colour = byClass;
    o.tooltip = {{"name", id}, {"class", classes}, {"f1", "F1"}, {"f2", "F2"}};
    functions.plots.push_back({"functions", "Compounds on the first two discriminant functions",
                               "One point per compound, coloured by its class; hover for its "
                               "name, drag to pan, scroll to zoom.",
                               plots::Scatter(points, {"f1", title(0)}, {"f2", title(1)}, o)});
  } else if (f.size() == 1) {
    Json spec = plots::Histogram(points, {"f1", title(0)});
    spec["encoding"]["color"] = {{"field", "class"},
                                 {"type", "nominal"},
                                 {"title", classes},
                                 {"scale", {{"scheme", "tableau10"}, {"domain", byClass.order}}}};
    spec["mark"] = {{"type", "bar"}, {"opacity", 0.7}, {"tooltip", true}};
    // Vega-Lite stacks coloured bars by default; null makes each class start from zero, and the
    // reduced opacity keeps overlapping bars visible.
    spec["encoding"]["y"]["stack"] = nullptr;
    functions.plots.push_back({"functions", "Compounds on the discriminant function",
                               "Two classes give one function: the histogram of each class's "
                               "scores, overlaid.",
                               spec});
  }
  ReportTable coefficients{
      "Coefficients (unit length, for the descriptors as read)", {"descriptor"}, {}};
  for (const Json& fn : f)
    coefficients.header.push_back(fmt::format("F{}", fn["function"].get<int>()));
  // The first function supplies the descriptors and their order, so the others must hold the same
  // keys. Without the check, f[0] would be read from an empty array.
  if (!f.empty()) {
    for (const auto& [descriptor, c] : f[0]["coefficients"].items()) {
      std::vector<Json> row{descriptor};
      for (const Json& fn : f) row.push_back(fn["coefficients"][descriptor]);
      coefficients.rows.push_back(std::move(row));
    }
  }
  functions.tables.push_back(
      TableOf("Eigenvalues", f, {{"function", "function"}, {"eigenvalue", "eigenvalue"}}));
  functions.tables.push_back(std::move(coefficients));

  // Distances to the class means, from the --distances file.
  std::vector<report_detail::CsvColumn> fields{{classes, "class", false},
                                               {"assigned", "assigned", false}};
  // Maps a CSV heading to a short key made from the class number: class 2 with label "active" is
  // read from "distance active" into "d2".
  for (const Json& c : results["classes"]) {
    fields.push_back(
        {"distance " + c["label"].get<std::string>(), "d" + std::to_string(c["class"].get<int>())});
  }
  const Json rows = CsvRows(distancesCsv, fields);
  Json distances = Json::array();
  std::vector<std::string> means;
  for (const Json& c : results["classes"]) means.push_back(c["label"].get<std::string>());
  // Turns one row per compound into one point per compound and class mean: 100 compounds and 3
  // classes give 300 points. The key must be built exactly as in the field list above.
  for (const Json& row : rows) {
    for (const Json& c : results["classes"]) {
      const std::string key = "d" + std::to_string(c["class"].get<int>());
      distances.push_back(
          {{"name", row["name"]},
           {"class", row["class"].get<std::string>().empty() ? Json(kNoClass) : row["class"]},
           {"assigned", row["assigned"]},
           {"mean", c["label"]},
           {"distance", row[key]}});
    }
  }
  // Points sharing a class mean are spread by a random offset between 8 and 62 within a band of
  // 70, which leaves a gap between neighbouring bands. The offset carries no data and is drawn
  // when the plot is rendered. Zooming is bound to x alone, so the bands stay in place.
  Json spec = {
      {"$schema", "https://vega.github.io/schema/vega-lite/v6.json"},
      {"width", 460},
      {"height", {{"step", 70}}},
      {"data", {{"values", distances}}},
      {"transform", Json::array({{{"calculate", "random()"}, {"as", "jitter"}}})},
      {"mark", {{"type", "point"}, {"filled", true}, {"size", 20}, {"opacity", 0.6}}},
      {"params",
       Json::array(
           {{{"name", "zoom"}, {"select", "interval"}, {"bind", "scales"}, {"encodings", {"x"}}}})},
      {"encoding",
       {{"y",
         {{"field", "mean"}, {"type", "nominal"}, {"title", "mean of class"}, {"sort", means}}},
        {"yOffset",
         {{"field", "jitter"}, {"type", "quantitative"}, {"scale", {{"range", {8, 62}}}}}},
        {"x",
         {{"field", "distance"},
          {"type", "quantitative"},
          {"title", "distance to the class mean"}}},
        {"color",
         {{"field", "class"},
          {"type", "nominal"},
          {"title", classes},
          {"scale", {{"scheme", "tableau10"}, {"domain", byClass.order}}}}},
        {"tooltip", Json::array({{{"field", "name"}, {"title", id}},
                                 {{"field", "class"}, {"title", classes}},
                                 {{"field", "assigned"}, {"title", "assigned to"}},
                                 {{"field", "mean"}, {"title", "mean of class"}},
                                 {{"field", "distance"}, {"title", "distance"}}})}}}};
  functions.plots.push_back({"distances", "Distances to the class means",
                             "For each class mean, every compound's distance to it, coloured by "
                             "the compound's own class; a compound is assigned to the nearest "
                             "mean.",
                             spec});
  page.sections.push_back(std::move(functions));
  return page;
}

}  // namespace sarstat_cli
