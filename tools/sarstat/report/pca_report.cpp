// pca's report: scree plot, scores, loadings and the projected compounds.
#include <algorithm>

#include <fmt/format.h>

#include "plots.hpp"
#include "reports.hpp"
#include "text_table.hpp"

namespace sarstat_cli {

namespace {

using Json = nlohmann::ordered_json;
using report_detail::CsvColumn;
using report_detail::CsvRows;
using report_detail::Percent;

constexpr std::size_t kMostLoadingLabels = 40;  // beyond this, names only on hover

// How the scores are coloured: by the classes when named, else by the response.
plots::Colour ScoreColour(const Json& data) {
  // Classes win when both columns are named. The fields "class" and "response" must match those
  // PcaReport gives the score rows. The order of the classes is left empty here and filled by
  // PcaReport once the scores are read.
  if (!data["classes_column"].is_null()) {
    return {plots::Colour::Kind::Nominal, {"class", data["classes_column"].get<std::string>()}, {}};
  }
  if (!data["response_column"].is_null()) {
    return {plots::Colour::Kind::Quantitative,
            {"response", data["response_column"].get<std::string>()},
            {}};
  }
  return {};
}

}  // namespace

// The number of reported components decides how much is drawn: one gives only the scree plot, two
// add the PC1-PC2 pair, three or more also PC1-PC3. An empty projectionCsv leaves out the crosses
// and the section on new compounds.
ReportPage PcaReport(const Json& results, const std::string& scoresCsv,
                     const std::string& projectionCsv) {
  const Json& data = results["data"];
  const Json& components = results["components"];
  const std::size_t shown = components.size();
  ReportPage page;
  page.command = "pca";
  page.title = "sarstat pca: " + data.value("file", std::string());
  page.facts = DataFacts(data, &results["scaling"]);
  page.facts.emplace_back(
      "Numerical rank",
      fmt::format("{} (eigenvalues above {})", results["numerical_rank"].get<int>(),
                  Number(results["rank_tolerance"].get<double>())));
  page.facts.emplace_back("Total variance", Number(results["total_variance"].get<double>()));

  // Scree plot: each component's share of the variance and the running total.
  Json scree = Json::array();
  std::vector<std::string> titles;  // "PC1 (42.1 %)"
  for (const Json& c : components) {
    // Fractions become percentages for the chart, so 0.421 is drawn as 42.1. The components table
    // below reads the original entries and keeps the fractions.
    scree.push_back({{"component", fmt::format("PC{}", c["component"].get<int>())},
                     {"variance", 100.0 * c["variance_fraction"].get<double>()},
                     {"cumulative", 100.0 * c["cumulative_fraction"].get<double>()},
                     {"eigenvalue", c["eigenvalue"]}});
    // titles is indexed from 0, so PC2's title is titles[1]; the score and loading plots take
    // their axis titles from here.
    titles.push_back(fmt::format("PC{} ({})", c["component"].get<int>(),
                                 Percent(c["variance_fraction"].get<double>())));
  }
  Json screeSpec = plots::Bars(scree, {"component", "component"}, {"variance", "% of the variance"},
                               {"",
                                "",
                                false,
                                {{"component", "component"},
                                 {"eigenvalue", "eigenvalue"},
                                 {"variance", "% of the variance"},
                                 {"cumulative", "cumulative %"}},
                                420,
                                280});
  screeSpec["layer"][0]["encoding"]["x"]["axis"]["labelAngle"] = 0;
  // The line is a second layer over the bars and uses the same component field for x. The null
  // sort keeps the data's order, since sorting by name would put PC10 before PC2.
  screeSpec["layer"].push_back(
      {{"mark", {{"type", "line"}, {"point", true}, {"color", "#d62728"}}},
       {"encoding",
        {{"x", {{"field", "component"}, {"type", "nominal"}, {"sort", nullptr}}},
         {"y",
          {{"field", "cumulative"},
           {"type", "quantitative"},
           {"title", "cumulative %"},
           {"scale", {{"domain", {0, 100}}}}}}}}});
  // Layers share their scales by default. Independent y scales give the line its own axis from 0
  // to 100, so small components are not flattened by the cumulative total.
  screeSpec["resolve"] = {{"scale", {{"y", "independent"}}}};
  ReportSection variance{"Variance explained", {}, {}, {}};
  variance.plots.push_back({"scree", "Scree plot",
                            "Bars: each component's % of the total variance (left axis); line: "
                            "the cumulative % (right axis).",
                            screeSpec});
  variance.tables.push_back(TableOf("Components", components,
                                    {{"component", "component"},
                                     {"eigenvalue", "eigenvalue"},
                                     {"variance_fraction", "variance fraction"},
                                     {"cumulative_fraction", "cumulative fraction"},
                                     {"score_sd", "score sd"}}));
  page.sections.push_back(std::move(variance));

  // Scores and loadings of components 1-2 and 1-3.
  std::vector<CsvColumn> fields;
  // The component fields must come first in the list: the projection below copies exactly these
  // leading entries.
  for (std::size_t k = 1; k <= std::min<std::size_t>(shown, 3); ++k) {
    fields.push_back({fmt::format("PC{}", k), fmt::format("pc{}", k)});
  }
  if (!data["response_column"].is_null()) {
    fields.push_back({data["response_column"].get<std::string>(), "response"});
  }
  if (!data["classes_column"].is_null()) {
    // The extra false sets this column apart from the others; its values are read back as strings
    // when the classes are put in order.
    fields.push_back({data["classes_column"].get<std::string>(), "class", false});
  }
  const Json scores = CsvRows(scoresCsv, fields);
  Json projected = Json::array();
  if (!projectionCsv.empty()) {
    // Takes only the component fields, so projected compounds carry no response or class. They
    // have their two distances to the model instead.
    std::vector<CsvColumn> p(fields.begin(),
                             fields.begin() + std::ptrdiff_t(std::min<std::size_t>(shown, 3)));
    p.push_back({"score_distance", "score_distance"});
    p.push_back({"residual_distance", "residual_distance"});
    projected = CsvRows(projectionCsv, p);
  }
  const std::string id = data["id_column"].is_null() ? "row" : data["id_column"].get<std::string>();
  ReportSection scoresSection{"Scores and loadings", {}, {}, {}};
  // The plot loop further down starts at the second component and so does not run here; this note
  // explains the gap.
  if (shown < 2) {
    scoresSection.notes.push_back(
        "Only one component is reported, so there are no score or loading plots.");
  }
  plots::Colour colour = ScoreColour(data);
  if (colour.kind == plots::Colour::Kind::Nominal) {
    // The classes in the order the table first gives them.
    for (const Json& s : scores) {
      const std::string label = s["class"].get<std::string>();
      // A label is added only the first time it is met, so rows labelled B, A, B give the order B,
      // A. The colours then follow the table and not the alphabet.
      if (std::find(colour.order.begin(), colour.order.end(), label) == colour.order.end()) {
        colour.order.push_back(label);
      }
    }
  }
  Json loadings = Json::array();
  for (const Json& v : results["variables"]) {
    Json point = {{"name", v["name"]}};
    for (std::size_t k = 0; k < std::min<std::size_t>(shown, 3); ++k) {
      // Each component stores its loadings under the variable's name. The field is numbered from 1
      // to match the scores' pc1 to pc3, which lets one pair of axis fields serve both plots.
      point[fmt::format("pc{}", k + 1)] = components[k]["loadings"][v["name"].get<std::string>()];
    }
    loadings.push_back(std::move(point));
  }
  // PC1 is always on the x axis and second is on the y axis. With four or more components the loop
  // still ends at the third.
  for (std::size_t second = 2; second <= std::min<std::size_t>(shown, 3); ++second) {
    const plots::Field x{"pc1", titles[0]}, y{fmt::format("pc{}", second), titles[second - 1]};
    plots::ScatterOptions o;
    o.colour = colour;
    o.tooltip = {{"name", id}, x, y};
    // The colouring field goes into the tooltip only if there is one; otherwise the entry would
    // name a field the rows lack.
    if (colour.kind != plots::Colour::Kind::None) o.tooltip.push_back(colour.by);
    Json spec = plots::Scatter(scores, x, y, o);
    if (!projected.empty()) {
      // The new compounds bring their own data but use the same field names, so they land on the
      // scores' axes. Their fixed black colour keeps them out of the class or response colouring.
      spec["layer"].push_back(
          {{"data", {{"values", projected}}},
           {"mark",
            {{"type", "point"},
             {"shape", "cross"},
             {"filled", true},
             {"size", 90},
             {"color", "black"}}},
           {"encoding",
            {{"x", {{"field", x.field}, {"type", "quantitative"}}},
             {"y", {{"field", y.field}, {"type", "quantitative"}}},
             {"tooltip",
              Json::array({{{"field", "name"}, {"title", "new compound"}},
                           {{"field", "score_distance"}, {"title", "score distance"}},
                           {{"field", "residual_distance"}, {"title", "residual distance"}}})}}}});
    }
    scoresSection.plots.push_back(
        {fmt::format("scores-1-{}", second), fmt::format("Scores, PC1 and PC{}", second),
         std::string("One point per compound (centred scores); hover for its name, drag to pan, "
                     "scroll to zoom.") +
             (projected.empty() ? "" : " Black crosses: the new compounds projected."),
         spec});
    // Separate options, because loadings are weights per descriptor and have no class or response
    // to colour by. Names are drawn for up to 40 descriptors; the tooltip gives them in any case.
    plots::ScatterOptions l;
    l.labels = loadings.size() <= kMostLoadingLabels;
    l.tooltip = {{"name", "descriptor"}, x, y};
    l.zeroLine = true;
    scoresSection.plots.push_back({fmt::format("loadings-1-{}", second),
                                   fmt::format("Loadings, PC1 and PC{}", second),
                                   "One point per descriptor: its weight in each component.",
                                   plots::Scatter(loadings, x, y, l)});
  }
  ReportTable loadingTable{"Loadings", {"descriptor"}, {}};
  // The table goes up to five components where the plots stop at three. This limit and the one in
  // the row loop below must stay the same, or cells and headings no longer line up.
  for (std::size_t k = 0; k < std::min<std::size_t>(shown, 5); ++k) {
    loadingTable.header.push_back(fmt::format("PC{}", k + 1));
  }
  for (const Json& v : results["variables"]) {
    std::vector<Json> row{v["name"]};
    for (std::size_t k = 0; k < std::min<std::size_t>(shown, 5); ++k) {
      row.push_back(components[k]["loadings"][v["name"].get<std::string>()]);
    }
    loadingTable.rows.push_back(std::move(row));
  }
  scoresSection.tables.push_back(std::move(loadingTable));
  page.sections.push_back(std::move(scoresSection));

  // Empty both without a projection and when its CSV yields no rows. results["projection"] is read
  // only inside this branch, so it may be absent otherwise.
  if (!projected.empty()) {
    const Json& p = results["projection"];
    ReportSection model{"New compounds", {}, {}, {}};
    model.notes.push_back(fmt::format(
        "{} new compounds from {} projected onto components 1 to {}. Score distance: {}. "
        "Residual distance: {}.",
        p["compounds"].size(), p["data"].value("file", std::string()), p["components"].get<int>(),
        p["score_distance"].get<std::string>(), p["residual_distance"].get<std::string>()));
    plots::ScatterOptions o;
    o.tooltip = {{"name", "new compound"},
                 {"score_distance", "score distance"},
                 {"residual_distance", "residual distance"}};
    Json spec = plots::Scatter(projected, {"score_distance", "score distance"},
                               {"residual_distance", "residual distance"}, o);
    // The largest distances among the training compounds, for comparison.
    spec["layer"].push_back(
        {{"data",
          {{"values", Json::array({{{"s", p["training_largest_score_distance"]},
                                    {"r", p["training_largest_residual_distance"]}}})}}},
         {"layer",
          Json::array({{{"mark", {{"type", "rule"}, {"color", "#d62728"}, {"strokeDash", {4, 4}}}},
                        {"encoding", {{"x", {{"field", "s"}, {"type", "quantitative"}}}}}},
                       {{"mark", {{"type", "rule"}, {"color", "#d62728"}, {"strokeDash", {4, 4}}}},
                        {"encoding", {{"y", {{"field", "r"}, {"type", "quantitative"}}}}}}})}});
    bool residuals = false;
    // The comparison with 0 is exact, so one residual distance that is merely tiny keeps the
    // ordinary axis.
    for (const Json& c : projected) residuals |= c["residual_distance"] != 0.0;
    // Without this, data that are all 0 would leave the y axis no range of its own. The rules were
    // appended after the points, so layer 0 is still the scatter.
    if (!residuals) {
      // Every residual is 0 (the components span every column): one axis is enough.
      spec["layer"][0]["encoding"]["y"]["scale"] = {{"domain", {0, 1}}};
      model.notes.push_back(
          "Every residual distance is 0: the components kept span the descriptors' space.");
    }
    model.plots.push_back({"distances", "Distances of the new compounds to the model",
                           "Dashed red lines: the largest distances among the training "
                           "compounds; a compound beyond them lies outside the model.",
                           spec});
    // Built from the same rows as the plot, so each point has its line in the table.
    ReportTable t = TableOf("New compounds", projected,
                            {{"name", "compound"},
                             {"score_distance", "score distance"},
                             {"residual_distance", "residual distance"}});
    model.tables.push_back(std::move(t));
    page.sections.push_back(std::move(model));
  }
  return page;
}

}  // namespace sarstat_cli
