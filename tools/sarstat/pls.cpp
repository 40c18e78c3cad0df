// pls: partial least squares regression of the response columns on the
// scaled descriptors through PlsAnl, validated over the planned cycles.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/common/matrix_view.hpp"

#include "commands.hpp"
#include "host_table.hpp"
#include "input_error.hpp"
#include "output.hpp"
#include "progress_host.hpp"
#include "reports.hpp"
#include "scaling.hpp"
#include "text_table.hpp"
#include "validation_option.hpp"

namespace sarstat_cli {

using sarstat::engine::CubeView;
using sarstat::engine::MatrixView;

namespace {

constexpr std::int32_t kDefaultComponents = 10;
// The rows of pressRatio that PlsAnl did not write keep this value: a ratio
// is a square root or 0, never negative.
constexpr double kUnwritten = -1.0;

// The numbers handed to PlsAnl: the scaled descriptors and then the scaled
// responses, n x (p + m) column-major, with every column's scale and offset.
struct PlsData {
  std::int32_t n = 0, p = 0, m = 0;
  std::vector<double> values, scale, offset;
  std::vector<const LabelColumn*> responses;
};

PlsData Prepare(const HostTable& table, const ScaledColumns& x) {
  PlsData d;
  d.n = table.data.RowCount();
  d.p = table.data.ColumnCount();
  d.responses.push_back(&*table.response);
  for (const LabelColumn& r : table.moreResponses) d.responses.push_back(&r);
  d.m = static_cast<std::int32_t>(d.responses.size());
  d.values = x.values;
  d.scale = x.scale;
  d.offset = x.offset;
  for (const LabelColumn* r : d.responses) {
    std::vector<double> y = r->values;
    double scale = 1.0, offset = 0.0;
    ScaleValues(y, x.scaling, scale, offset);
    d.values.insert(d.values.end(), y.begin(), y.end());
    d.scale.push_back(scale);
    d.offset.push_back(offset);
  }
  return d;
}

// What one PlsAnl call gives.
struct PlsFit {
  std::int32_t k = 0;        // components extracted
  std::int32_t a = 0;        // components retained
  std::int32_t status = -1;  // 0, or SARSTAT_STATUS_CANCELLED when the host stopped the run
  std::vector<double> coef, sd, ratio, q2, r2, rss, sst, intercept, fitted, press;
  std::vector<std::int32_t> order;
};

// Runs PlsAnl on the rows whose include is 1 (every row gets a fitted value),
// reporting its cycles to `progress`. A failure is thrown; a stop by the host
// comes back as the status, with what PlsAnl had written.
PlsFit Fit(const PlsData& d, const std::vector<std::int32_t>& include, std::int32_t k, bool keepAll,
           float sigLimit, const Validation& v, std::intptr_t progress) {
  PlsFit f;
  f.k = k;
  const std::size_t km = std::size_t(k) * std::size_t(d.m);
  const std::size_t pkm = std::size_t(d.p) * km;
  f.coef.assign(pkm, 0.0);
  f.sd.assign(pkm, 0.0);
  f.ratio.assign(km, kUnwritten);
  f.q2.assign(km, 0.0);
  f.r2.assign(km, 0.0);
  f.rss.assign(km, 0.0);
  f.sst.assign(std::size_t(d.m), 0.0);
  f.intercept.assign(km, 0.0);
  f.fitted.assign(std::size_t(d.n) * std::size_t(d.m), 0.0);
  f.press.assign(km, 0.0);
  f.order.resize(std::size_t(d.n));
  for (std::int32_t i = 0; i < d.n; ++i) f.order[std::size_t(i)] = i + 1;
  const std::vector<std::int32_t> labels(std::size_t(d.n) * 2, 0);
  std::vector<double> scale = d.scale;
  std::int32_t goOn = 1;
  PlsAnl(d.values.data(), labels.data(), f.order.data(), include.data(), d.n, d.p + d.m, 0,
         scale.data(), d.offset.data(), nullptr, d.m, d.p, keepAll ? 1 : 0, sigLimit, k, 1, v.kind,
         v.groups, v.factor, f.coef.data(), f.sd.data(), f.ratio.data(), f.q2.data(), f.r2.data(),
         f.rss.data(), f.sst.data(), f.intercept.data(), f.fitted.data(), f.press.data(), &f.status,
         progress, &goOn);
  if (f.status == SARSTAT_STATUS_NO_WORK_STORAGE) {
    throw ComputationError("pls: not enough memory for the analysis");
  }
  if (f.status == SARSTAT_PLS_STATUS_NO_CONVERGENCE) {
    throw ComputationError("pls: a component did not converge within 1000 iterations");
  }
  if (f.status == SARSTAT_STATUS_CANCELLED) return f;
  if (f.status != 0) {
    throw ComputationError(fmt::format("pls: the analysis failed (status {})", f.status));
  }
  while (f.a < k && f.ratio[std::size_t(f.a)] != kUnwritten) ++f.a;
  return f;
}

// Each row's prediction by the model of the cycle that leaves it out, with
// the retained components: the systematic cycle g leaves out the rows at
// positions g, g + G, ... of the validation order, and a model of the other
// rows gives them their fitted values. (That model's own validation is
// reduced to one group, which trains on nothing and costs nothing.) Each
// cycle is reported to a progress host; returns false when Ctrl-C stopped
// them.
bool CrossValidatedPredictions(const PlsData& d, const PlsFit& model, const Validation& v,
                               std::vector<double>& out) {
  out.assign(std::size_t(d.n) * std::size_t(d.m), 0.0);
  const std::int32_t cycles = PlannedCycles(v, d.n);
  const Validation oneGroup{1, 1, 1.0f, "groups:1"};
  ProgressHost progress("pls: predictions");
  const std::intptr_t handle = progress.Handle();
  for (std::int32_t g = 1; g <= cycles; ++g) {
    std::int32_t flag = 1;
    updateminorprogress(&handle, &g, &cycles, &flag);
    if (flag == 0) return false;
    std::vector<std::int32_t> include(std::size_t(d.n), 1);
    std::vector<std::int32_t> left;
    for (std::int32_t i = 1; i <= d.n; ++i) {
      if (i % cycles != g % cycles) continue;
      const std::int32_t row = model.order[std::size_t(i - 1)];
      include[std::size_t(row - 1)] = 0;
      left.push_back(row);
    }
    const PlsFit f = Fit(d, include, model.a, true, 0.0f, oneGroup, 0);
    for (std::int32_t row : left) {
      for (std::int32_t r = 0; r < d.m; ++r) {
        const std::size_t at = std::size_t(r) * std::size_t(d.n) + std::size_t(row - 1);
        out[at] = f.fitted[at];
      }
    }
  }
  progress.Clear();
  return true;
}

std::string Plural(std::int64_t n, const char* one, const char* many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

std::string ValidationText(const Validation& v, std::int32_t n, std::int32_t seed) {
  const std::int32_t g = PlannedCycles(v, n);
  if (!v.Systematic()) {
    return fmt::format("random subsets ({}), {} cycles{}", v.text, g,
                       seed != 0 ? fmt::format(", seed {}", seed) : std::string());
  }
  if (v.groups < 1) return fmt::format("leave-one-out ({} cycles)", g);
  return fmt::format(
      "{} systematic groups (the compounds ordered by the first response, group g holding\n"
      "  the g-th, the (g + {})-th, ...)",
      g, g);
}

// Element (j, k, m), 1-based, of a P x K x M table, and (k, m) of a K x M one.
double At(const std::vector<double>& cube, const PlsData& d, std::int32_t k, std::int32_t j,
          std::int32_t kk, std::int32_t m) {
  return CubeView<const double>(cube.data(), d.p, k, d.m)(j, kk, m);
}
double At(const std::vector<double>& table, std::int32_t k, std::int32_t kk, std::int32_t m) {
  return MatrixView<const double>(table.data(), k)(kk, m);
}

// R2, Q2 and the prediction ratio of k components for response m. PlsAnl
// gives them for the components retained; beyond those they come from its
// sums of squares by the same formulas, for the report to show every count.
struct Statistics {
  double r2, q2, ratio;
};

Statistics StatisticsOf(const PlsFit& f, std::int32_t k, std::int32_t m) {
  if (k <= f.a) return {At(f.r2, f.k, k, m), At(f.q2, f.k, k, m), At(f.ratio, f.k, k, m)};
  const double sst = f.sst[std::size_t(m - 1)];
  const double before = k == 1 ? sst : At(f.rss, f.k, k - 1, m);
  const double press = At(f.press, f.k, k, m);
  return {sst > 0.0 ? 1.0 - At(f.rss, f.k, k, m) / sst : 0.0, sst > 0.0 ? 1.0 - press / sst : 0.0,
          before > 0.0 ? std::sqrt(press / before) : 0.0};
}

std::string ComponentTable(const PlsFit& f, std::int32_t m) {
  TextTable t({"components", "R2", "Q2", "PRESS", "RSS", "ratio", ""});
  for (std::int32_t k = 1; k <= f.k; ++k) {
    const Statistics s = StatisticsOf(f, k, m);
    t.AddRow({std::to_string(k), s.r2, s.q2, At(f.press, f.k, k, m), At(f.rss, f.k, k, m), s.ratio,
              k == f.a ? "<- retained" : ""});
  }
  return t.Render();
}

// What a run stopped during its validation has: the fit of every number of
// components, and PRESS over the cycles completed.
std::string InterruptedTable(const PlsFit& f, std::int32_t m) {
  TextTable t({"components", "R2", "RSS", "PRESS so far"});
  const double sst = f.sst[std::size_t(m - 1)];
  for (std::int32_t k = 1; k <= f.k; ++k) {
    const double rss = At(f.rss, f.k, k, m);
    t.AddRow({std::to_string(k), sst > 0.0 ? 1.0 - rss / sst : 0.0, rss, At(f.press, f.k, k, m)});
  }
  return t.Render();
}

std::string CoefficientTable(const HostTable& table, const PlsData& d, const PlsFit& f) {
  std::vector<std::string> header{"column"};
  for (const LabelColumn* r : d.responses) {
    header.push_back(r->name);
    header.push_back("jackknife sd");
  }
  TextTable t(header);
  for (std::int32_t m = 0; m < d.m; ++m) t.StartGroup(std::size_t(1 + 2 * m));
  std::vector<TextTable::Cell> intercept{"(intercept)"};
  for (std::int32_t m = 1; m <= d.m; ++m) {
    intercept.emplace_back(At(f.intercept, f.k, f.a, m));
    intercept.emplace_back("");
  }
  t.AddRow(std::move(intercept));
  for (std::int32_t j = 1; j <= d.p; ++j) {
    std::vector<TextTable::Cell> row{table.data.GetColumnHeading(j - 1)};
    for (std::int32_t m = 1; m <= d.m; ++m) {
      row.emplace_back(At(f.coef, d, f.k, j, f.a, m));
      row.emplace_back(At(f.sd, d, f.k, j, f.a, m));
    }
    t.AddRow(std::move(row));
  }
  return t.Render();
}

std::string ResponseScalingText(const PlsData& d, Scaling scaling) {
  if (scaling == Scaling::None) return "";
  TextTable t({"response", "offset", "scale"});
  for (std::int32_t m = 0; m < d.m; ++m) {
    const std::size_t c = std::size_t(d.p + m);
    t.AddRow({d.responses[std::size_t(m)]->name, d.offset[c], d.scale[c]});
  }
  return "  the responses alike:\n" + t.Render();
}

std::string ChoiceText(const PlsOptions& options, const PlsFit& f) {
  if (!options.autoComponents) {
    return fmt::format("  components retained: all {} (--auto-components chooses)\n", f.k);
  }
  std::string out = fmt::format(
      "  components retained: {}, chosen: component k counts while some response has\n"
      "  sqrt(PRESS(k) / RSS(k - 1)) <= {} (RSS(0) = SST), and the first that does not ends "
      "the count\n",
      f.a, Number(options.sigLimit));
  return out;
}

// The run as the report describes it.
struct PlsRun {
  const PlsOptions& options;
  const HostTable& table;
  const ScaledColumns& x;
  const PlsData& d;
  const PlsFit& f;
  const Validation& validation;
  bool interrupted = false;
  std::int32_t completed = 0;  // validation cycles, when Ctrl-C stopped them
};

void PrintText(const PlsRun& r, std::ostream& out) {
  const PlsData& d = r.d;
  const PlsFit& f = r.f;
  out << DataSectionText(r.table) << '\n';
  out << ScalingSectionText(r.table, r.x) << ResponseScalingText(d, r.x.scaling) << '\n';
  out << fmt::format("PLS regression of {} on {} from {}: {} extracted\n",
                     Plural(d.m, "response", "responses"), Plural(d.p, "column", "columns"),
                     Plural(d.n, "row", "rows"), Plural(f.k, "component", "components"));
  out << "  validation: " << ValidationText(r.validation, d.n, r.options.seed) << '\n';
  if (r.interrupted) {
    out << fmt::format(
        "  validation interrupted after {} of {} cycles: the fit of the model of all rows, and\n"
        "  PRESS over the cycles completed (R2 = 1 - RSS / SST in the scaled units)\n",
        r.completed, PlannedCycles(r.validation, d.n));
    for (std::int32_t m = 1; m <= d.m; ++m) {
      out << fmt::format("\n{} (SST {}):\n", d.responses[std::size_t(m - 1)]->name,
                         Number(f.sst[std::size_t(m - 1)]))
          << InterruptedTable(f, m);
    }
    return;
  }
  out << ChoiceText(r.options, f);
  out << "  R2 = 1 - RSS / SST, Q2 = 1 - PRESS / SST and the prediction ratio\n"
         "  sqrt(PRESS(k) / RSS(k - 1)), RSS(0) = SST, with PRESS, RSS and SST in the\n"
         "  scaled units of the response\n";
  for (std::int32_t m = 1; m <= d.m; ++m) {
    out << fmt::format("\n{} (SST {}):\n", d.responses[std::size_t(m - 1)]->name,
                       Number(f.sst[std::size_t(m - 1)]))
        << ComponentTable(f, m);
  }
  out << fmt::format(
             "\nCoefficients with {} in the units of the table, with their jackknife\n"
             "standard deviations over the validation cycles:\n",
             Plural(f.a, "component", "components"))
      << CoefficientTable(r.table, d, f);
}

nlohmann::ordered_json ResultsJson(const PlsRun& r) {
  const PlsData& d = r.d;
  const PlsFit& f = r.f;
  nlohmann::ordered_json j;
  j["command"] = "pls";
  j["data"] = DataSectionJson(r.table);
  nlohmann::ordered_json scaling = ScalingSectionJson(r.table, r.x);
  nlohmann::ordered_json responseScaling = nlohmann::ordered_json::array();
  for (std::int32_t m = 0; m < d.m; ++m) {
    const std::size_t c = std::size_t(d.p + m);
    responseScaling.push_back({{"name", d.responses[std::size_t(m)]->name},
                               {"offset", d.offset[c]},
                               {"scale", d.scale[c]}});
  }
  scaling["responses"] = responseScaling;
  j["scaling"] = scaling;
  nlohmann::ordered_json validation = {{"method", r.validation.text},
                                       {"cycles", PlannedCycles(r.validation, d.n)},
                                       {"completed", !r.interrupted}};
  if (!r.validation.Systematic()) validation["seed"] = r.options.seed;
  if (r.interrupted) validation["cycles_completed"] = r.completed;
  j["validation"] = validation;
  j["components_extracted"] = f.k;
  j["components_retained"] =
      r.interrupted ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(f.a);
  j["components_chosen"] = r.options.autoComponents;
  j["sig_limit"] = r.options.autoComponents ? nlohmann::ordered_json(r.options.sigLimit)
                                            : nlohmann::ordered_json(nullptr);
  nlohmann::ordered_json responses = nlohmann::ordered_json::array();
  for (std::int32_t m = 1; m <= d.m; ++m) {
    nlohmann::ordered_json components = nlohmann::ordered_json::array();
    for (std::int32_t k = 1; k <= f.k; ++k) {
      nlohmann::ordered_json c = {
          {"components", k}, {"press", At(f.press, f.k, k, m)}, {"rss", At(f.rss, f.k, k, m)}};
      if (!r.interrupted) {
        const Statistics s = StatisticsOf(f, k, m);
        c["r2"] = s.r2;
        c["q2"] = s.q2;
        c["prediction_ratio"] = s.ratio;
        c["retained"] = k <= f.a;
        c["intercept"] = At(f.intercept, f.k, k, m);
      }
      components.push_back(c);
    }
    nlohmann::ordered_json response = {{"name", d.responses[std::size_t(m - 1)]->name},
                                       {"sst", f.sst[std::size_t(m - 1)]},
                                       {"components", components}};
    if (!r.interrupted) {
      nlohmann::ordered_json coefficients = nlohmann::ordered_json::array();
      for (std::int32_t p = 1; p <= d.p; ++p) {
        coefficients.push_back({{"name", r.table.data.GetColumnHeading(p - 1)},
                                {"coefficient", At(f.coef, d, f.k, p, f.a, m)},
                                {"jackknife_sd", At(f.sd, d, f.k, p, f.a, m)}});
      }
      response["intercept"] = At(f.intercept, f.k, f.a, m);
      response["coefficients"] = coefficients;
    }
    responses.push_back(response);
  }
  j["responses"] = responses;
  return j;
}

// One row per compound: its name, then for each response the observed value,
// the fitted one and the cross-validated prediction (empty with random
// validation), then its class where --classes is given.
std::string PredictionsCsv(const HostTable& table, const PlsData& d, const PlsFit& f,
                           const std::vector<double>* cv) {
  std::string out = CsvField(table.idColumn);
  const auto field = [&out](const std::string& text) {
    out += ',';
    out += CsvField(text);
  };
  for (const LabelColumn* r : d.responses) {
    field(r->name);
    field(r->name + "_fitted");
    field(r->name + "_cv");
  }
  if (table.classes) field(table.classes->name);
  out += '\n';
  for (std::int32_t i = 0; i < d.n; ++i) {
    out += CsvField(table.rowNames[std::size_t(i)]);
    for (std::int32_t m = 0; m < d.m; ++m) {
      const std::size_t at = std::size_t(m) * std::size_t(d.n) + std::size_t(i);
      out +=
          fmt::format(",{},{},", d.responses[std::size_t(m)]->values[std::size_t(i)], f.fitted[at]);
      if (cv) out += fmt::format("{}", (*cv)[at]);
    }
    if (table.classes) field(table.classes->cells[std::size_t(i)]);
    out += '\n';
  }
  return out;
}

// Refuses responses whose values are all equal: they give the model nothing
// to explain.
void RequireResponseVariance(const HostTable& table, const PlsData& d) {
  for (const LabelColumn* r : d.responses) {
    const std::vector<double>& v = r->values;
    if (std::all_of(v.begin(), v.end(), [&](double x) { return x == v.front(); })) {
      throw InputError(Located(table.file, 0,
                               fmt::format("the response {} has no variance: every row used holds "
                                           "{}",
                                           ColumnLabel(r->headerColumn, r->name), v.front())));
    }
  }
}

}  // namespace

int RunPls(const PlsOptions& options, std::ostream& out, std::ostream& err) {
  const Validation validation = ParseValidation(options.validate);
  if (options.seed != 0 && validation.Systematic()) {
    throw InputError(
        "--seed starts the random subsets of --validate random:G,F, which is not given");
  }
  std::optional<OutputFile> predictions =
      OpenOutputFile(options.predictionsFile, options.table.file, "--predictions");
  std::optional<OutputFile> report = OpenReportFile(options.table.report, {options.table.file});
  ReadingRules rules = options.table.Rules();
  rules.needResponses = true;
  HostTable table =
      LoadHostTable(options.table.file, options.table.columns, rules, TableLayout::CompleteRows);
  WriteWarnings(table, err);
  if (!table.response) throw InputError("pls needs --response: the column the model explains");
  RequireRows(table, 3, "pls");
  RequireComputable(table);
  RequireVariance(table);
  const ScaledColumns x = ScaleColumns(table, ParseScaling(options.scale));
  const PlsData d = Prepare(table, x);
  RequireResponseVariance(table, d);

  const std::int32_t most = std::min(d.p, d.n - 1);
  if (options.components > most) {
    throw InputError(Located(
        table.file, 0,
        fmt::format("--components {} is more than the {} that {} and {} allow", options.components,
                    most, Plural(d.p, "column", "columns"), Plural(d.n, "row", "rows"))));
  }
  const std::int32_t k =
      options.components > 0 ? options.components : std::min(kDefaultComponents, most);

  // The random subsets follow the library's generator, started afresh here
  // (from --seed when it is given), as sarstat da starts it.
  if (!validation.Systematic()) {
    Nmrrst();
    if (options.seed != 0) Nmrand(-options.seed);
  }
  const std::vector<std::int32_t> all(std::size_t(d.n), 1);
  PlsFit f;
  std::int32_t completed = 0;
  {
    ProgressHost progress("pls: validation");
    f = Fit(d, all, k, !options.autoComponents, options.sigLimit, validation, progress.Handle());
    completed = std::max(progress.LastStep() - 1, 0);
  }
  const PlsRun run{options,  table, x, d, f, validation, f.status == SARSTAT_STATUS_CANCELLED,
                   completed};

  // The cross-validated predictions need every cycle's grouping, so only
  // systematic validation gives them.
  bool predictionsStopped = false;
  std::string predictionsCsv;
  if ((predictions || report) && !run.interrupted) {
    std::vector<double> cv;
    const bool withCv = validation.Systematic();
    if (withCv) predictionsStopped = !CrossValidatedPredictions(d, f, validation, cv);
    if (!predictionsStopped) predictionsCsv = PredictionsCsv(table, d, f, withCv ? &cv : nullptr);
    if (!predictionsStopped && predictions) predictions->Commit(predictionsCsv);
  }
  if (report) WriteReport(*report, PlsReport(ResultsJson(run), predictionsCsv));
  if (options.table.json) {
    out << JsonText(ResultsJson(run)) << '\n';
  } else {
    PrintText(run, out);
    if (predictions && !run.interrupted && !predictionsStopped) {
      out << fmt::format("\nObserved, fitted and {}predicted values written to {}\n",
                         validation.Systematic() ? "cross-validated " : "",
                         options.predictionsFile);
    }
  }
  if (run.interrupted || predictionsStopped) {
    err << (run.interrupted ? "sarstat: pls: interrupted during the validation; the report holds "
                              "what was finished\n"
                            : "sarstat: pls: interrupted during the predictions; --predictions "
                              "was not written\n");
    return kInterruptedExit;
  }
  return 0;
}

}  // namespace sarstat_cli
