// The HTML reports: escaping of names for HTML and for JSON inside <script>,
// and each command's plots holding the numbers its JSON report and CSV files
// give, on a small table whose compound and column names are all awkward.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command_line.hpp"
#include "reports.hpp"
#include "test_files.hpp"

namespace sarstat_cli {
namespace {

using Json = nlohmann::ordered_json;
using sarstat_cli_test::ReadFile;
using sarstat_cli_test::TempDir;

// Names that break HTML or a <script> element when written as they are.
const std::vector<std::string> kAwkward = {
    "<b>c&1</b>",       "c2 </script><!--",  "\xCE\xB1\xE2\x80\xA8\xCE\xB2",  // α U+2028 β
    "c\"4\"",           "O'Brien-5",         "para\xE2\x80\xA9graph",         // U+2029
    "&amp; already",    "</SCRIPT >",        "\xCE\x94\xCE\x94 8",            // ΔΔ 8
    "<!-- comment -->", "\\u003c backslash",
};

// Nine compounds, one (c"4") without a value of ΔHf; the descriptor values
// of the other eight are those of reference/report_correlation_reference.py.
constexpr const char* kTable =
    "id,pIC50 <\xC2\xB5M>,class,Mol&Wt,\"log \"\"P\"\"\",</script><!--x,\xCE\x94Hf\n"
    "<b>c&1</b>,5.13,a<b,301.7,2.31,0.137,-12.9\n"
    "c2 </script><!--,6.02,\xC3\x9F&\",288.4,1.87,0.411,-10.3\n"
    "\xCE\xB1\xE2\x80\xA8\xCE\xB2,7.41,a<b,412.9,3.05,0.255,-15.1\n"
    "\"c\"\"4\"\"\",6.50,\xC3\x9F&\",320.0,2.50,0.333,\n"
    "O'Brien-5,5.88,a<b,356.2,2.66,0.390,-11.7\n"
    "c6 & co,4.97,\xC3\x9F&\",275.3,1.42,0.178,-9.6\n"
    "c7,7.06,a<b,398.8,3.71,0.301,-14.2\n"
    "\xCE\x94\xCE\x94 8,6.35,\xC3\x9F&\",333.1,2.02,0.469,-13.3\n"
    "c9,6.71,\xC3\x9F&\",367.5,2.94,0.222,-12.1\n";

const std::vector<std::string> kDescriptors = {"Mol&Wt", "log \"P\"", "</script><!--x",
                                               "\xCE\x94Hf"};
constexpr const char* kResponse = "pIC50 <\xC2\xB5M>";

struct Ran {
  int status = -1;
  std::string out, err;
};

Ran Sarstat(std::vector<std::string> args) {
  args.insert(args.begin(), "sarstat");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::ostringstream out, err;
  Ran r;
  r.status = RunCommandLine(int(args.size()), argv.data(), out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// The --json results of a command, which must succeed.
Json Results(const std::vector<std::string>& args) {
  std::vector<std::string> all = args;
  all.push_back("--json");
  const Ran r = Sarstat(all);
  EXPECT_EQ(r.status, 0) << r.err;
  return Json::parse(r.out);
}

std::vector<double> Numbers(const Json& values, const std::string& field) {
  std::vector<double> out;
  for (const Json& v : values) out.push_back(v[field].get<double>());
  return out;
}

std::vector<std::string> Names(const Json& values, const std::string& field = "name") {
  std::vector<std::string> out;
  for (const Json& v : values) out.push_back(v[field].get<std::string>());
  return out;
}

// The plot's data: its top-level values (every plot kind here has them).
const Json& DataOf(const ReportPage& page, const std::string& id) {
  const ReportPlot* plot = page.FindPlot(id);
  if (!plot) throw std::runtime_error("no plot " + id);
  return plot->spec["data"]["values"];
}

// The JSON text inside <script type="application/json" id="report-plots">.
std::string PlotsJsonOf(const std::string& html) {
  const std::string open = "<script type=\"application/json\" id=\"report-plots\">";
  const std::size_t from = html.find(open);
  if (from == std::string::npos) return {};
  const std::size_t start = from + open.size();
  return html.substr(start, html.find("</script>", start) - start);
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// ---- Escaping ------------------------------------------------------------------

TEST(ReportEscaping, NamesSurviveHtmlAndScriptJson) {
  for (const std::string& name : kAwkward) {
    SCOPED_TRACE(name);
    const std::string html = HtmlEscape(name);
    EXPECT_EQ(html.find_first_of("<>\"'"), std::string::npos) << html;
    // Undoing the five entities gives the name back, & last.
    std::string back = html;
    for (const auto& [entity, c] :
         std::vector<std::pair<std::string, std::string>>{{"&lt;", "<"},
                                                          {"&gt;", ">"},
                                                          {"&quot;", "\""},
                                                          {"&#39;", "'"},
                                                          {"&#x2028;", "\xE2\x80\xA8"},
                                                          {"&#x2029;", "\xE2\x80\xA9"},
                                                          {"&amp;", "&"}}) {
      for (std::size_t at = back.find(entity); at != std::string::npos;
           at = back.find(entity, at + c.size())) {
        back.replace(at, entity.size(), c);
      }
    }
    EXPECT_EQ(back, name);

    const std::string script = ScriptJson(Json{{"name", name}});
    EXPECT_EQ(script.find_first_of("<>&"), std::string::npos) << script;
    EXPECT_EQ(script.find("\xE2\x80\xA8"), std::string::npos);
    EXPECT_EQ(script.find("\xE2\x80\xA9"), std::string::npos);
    EXPECT_EQ(Json::parse(script)["name"], name);
  }
}

TEST(ReportEscaping, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  const std::string bad = "file\xFF\xFE.csv";
  EXPECT_EQ(HtmlEscape(bad), "file\xEF\xBF\xBD\xEF\xBF\xBD.csv");
  EXPECT_EQ(Json::parse(ScriptJson(bad)).get<std::string>(), "file\xEF\xBF\xBD\xEF\xBF\xBD.csv");
}

TEST(ReportPage, EveryNameStaysInsideItsElement) {
  ReportPage page;
  page.command = "pca";
  page.title = kAwkward[1];
  Json values = Json::array();
  for (const std::string& name : kAwkward) {
    page.facts.emplace_back(name, name);
    values.push_back({{"name", name}, {"x", 0.1}, {"y", 1.0 / 3}});
  }
  ReportSection s{kAwkward[0], {kAwkward[7]}, {}, {}};
  s.plots.push_back({"points", kAwkward[9], kAwkward[3], {{"data", {{"values", values}}}}});
  ReportTable t{kAwkward[2], {kAwkward[5]}, {}};
  for (const std::string& name : kAwkward) t.rows.push_back({name});
  s.tables.push_back(t);
  page.sections.push_back(s);

  const std::string html = RenderReport(page);
  // The three script elements (plotting scripts, plot data, drawing) are
  // the only ones, and no name opens a comment or writes a raw separator.
  EXPECT_EQ(Count(Lower(html), "</script"), 3u);
  EXPECT_EQ(Count(html, "<!--"), 0u);
  // (The plotting scripts may hold U+2028 in their own strings.)
  EXPECT_EQ(Count(html, "\xE2\x80\xA8"), Count(ReportScripts(), "\xE2\x80\xA8"));
  for (const std::string& name : kAwkward) {
    if (name.find_first_of("<>&") != std::string::npos) {
      EXPECT_EQ(html.find(name), std::string::npos) << name;
    }
  }
  const Json plots = Json::parse(PlotsJsonOf(html));
  ASSERT_EQ(plots.size(), 1u);
  EXPECT_EQ(plots[0]["id"], "points");
  EXPECT_EQ(Names(plots[0]["spec"]["data"]["values"]), kAwkward);
}

TEST(ReportPage, HeaderCountsTheRowsAndColumnsAsTheTextReportDoes) {
  // Column b is constant and dropped; row r3 lacks c and is eliminated.
  TempDir dir;
  const std::string table = dir.Write(
      "t.csv", "id,a,b,c,y\nr1,0.1,5,1.5,1\nr2,0.4,5,2.5,2\nr3,0.35,5,,3\nr4,0.9,5,4.1,4\n");
  const Json results = Results({"pca", table, "--drop-constant", "--response", "y"});
  const auto facts = DataFacts(results["data"], &results["scaling"]);
  const auto fact = [&](const std::string& label) {
    for (const auto& [l, value] : facts) {
      if (l == label) return value;
    }
    return std::string("(none)");
  };
  EXPECT_EQ(fact("Rows"), "3 used of 4 requested, 1 dropped for a missing value");
  EXPECT_EQ(fact("Rows dropped"), "r3");
  EXPECT_EQ(fact("Columns used"), "2: a, c");
  EXPECT_EQ(fact("Columns dropped"), "b (constant)");
  EXPECT_EQ(fact("Response"), "y");
  EXPECT_EQ(fact("Scaling"), "auto");
}

// ---- Each command's plots --------------------------------------------------------

class ReportContents : public ::testing::Test {
 protected:
  TempDir dir;
  std::string table = dir.Write("awkward.csv", kTable);
  TableOptions Options() const {
    TableOptions o;
    o.file = table;
    o.columns.response = kResponse;
    o.columns.classes = "class";
    return o;
  }
};

TEST_F(ReportContents, DescribeHistogramsHoldEveryValueAndCorrelationsMatchNumpy) {
  const Json results = Results({"describe", table, "--response", kResponse, "--classes", "class"});
  std::ostringstream warnings;
  const HostTable read = ReadTable(Options(), TableLayout::ColumnValues, warnings);
  const ReportPage page = DescribeReport(results, read, Options());

  // Each column's values as describe counted them: ΔHf has 8, the others 9.
  const Json& values = DataOf(page, "histograms");
  std::vector<std::string> columns = kDescriptors;
  columns.push_back(kResponse);
  for (const std::string& column : columns) {
    std::vector<double> got;
    for (const Json& v : values) {
      if (v["column"] == column) got.push_back(v["value"].get<double>());
    }
    EXPECT_EQ(got.size(), column == "\xCE\x94Hf" ? 8u : 9u) << column;
  }
  std::vector<double> molWt;
  for (const Json& v : values) {
    if (v["column"] == "Mol&Wt") molWt.push_back(v["value"].get<double>());
  }
  EXPECT_THAT(
      molWt, ::testing::ElementsAre(301.7, 288.4, 412.9, 320.0, 356.2, 275.3, 398.8, 333.1, 367.5));

  // numpy.corrcoef over the eight complete rows, the response last
  // (reference/report_correlation_reference.py).
  const double reference[5][5] = {
      {1, 0.90849367004680603, 0.080466307240480678, -0.82245401857516676, 0.89400722261155174},
      {0.90849367004680615, 1, -0.052023272266448123, -0.7499411290877378, 0.76926150070955435},
      {0.080466307240480664, -0.052023272266448123, 1, -0.012774751801286888, 0.28774631787123101},
      {-0.82245401857516676, -0.7499411290877378, -0.012774751801286888, 1, -0.73177427334665246},
      {0.89400722261155174, 0.76926150070955424, 0.28774631787123106, -0.73177427334665235, 1}};
  const Json& cells = DataOf(page, "correlations");
  ASSERT_EQ(cells.size(), 25u);
  for (std::size_t a = 0; a < 5; ++a) {
    for (std::size_t b = 0; b < 5; ++b) {
      const Json& cell = cells[a * 5 + b];
      EXPECT_EQ(cell["row"], columns[a]);
      EXPECT_EQ(cell["column"], columns[b]);
      EXPECT_NEAR(cell["r"].get<double>(), reference[a][b], 1e-12) << a << "," << b;
    }
  }
}

TEST_F(ReportContents, PcaScoresLoadingsAndScreeAreTheResults) {
  const std::string scores = dir.Path("scores.csv");
  const Json results =
      Results({"pca", table, "--response", kResponse, "--classes", "class", "--scores", scores});
  const ReportPage page = PcaReport(results, ReadFile(scores), "");

  // The scores plot: one point per compound of --scores, its class as colour.
  const Json& points = DataOf(page, "scores-1-2");
  const Json csv =
      report_detail::CsvRows(ReadFile(scores), {{"PC1", "a"}, {"PC2", "b"}, {"PC3", "c"}});
  ASSERT_EQ(points.size(), 8u);  // c"4" lacks a value
  EXPECT_EQ(Names(points), Names(csv));
  EXPECT_EQ(Numbers(points, "pc1"), Numbers(csv, "a"));
  EXPECT_EQ(Numbers(points, "pc2"), Numbers(csv, "b"));
  EXPECT_EQ(Numbers(DataOf(page, "scores-1-3"), "pc3"), Numbers(csv, "c"));
  const Json& colour = page.FindPlot("scores-1-2")->spec["layer"][0]["encoding"]["color"];
  EXPECT_EQ(colour["field"], "class");
  EXPECT_EQ(colour["scale"]["domain"], Json({"a<b", "\xC3\x9F&\""}));

  // The loadings plot: one point per descriptor, the JSON's loadings.
  const Json& loadings = DataOf(page, "loadings-1-2");
  EXPECT_EQ(Names(loadings), kDescriptors);
  for (std::size_t v = 0; v < kDescriptors.size(); ++v) {
    EXPECT_EQ(loadings[v]["pc1"], results["components"][0]["loadings"][kDescriptors[v]]);
    EXPECT_EQ(loadings[v]["pc2"], results["components"][1]["loadings"][kDescriptors[v]]);
  }
  // The scree plot: each component's % of the variance and the running total.
  const Json& scree = DataOf(page, "scree");
  ASSERT_EQ(scree.size(), results["components"].size());
  for (std::size_t k = 0; k < scree.size(); ++k) {
    EXPECT_DOUBLE_EQ(scree[k]["variance"].get<double>(),
                     100 * results["components"][k]["variance_fraction"].get<double>());
    EXPECT_DOUBLE_EQ(scree[k]["cumulative"].get<double>(),
                     100 * results["components"][k]["cumulative_fraction"].get<double>());
  }
  EXPECT_DOUBLE_EQ(scree.back()["cumulative"].get<double>(), 100.0);
  EXPECT_EQ(page.FindPlot("distances"), nullptr);  // no --project
}

TEST_F(ReportContents, PcaProjectedCompoundsAreOnTheScoresPlotWithTheirDistances) {
  const std::string scores = dir.Path("scores.csv"), projection = dir.Path("projection.csv");
  const std::string fresh = dir.Write(
      "new.csv",
      "id,Mol&Wt,\"log \"\"P\"\"\",</script><!--x,\xCE\x94Hf\nnew </b>,340.2,2.4,0.3,-12.4\n");
  const Json results =
      Results({"pca", table, "--response", kResponse, "--exclude", "class", "--scores", scores,
               "--project", fresh, "--project-csv", projection});
  const ReportPage page = PcaReport(results, ReadFile(scores), ReadFile(projection));
  const Json& compound = results["projection"]["compounds"][0];
  const Json& layer = page.FindPlot("scores-1-2")->spec["layer"].back();
  ASSERT_EQ(layer["data"]["values"].size(), 1u);
  EXPECT_EQ(layer["data"]["values"][0]["name"], "new </b>");
  EXPECT_EQ(layer["data"]["values"][0]["pc1"], compound["scores"][0]);
  EXPECT_EQ(layer["data"]["values"][0]["pc2"], compound["scores"][1]);
  const Json& distances = DataOf(page, "distances");
  EXPECT_EQ(distances[0]["score_distance"], compound["score_distance"]);
  EXPECT_EQ(distances[0]["residual_distance"], compound["residual_distance"]);
  // Coloured by the response when no classes are named.
  EXPECT_EQ(page.FindPlot("scores-1-2")->spec["layer"][0]["encoding"]["color"]["type"],
            "quantitative");
}

TEST_F(ReportContents, NeighborsNearestDistancesAreTheFirstOfEachList) {
  const Json results =
      Results({"neighbors", table, "--exclude", std::string(kResponse) + ",class", "-k", "2"});
  const ReportPage page = NeighborsReport(results);
  const Json& nearest = DataOf(page, "nearest");
  ASSERT_EQ(nearest.size(), results["compounds"].size());
  for (std::size_t i = 0; i < nearest.size(); ++i) {
    EXPECT_EQ(nearest[i]["name"], results["compounds"][i]["name"]);
    EXPECT_EQ(nearest[i]["distance"], results["compounds"][i]["neighbors"][0]["distance"]);
  }
  EXPECT_EQ(page.FindPlot("queries"), nullptr);
}

TEST_F(ReportContents, MlrPlotsHoldThePredictionsAndCoefficients) {
  const std::string predictions = dir.Path("predictions.csv");
  const Json results = Results({"mlr", table, "--response", kResponse, "--exclude", "class",
                                "--predictions", predictions, "--f-in", "1", "--f-out", "0.9"});
  const ReportPage page = MlrReport(results, ReadFile(predictions));
  const Json csv = report_detail::CsvRows(
      ReadFile(predictions),
      {{"observed", "o"}, {"fitted", "f"}, {"residual", "r"}, {"cross_validated", "cv"}});
  const Json& fitted = DataOf(page, "fitted");
  EXPECT_EQ(Names(fitted), Names(csv));
  EXPECT_EQ(Numbers(fitted, "observed"), Numbers(csv, "o"));
  EXPECT_EQ(Numbers(fitted, "fitted"), Numbers(csv, "f"));
  EXPECT_EQ(Numbers(DataOf(page, "residuals"), "residual"), Numbers(csv, "r"));
  EXPECT_EQ(Numbers(DataOf(page, "cross-validated"), "cv"), Numbers(csv, "cv"));

  const Json& terms = results["model"]["coefficients"];
  const Json& bars = DataOf(page, "coefficients");
  ASSERT_EQ(bars.size(), terms.size());
  ASSERT_GT(bars.size(), 0u);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    EXPECT_EQ(bars[i]["descriptor"], terms[i]["descriptor"]);
    EXPECT_EQ(bars[i]["coefficient"], terms[i]["coefficient_scaled"]);
    // t is unit-free: the error bar's half-width times t is the coefficient.
    const double half = (bars[i]["high"].get<double>() - bars[i]["low"].get<double>()) / 2;
    EXPECT_NEAR(half * std::fabs(terms[i]["t"].get<double>()),
                std::fabs(terms[i]["coefficient_scaled"].get<double>()), 1e-12);
  }
  EXPECT_EQ(DataOf(page, "selection").size(), results["selection"]["steps"].size());
}

TEST_F(ReportContents, PlsCurvesPredictionsAndCoefficientsAreTheResults) {
  const std::string predictions = dir.Path("predictions.csv");
  const Json results = Results({"pls", table, "--response", kResponse, "--exclude", "class",
                                "--components", "3", "--predictions", predictions});
  const ReportPage page = PlsReport(results, ReadFile(predictions));
  const Json& response = results["responses"][0];

  const Json& curve = page.FindPlot("r1-r2q2")->spec["data"]["values"];
  ASSERT_EQ(curve.size(), 2 * response["components"].size());
  for (std::size_t k = 0; k < response["components"].size(); ++k) {
    EXPECT_EQ(curve[2 * k]["value"], response["components"][k]["r2"]);
    EXPECT_EQ(curve[2 * k + 1]["value"], response["components"][k]["q2"]);
  }
  const Json csv = report_detail::CsvRows(
      ReadFile(predictions), {{kResponse, "o"}, {std::string(kResponse) + "_cv", "cv"}});
  const Json& predicted = DataOf(page, "r1-predicted");
  EXPECT_EQ(Names(predicted), Names(csv));
  EXPECT_EQ(Numbers(predicted, "observed"), Numbers(csv, "o"));
  EXPECT_EQ(Numbers(predicted, "cv"), Numbers(csv, "cv"));

  const Json& bars = DataOf(page, "r1-coefficients");
  ASSERT_EQ(bars.size(), kDescriptors.size());
  for (std::size_t p = 0; p < bars.size(); ++p) {
    const Json& c = response["coefficients"][p];
    EXPECT_EQ(bars[p]["descriptor"], c["name"]);
    EXPECT_EQ(bars[p]["coefficient"], c["coefficient"]);
    EXPECT_EQ(bars[p]["sd"], c["jackknife_sd"]);
  }
}

TEST_F(ReportContents, DaHeatMapsAndFunctionScoresAreTheResults) {
  const std::string distances = dir.Path("distances.csv");
  const Json results = Results(
      {"da", table, "--classes", "class", "--exclude", kResponse, "--distances", distances});
  std::ostringstream warnings;
  TableOptions o = Options();
  o.columns.response.clear();
  o.columns.exclude = {kResponse};
  const HostTable read = ReadTable(o, TableLayout::CompleteRows, warnings);
  const ReportPage page = DaReport(results, read, ReadFile(distances));

  for (const char* which : {"training", "validation"}) {
    SCOPED_TRACE(which);
    const Json& cells = DataOf(page, std::string(which) + "-table");
    ASSERT_EQ(cells.size(), 4u);
    for (const Json& cell : cells) {
      EXPECT_EQ(cell["n"], results[which]["table"][cell["actual"].get<std::string>()]
                                  [cell["assigned"].get<std::string>()]);
    }
  }
  // Two classes give one function: a compound's score is the sum of each
  // coefficient times its value in the table (the eight complete rows).
  const std::vector<std::vector<double>> rows = {
      {301.7, 2.31, 0.137, -12.9}, {288.4, 1.87, 0.411, -10.3}, {412.9, 3.05, 0.255, -15.1},
      {356.2, 2.66, 0.390, -11.7}, {275.3, 1.42, 0.178, -9.6},  {398.8, 3.71, 0.301, -14.2},
      {333.1, 2.02, 0.469, -13.3}, {367.5, 2.94, 0.222, -12.1}};
  const Json& f = results["functions"];
  ASSERT_EQ(f.size(), 1u);
  const Json& points = DataOf(page, "functions");
  ASSERT_EQ(points.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    double score = 0.0;
    for (std::size_t d = 0; d < kDescriptors.size(); ++d) {
      if (f[0]["coefficients"].contains(kDescriptors[d])) {
        score += f[0]["coefficients"][kDescriptors[d]].get<double>() * rows[i][d];
      }
    }
    EXPECT_NEAR(points[i]["f1"].get<double>(), score, 1e-12 * std::fabs(score) + 1e-12);
  }
  EXPECT_EQ(page.FindPlot("functions")->spec["encoding"]["color"]["scale"]["domain"],
            Json({"a<b", "\xC3\x9F&\""}));
  // Distances: one point per compound and class mean, from --distances.
  EXPECT_EQ(DataOf(page, "distances").size(), 2 * rows.size());
}

// ---- The option ------------------------------------------------------------------

TEST_F(ReportContents, ReportOptionWritesOnePageOrSaysItIsUnavailable) {
  const std::string report = dir.Path("report.html");
  const Ran r =
      Sarstat({"pca", table, "--response", kResponse, "--classes", "class", "--report", report});
  if (ReportScripts().empty()) {
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, ::testing::HasSubstr("--report is not available in this build"));
    return;
  }
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string html = ReadFile(report);
  EXPECT_THAT(html, ::testing::StartsWith("<!DOCTYPE html>"));
  EXPECT_THAT(html, ::testing::HasSubstr(ReportScripts().substr(0, 200)));
  EXPECT_EQ(Count(Lower(html), "</script"), 3u);
  EXPECT_EQ(html.find("c2 </script><!--"), std::string::npos);
  EXPECT_EQ(html.find("<!--"), std::string::npos);
  EXPECT_THAT(html, ::testing::HasSubstr("<td>&lt;/script&gt;&lt;!--x</td>"));  // the loadings
  const Json plots = Json::parse(PlotsJsonOf(html));
  std::vector<std::string> ids;
  for (const Json& p : plots) ids.push_back(p["id"]);
  EXPECT_THAT(ids, ::testing::ElementsAre("scree", "scores-1-2", "loadings-1-2", "scores-1-3",
                                          "loadings-1-3"));
}

TEST_F(ReportContents, ReportRefusesToOverwriteTheInputTable) {
  const Ran r = Sarstat({"describe", table, "--report", table});
  EXPECT_EQ(r.status, 2);
  if (!ReportScripts().empty()) {
    EXPECT_THAT(r.err, ::testing::HasSubstr("--report would overwrite the input table"));
  }
  EXPECT_EQ(ReadFile(table), kTable);
}

}  // namespace
}  // namespace sarstat_cli
