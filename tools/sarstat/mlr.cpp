// mlr: multiple linear regression of the --response column on the scaled
// descriptors through MulReg, the descriptors chosen by stepwise selection
// and the whole procedure validated over leave-one-out, systematic-group or
// random cycles; the report of the model in original units, and the
// cross-validated predictions for --predictions.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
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

using sarstat::engine::MatrixView;

namespace {

// An entry of the step history the engine never wrote.
constexpr std::int32_t kUnwritten = -1;

// One MulReg call: its inputs and every output.
struct MlrRun {
  std::int32_t n = 0, p = 0, m = 0, maxSteps = 0;
  std::vector<double> data;           // n x p: scaled descriptors, then y
  std::vector<std::int32_t> start;    // selected on entry
  std::vector<double> scale, offset;  // m
  std::vector<std::int32_t> labels, include, order, selected, dof, modelVars, valSelCount,
      stepAction, stepVar;
  std::vector<double> corr, fitted, residual, sumSq, regCoefOrig, regCoef, coefJackSe, coefSe,
      tValue, pValue;
  std::vector<float> stepPartialF, stepF, stepSe;
  float startF = 0, startSe = 0;
  double interceptOrig = 0, intercept = 0, multR = 0, fValue = 0, stdErr = 0, fProb = 0, q2 = 0,
         press = 0, interceptJackSe = 0;
  std::int32_t nModelVars = 0, nSteps = 0, status = 0, goOn = 1, cycles = 0;

  MlrRun(std::int32_t rows, std::int32_t descriptors, std::int32_t steps)
      : n(rows),
        p(descriptors + 1),
        m(descriptors),
        maxSteps(steps),
        data(std::size_t(rows) * std::size_t(descriptors + 1)),
        start(std::size_t(descriptors + 1), 0),
        scale(std::size_t(descriptors), 1.0),
        offset(std::size_t(descriptors), 0.0),
        labels(2 * std::size_t(rows), 0),
        include(std::size_t(rows), 1),
        order(std::size_t(rows)),
        selected(std::size_t(descriptors + 1)),
        dof(3),
        modelVars(std::size_t(descriptors + 1)),
        valSelCount(std::size_t(descriptors)),
        stepAction(std::size_t(std::max(steps, 1)), kUnwritten),
        stepVar(std::size_t(std::max(steps, 1)), kUnwritten),
        corr(std::size_t(descriptors + 1) * std::size_t(descriptors + 1)),
        fitted(std::size_t(rows)),
        residual(std::size_t(rows)),
        sumSq(3),
        regCoefOrig(std::size_t(descriptors)),
        regCoef(std::size_t(descriptors)),
        coefJackSe(std::size_t(descriptors), 0.0),
        coefSe(std::size_t(descriptors), 0.0),
        tValue(std::size_t(descriptors), 0.0),
        pValue(std::size_t(descriptors), 0.0),
        stepPartialF(std::size_t(std::max(steps, 1))),
        stepF(std::size_t(std::max(steps, 1))),
        stepSe(std::size_t(std::max(steps, 1))) {}

  // Calls MulReg with the settings; returns its status.
  std::int32_t Call(float fIn, float fOut, float maxCorr, const Validation& v,
                    std::intptr_t progress) {
    for (std::int32_t i = 0; i < n; ++i) order[std::size_t(i)] = i + 1;
    selected = start;
    std::fill(stepAction.begin(), stepAction.end(), kUnwritten);
    std::fill(stepVar.begin(), stepVar.end(), kUnwritten);
    cycles = std::max(v.Systematic() ? std::min(n, v.groups < 1 ? n : v.groups) : n, 1);
    MulReg(data.data(), labels.data(), order.data(), include.data(), n, p, scale.data(),
           offset.data(), corr.data(), 0, fIn, fOut, maxSteps, maxCorr, selected.data(), v.kind,
           v.groups, v.factor, fitted.data(), residual.data(), &startF, &startSe, &interceptOrig,
           &intercept, &multR, &fValue, &stdErr, &fProb, &q2, &press, &interceptJackSe, dof.data(),
           sumSq.data(), regCoefOrig.data(), regCoef.data(), coefJackSe.data(), coefSe.data(),
           tValue.data(), pValue.data(), modelVars.data(), valSelCount.data(), stepPartialF.data(),
           stepF.data(), stepSe.data(), stepAction.data(), stepVar.data(), &nModelVars, &nSteps,
           &cycles, &status, progress, &goOn);
    return status;
  }

  double X(std::int32_t i, std::int32_t j) const {  // 0-based
    return MatrixView<const double>(data.data(), n)(i + 1, j + 1);
  }
};

// The settings of the run, as the report states them.
struct Settings {
  float fIn, fOut, maxCorr;
  std::int32_t maxSteps;
  bool fullStart;  // every descriptor in the starting model
  Validation validation;
  std::int32_t seed;
};

std::string ValidationText(const Validation& v, std::int32_t cycles) {
  if (v.Systematic() && v.groups < 1) return fmt::format("leave-one-out, {} cycles", cycles);
  if (v.Systematic()) {
    return fmt::format("{} systematic groups over the compounds sorted by the response", cycles);
  }
  return fmt::format("{} random cycles ({})", cycles, v.text);
}

// The terms of the equation in original units: "y =", " b0", " + b1 * x1",
// " - b2 * x2", ..., each as StatsUtils::FormatTerm writes it (scientific
// notation for magnitudes beyond the fixed decimals' reach).
std::vector<std::string> EquationTerms(const std::string& response, double intercept,
                                       const std::vector<std::string>& names,
                                       const std::vector<double>& coefs) {
  const auto scientific = [](double c) {
    const double a = std::fabs(c);
    return a != 0.0 && (a < 1e-4 || a >= 1e7);
  };
  std::vector<std::string> terms{
      response + " =", StatsUtils::FormatTerm(intercept, "", scientific(intercept), false)};
  for (std::size_t i = 0; i < names.size(); ++i) {
    terms.push_back(StatsUtils::FormatTerm(coefs[i], names[i], scientific(coefs[i]), true));
  }
  return terms;
}

std::string Equation(const std::string& response, double intercept,
                     const std::vector<std::string>& names, const std::vector<double>& coefs) {
  std::string out;
  for (const std::string& term : EquationTerms(response, intercept, names, coefs)) out += term;
  return out;
}

// The equation for the text report: its terms in lines within the report's
// width, each line after the first indented under the intercept.
std::string EquationLines(const std::string& response, double intercept,
                          const std::vector<std::string>& names, const std::vector<double>& coefs) {
  const std::vector<std::string> terms = EquationTerms(response, intercept, names, coefs);
  const std::string indent(2 + terms.front().size(), ' ');
  std::string out = "  " + terms[0] + terms[1], line = out;
  for (std::size_t i = 2; i < terms.size(); ++i) {
    if (line.size() + terms[i].size() > kLineWidth) {
      out += "\n" + indent;
      line = indent;
    }
    out += terms[i];
    line += terms[i];
  }
  return out + "\n";
}

// Prose in lines of at most the report's width, broken at spaces, each
// indented by `indent` spaces.
std::string WrapWords(const std::string& text, std::size_t indent) {
  std::string out, line(indent, ' ');
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (line.size() > indent && line.size() + 1 + word.size() > kLineWidth) {
      out += line + "\n";
      line = std::string(indent, ' ');
    }
    line += (line.size() > indent ? " " : "") + word;
    start = end + 1;
  }
  return out + line + "\n";
}

// The model's coefficients and intercept in original units: the engine's,
// or, for a run stopped before the engine converted them, from the scaled
// ones (b_j / scale_j, and b0 - sum of those times offset_j).
void OriginalUnits(const MlrRun& r, bool finished, std::vector<double>& coefs, double& intercept) {
  if (finished) {
    coefs.assign(r.regCoefOrig.begin(), r.regCoefOrig.begin() + r.nModelVars);
    intercept = r.interceptOrig;
    return;
  }
  coefs.clear();
  intercept = r.intercept;
  for (std::int32_t i = 0; i < r.nModelVars; ++i) {
    const auto v = std::size_t(r.modelVars[std::size_t(i)] - 1);
    coefs.push_back(r.regCoef[std::size_t(i)] / r.scale[v]);
    intercept -= coefs.back() * r.offset[v];
  }
}

std::vector<std::string> ModelNames(const HostTable& table, const MlrRun& r) {
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < r.nModelVars; ++i) {
    names.push_back(table.data.GetColumnHeading(r.modelVars[std::size_t(i)] - 1));
  }
  return names;
}

// How the selection ended, in words.
std::string Ending(const HostTable& table, const MlrRun& r, const Settings& s) {
  const auto name = [&](std::int32_t v) { return table.data.GetColumnHeading(v - 1); };
  if (s.maxSteps < 1) return "no selection (--max-steps 0): the starting model is the model";
  const auto k = std::size_t(r.nSteps);
  const bool attempt = k < r.stepAction.size() && r.stepAction[k] == 1;
  if (attempt && k + 1 < r.stepAction.size() && r.stepAction[k + 1] == 0 &&
      r.stepVar[k + 1] == r.stepVar[k]) {
    return fmt::format(
        "{} entered and was removed at once, its t^2 = {} below the F-to-remove {}; the "
        "selection ended",
        name(r.stepVar[k]), Number(r.stepPartialF[k + 1]), Number(s.fOut));
  }
  if (attempt) {
    return fmt::format(
        "{} entered, but its t^2 = {} in the model is below the F-to-enter {}: it was taken out "
        "again and the selection ended",
        name(r.stepVar[k]), Number(r.stepPartialF[k]), Number(s.fIn));
  }
  if (r.nSteps >= s.maxSteps) {
    return fmt::format("stopped at --max-steps {}; the last entry's F-to-enter test was not made",
                       s.maxSteps);
  }
  return "no candidate could enter (every one collinear with the model, or none left)";
}

// ---- Cross-validated predictions ---------------------------------------------

// For systematic validation each compound is left out in exactly one cycle:
// its cross-validated prediction is that cycle's model's. The cycles are
// repeated here as the engine runs them (the selection on the compounds of
// the cycle, in ascending order, from the same starting model), each with
// MulReg on those compounds, whose own validation is one cycle that trains
// on none of them (systematic, one group): the cost of a second selection.
// Returns false when Ctrl-C stopped them.
bool CrossValidatedPredictions(const MlrRun& full, const Settings& s,
                               std::vector<double>& predictions) {
  const std::int32_t n = full.n, G = PlannedCycles(s.validation, n);
  predictions.assign(std::size_t(n), std::numeric_limits<double>::quiet_NaN());
  ProgressHost progress("mlr: predictions");
  const std::intptr_t handle = progress.Handle();
  const Validation oneGroup{1, 1, 1.0f, "groups:1"};
  for (std::int32_t g = 1; g <= G; ++g) {
    std::int32_t flag = 1;
    updateminorprogress(&handle, &g, &G, &flag);
    if (flag == 0) return false;
    // Sorted position i is left out in cycle g when i mod G = g mod G.
    std::vector<bool> out(std::size_t(n), false);
    for (std::int32_t i = 1; i <= n; ++i) {
      if (i % G == g % G) out[std::size_t(full.order[std::size_t(i - 1)] - 1)] = true;
    }
    const auto nT = static_cast<std::int32_t>(std::count(out.begin(), out.end(), false));
    MlrRun cycle(nT, full.m, full.maxSteps);
    cycle.start = full.start;
    cycle.scale = full.scale;
    cycle.offset = full.offset;
    for (std::int32_t j = 0; j < full.p; ++j) {
      std::int32_t row = 0;
      for (std::int32_t i = 0; i < n; ++i) {
        if (!out[std::size_t(i)]) {
          MatrixView<double>(cycle.data.data(), nT)(++row, j + 1) = full.X(i, j);
        }
      }
    }
    if (cycle.Call(s.fIn, s.fOut, s.maxCorr, oneGroup, 0) != 0) continue;  // its fit failed
    for (std::int32_t i = 0; i < n; ++i) {
      if (!out[std::size_t(i)]) continue;
      double y = cycle.intercept;
      for (std::int32_t c = 0; c < cycle.nModelVars; ++c) {
        y += cycle.regCoef[std::size_t(c)] * full.X(i, cycle.modelVars[std::size_t(c)] - 1);
      }
      predictions[std::size_t(i)] = y;
    }
  }
  return true;
}

std::string PredictionsCsv(const HostTable& table, const MlrRun& r,
                           const std::vector<double>& predictions) {
  std::vector<std::string> names;
  table.data.GetRowsUsed(&names);
  std::string out = CsvField(table.idColumn) + ",observed,fitted,residual,cross_validated\n";
  for (std::int32_t i = 0; i < r.n; ++i) {
    const auto k = std::size_t(i);
    out +=
        CsvField(names[k]) + fmt::format(",{},{},{},", r.X(i, r.p - 1), r.fitted[k], r.residual[k]);
    if (!predictions.empty() && !std::isnan(predictions[k]))
      out += fmt::format("{}", predictions[k]);
    out += '\n';
  }
  return out;
}

// ---- The report --------------------------------------------------------------

std::string SettingsText(const Settings& s, const MlrRun& r, const HostTable& table) {
  std::string out = fmt::format(
      "Stepwise selection of {} from {}:\n  F-to-enter {}, F-to-remove {}, at most {} {}, no "
      "two descriptors with |r| above {}\n",
      table.response->name, r.m == 1 ? "1 descriptor" : fmt::format("{} descriptors", r.m),
      Number(s.fIn), Number(s.fOut), s.maxSteps, s.maxSteps == 1 ? "step" : "steps",
      Number(s.maxCorr));
  out += fmt::format("  start: {}\n", s.fullStart ? "every descriptor (backward elimination first)"
                                                  : "no descriptor (forward)");
  out += fmt::format("  validation: {}{}\n", ValidationText(s.validation, r.cycles),
                     s.validation.Systematic() ? "" : fmt::format(", seed {}", s.seed));
  return out;
}

std::string HistoryText(const HostTable& table, const MlrRun& r, const Settings& s) {
  std::string out =
      fmt::format("Selection history ({} {}; starting model F = {}, s = {}):\n", r.nSteps,
                  r.nSteps == 1 ? "step" : "steps", Number(r.startF), Number(r.startSe));
  if (r.nSteps > 0) {
    TextTable t({"step", "action", "descriptor", "t^2", "F after", "s after"}, 3);
    for (std::int32_t i = 0; i < r.nSteps; ++i) {
      const auto k = std::size_t(i);
      t.AddRow({std::to_string(i + 1), r.stepAction[k] == 1 ? "entered" : "removed",
                table.data.GetColumnHeading(r.stepVar[k] - 1), double(r.stepPartialF[k]),
                double(r.stepF[k]), double(r.stepSe[k])});
    }
    out += t.Render();
  }
  out += WrapWords(Ending(table, r, s), 2);
  return out;
}

std::string ModelText(const HostTable& table, const MlrRun& r, bool finished) {
  std::vector<double> coefs;
  double intercept = 0.0;
  OriginalUnits(r, finished, coefs, intercept);
  return fmt::format("Model ({} {}), in original units:\n", r.nModelVars,
                     r.nModelVars == 1 ? "descriptor" : "descriptors") +
         EquationLines(table.response->name, intercept, ModelNames(table, r), coefs);
}

std::string ResultsText(const HostTable& table, const MlrRun& r, bool validated) {
  const std::int32_t k = r.nModelVars, df = r.dof[1], total = r.dof[2];
  std::string out;
  TextTable anova({"source", "df", "sum of squares", "mean square", "F", "p"});
  anova.SetFormat(5, {true, 2});
  anova.AddRow({"regression", std::to_string(k), r.sumSq[0],
                k > 0 ? TextTable::Cell(r.sumSq[0] / k) : TextTable::Cell(""), r.fValue, r.fProb});
  anova.AddRow({"residual", std::to_string(df), r.sumSq[1], r.sumSq[1] / df, "", ""});
  anova.AddRow({"total", std::to_string(total), r.sumSq[2], "", "", ""});
  out += "Analysis of variance:\n" + anova.Render() + "\n";

  TextTable coef({"term", "coefficient", "std. error", "t", "p", "jackknife s.e."});
  coef.SetFormat(4, {true, 2});  // probabilities span many orders of magnitude
  coef.AddRow({"(intercept)", r.interceptOrig, "", "", "",
               validated ? TextTable::Cell(r.interceptJackSe) : TextTable::Cell("")});
  for (std::int32_t i = 0; i < k; ++i) {
    const auto v = std::size_t(r.modelVars[std::size_t(i)] - 1);
    coef.AddRow({table.data.GetColumnHeading(std::int32_t(v)), r.regCoefOrig[std::size_t(i)],
                 r.coefSe[v], r.tValue[v], r.pValue[v],
                 validated ? TextTable::Cell(r.coefJackSe[v]) : TextTable::Cell("")});
  }
  out += "Coefficients (original units; t and p are those of the scaled fit too):\n" +
         coef.Render() + "\n";
  out += fmt::format("Fit: R^2 = {}, R = {}, s = {}, F = {} on {} and {} df (p = {})\n",
                     Number(r.multR * r.multR), Number(r.multR), Number(r.stdErr), Number(r.fValue),
                     k, df, Number(r.fProb));
  if (validated) {
    out += fmt::format("Validation ({} cycles): q^2 = {}, PRESS = {}\n", r.cycles, Number(r.q2),
                       Number(r.press));
  } else {
    out +=
        "Validation abandoned: a cycle's selection met a singular matrix (two descriptors "
        "equal over its compounds); no q^2\n";
  }
  return out;
}

std::string CountsText(const HostTable& table, const MlrRun& r, std::int32_t cycles) {
  std::string out = fmt::format("Descriptors chosen by the selections of the {} validation {}:\n",
                                cycles, cycles == 1 ? "cycle" : "cycles");
  TextTable t({"descriptor", "cycles", "%", "in the model"});
  t.SetFormat(2, {false, 1});
  for (std::int32_t j = 0; j < r.m; ++j) {
    const auto k = std::size_t(j);
    t.AddRow({table.data.GetColumnHeading(j), std::to_string(r.valSelCount[k]),
              cycles > 0 ? 100.0 * r.valSelCount[k] / cycles : 0.0,
              r.selected[k] == 1 ? "yes" : ""});
  }
  return out + t.Render();
}

nlohmann::ordered_json HistoryJson(const HostTable& table, const MlrRun& r, const Settings& s) {
  nlohmann::ordered_json steps = nlohmann::ordered_json::array();
  for (std::int32_t i = 0; i < r.nSteps; ++i) {
    const auto k = std::size_t(i);
    steps.push_back({{"step", i + 1},
                     {"action", r.stepAction[k] == 1 ? "entered" : "removed"},
                     {"descriptor", table.data.GetColumnHeading(r.stepVar[k] - 1)},
                     {"t_squared", r.stepPartialF[k]},
                     {"f", r.stepF[k]},
                     {"s", r.stepSe[k]}});
  }
  return {{"start_f", r.startF},
          {"start_s", r.startSe},
          {"steps", steps},
          {"ending", Ending(table, r, s)}};
}

nlohmann::ordered_json SettingsJson(const Settings& s, const MlrRun& r) {
  nlohmann::ordered_json v = {{"kind", s.validation.Systematic() ? "systematic" : "random"},
                              {"groups", s.validation.groups},
                              {"factor", s.validation.factor},
                              {"cycles", r.cycles}};
  if (!s.validation.Systematic()) v["seed"] = s.seed;
  return {{"f_in", s.fIn},
          {"f_out", s.fOut},
          {"max_steps", s.maxSteps},
          {"max_corr", s.maxCorr},
          {"start", s.fullStart ? "all" : "none"},
          {"validation", v}};
}

nlohmann::ordered_json ModelJson(const HostTable& table, const MlrRun& r, bool finished,
                                 bool validated) {
  std::vector<double> coefs;
  double intercept = 0.0;
  OriginalUnits(r, finished, coefs, intercept);
  const std::vector<std::string> names = ModelNames(table, r);
  nlohmann::ordered_json terms = nlohmann::ordered_json::array();
  for (std::int32_t i = 0; i < r.nModelVars; ++i) {
    const auto v = std::size_t(r.modelVars[std::size_t(i)] - 1);
    nlohmann::ordered_json t = {{"descriptor", names[std::size_t(i)]},
                                {"coefficient", coefs[std::size_t(i)]},
                                {"coefficient_scaled", r.regCoef[std::size_t(i)]}};
    if (finished) {
      t["std_error"] = r.coefSe[v];
      t["t"] = r.tValue[v];
      t["p"] = r.pValue[v];
      t["jackknife_se"] = validated ? nlohmann::ordered_json(r.coefJackSe[v]) : nullptr;
    }
    terms.push_back(t);
  }
  nlohmann::ordered_json j = {{"descriptors", r.nModelVars},
                              {"equation", Equation(table.response->name, intercept, names, coefs)},
                              {"intercept", intercept}};
  if (finished) {
    j["intercept_jackknife_se"] = validated ? nlohmann::ordered_json(r.interceptJackSe) : nullptr;
  }
  j["coefficients"] = terms;
  return j;
}

nlohmann::ordered_json CountsJson(const HostTable& table, const MlrRun& r) {
  nlohmann::ordered_json counts = nlohmann::ordered_json::array();
  for (std::int32_t j = 0; j < r.m; ++j) {
    counts.push_back({{"descriptor", table.data.GetColumnHeading(j)},
                      {"cycles", r.valSelCount[std::size_t(j)]},
                      {"in_model", r.selected[std::size_t(j)] == 1}});
  }
  return counts;
}

// ---- Reading and checks ------------------------------------------------------

// Refuses a response with missing values, without spread, or beyond what the
// statistics can take, naming the compounds.
void RequireResponse(const HostTable& table) {
  const LabelColumn& y = *table.response;
  const std::string label = ColumnLabel(y.headerColumn, y.name);
  std::vector<std::string> missing;
  std::vector<double> values;
  for (std::size_t i = 0; i < y.values.size(); ++i) {
    if (std::isnan(y.values[i])) {
      missing.push_back(table.rowNames[i]);
    } else {
      values.push_back(y.values[i]);
    }
  }
  if (!missing.empty()) {
    std::string which;
    for (std::size_t i = 0; i < std::min<std::size_t>(missing.size(), 5); ++i) {
      which += (i ? ", " : "") + missing[i];
    }
    if (missing.size() > 5) which += fmt::format(" and {} more", missing.size() - 5);
    throw InputError(Located(
        table.file, 0,
        fmt::format("the response {} has no value for {} {} ({}); mlr needs a response for every "
                    "compound: give it one or leave the row out",
                    label, missing.size(), missing.size() == 1 ? "compound" : "compounds", which)));
  }
  if (!values.empty() &&
      std::all_of(values.begin(), values.end(), [&](double v) { return v == values.front(); })) {
    throw InputError(Located(table.file, 0,
                             fmt::format("the response {} has the same value {} for every "
                                         "compound: there is nothing to model",
                                         label, values.front())));
  }
  RequireComputable(table, {DescribeValues(y.name, y.headerColumn, values)});
}

std::string Plural(std::int64_t n, const char* one, const char* many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

}  // namespace

int RunMlr(const MlrOptions& options, std::ostream& out, std::ostream& err) {
  const Validation validation = ParseValidation(options.validate);
  std::optional<OutputFile> predictionsFile =
      OpenOutputFile(options.predictionsFile, options.table.file, "--predictions");
  std::optional<OutputFile> report = OpenReportFile(options.table.report, {options.table.file});
  HostTable table = ReadTable(options.table, TableLayout::CompleteRows, err);
  if (!table.response) throw InputError("mlr needs the --response column to model");
  const std::int32_t m = table.data.ColumnCount(), n = table.data.RowCount();
  const std::int32_t maxSteps = options.maxSteps >= 0 ? options.maxSteps : 2 * m;
  const bool fullStart = options.start == "all" || maxSteps == 0 || options.fIn <= 1e-10f;
  // A starting model of every descriptor needs two rows more than it has
  // descriptors; a selection from none, three rows for its first one.
  RequireRows(table, fullStart ? std::int64_t(m) + 2 : 3, "mlr");
  RequireComputable(table);
  RequireVariance(table);
  RequireResponse(table);
  const ScaledColumns scaled = ScaleColumns(table, ParseScaling(options.scale));

  MlrRun r(n, m, maxSteps);
  for (std::int32_t j = 0; j < m; ++j) {
    r.scale[std::size_t(j)] = scaled.scale[std::size_t(j)];
    r.offset[std::size_t(j)] = scaled.offset[std::size_t(j)];
    if (options.start == "all") r.start[std::size_t(j)] = 1;
  }
  std::copy(scaled.values.begin(), scaled.values.end(), r.data.begin());
  std::copy(table.response->values.begin(), table.response->values.end(),
            r.data.begin() + std::ptrdiff_t(n) * m);
  const Settings settings{options.fIn, options.fOut, options.maxCorr, maxSteps,
                          fullStart,   validation,   options.seed};
  if (!validation.Systematic()) Nmrand(-options.seed);  // the validation's random draws

  std::int32_t completed = 0;  // validation cycles, when Ctrl-C stopped them
  {
    ProgressHost progress("mlr: validation");
    r.Call(options.fIn, options.fOut, options.maxCorr, validation, progress.Handle());
    completed = std::max(progress.LastStep() - 1, 0);
  }
  r.cycles = PlannedCycles(validation, n);
  if (r.status == SARSTAT_STATUS_NO_WORK_STORAGE) {
    throw ComputationError("mlr: not enough memory for the analysis");
  }
  if (r.status == SARSTAT_STATUS_SINGULAR) {
    throw ComputationError(
        "mlr: the model's descriptors are collinear (their cross-product matrix is singular); "
        "lower --max-corr or leave one of them out");
  }
  const bool interrupted = r.status == SARSTAT_STATUS_CANCELLED;
  if (r.status != 0 && !interrupted) {
    throw ComputationError(fmt::format("mlr: the regression failed (status {})", r.status));
  }
  if (!interrupted && r.dof[1] < 1) {
    throw InputError(Located(
        table.file, 0,
        fmt::format("fewer rows than the model needs: {} for a model of {}, which leaves {} "
                    "degrees of freedom (n - k - 1 must be at least 1)",
                    Plural(n, "row", "rows"), Plural(r.nModelVars, "descriptor", "descriptors"),
                    r.dof[1])));
  }
  const bool validated = !interrupted && !(r.press == 0.0 && std::isnan(r.q2));

  // Cross-validated predictions, for the systematic kinds.
  std::vector<double> predictions;
  bool predictionsStopped = false;
  if (!interrupted && (predictionsFile || report) && validation.Systematic()) {
    predictionsStopped = !CrossValidatedPredictions(r, settings, predictions);
  }
  if (!interrupted && !predictionsStopped && predictionsFile) {
    predictionsFile->Commit(PredictionsCsv(table, r, predictions));
  }

  if (options.table.json || report) {
    nlohmann::ordered_json j;
    j["command"] = "mlr";
    j["data"] = DataSectionJson(table);
    j["scaling"] = ScalingSectionJson(table, scaled);
    j["response"] = table.response->name;
    j["settings"] = SettingsJson(settings, r);
    j["selection"] = HistoryJson(table, r, settings);
    j["model"] = ModelJson(table, r, !interrupted, validated);
    if (interrupted) {
      j["interrupted"] = {{"cycles_completed", completed}, {"press_of_completed_cycles", r.press}};
    } else {
      j["anova"] = {{"regression",
                     {{"df", r.dof[0]},
                      {"sum_of_squares", r.sumSq[0]},
                      {"mean_square",
                       r.nModelVars > 0 ? nlohmann::ordered_json(r.sumSq[0] / r.dof[0]) : nullptr},
                      {"f", r.fValue},
                      {"p", r.fProb}}},
                    {"residual",
                     {{"df", r.dof[1]},
                      {"sum_of_squares", r.sumSq[1]},
                      {"mean_square", r.sumSq[1] / r.dof[1]}}},
                    {"total", {{"df", r.dof[2]}, {"sum_of_squares", r.sumSq[2]}}}};
      j["fit"] = {{"r_squared", r.multR * r.multR},
                  {"multiple_r", r.multR},
                  {"std_error", r.stdErr},
                  {"f", r.fValue},
                  {"f_probability", r.fProb}};
      j["validation"] = {{"completed", validated},
                         {"cycles", r.cycles},
                         {"press", r.press},
                         {"q2", validated ? nlohmann::ordered_json(r.q2) : nullptr}};
    }
    j["selection_counts"] = CountsJson(table, r);
    if (predictionsFile && !interrupted && !predictionsStopped) {
      j["predictions_file"] = options.predictionsFile;
    }
    if (report) {
      WriteReport(*report, MlrReport(j, interrupted || predictionsStopped
                                            ? std::string()
                                            : PredictionsCsv(table, r, predictions)));
    }
    if (options.table.json) out << JsonText(j) << '\n';
  }
  if (!options.table.json) {
    out << DataSectionText(table) << '\n' << ScalingSectionText(table, scaled) << '\n';
    out << SettingsText(settings, r, table) << '\n';
    out << ModelText(table, r, !interrupted) << '\n';
    if (!interrupted) out << ResultsText(table, r, validated) << '\n';
    out << HistoryText(table, r, settings) << '\n';
    if (interrupted) {
      out << WrapWords(fmt::format("Validation interrupted after {} of {} cycles: the report holds "
                                   "the model selected on all compounds; PRESS of the cycles "
                                   "completed = {}",
                                   completed, r.cycles, Number(r.press)),
                       0);
    } else {
      out << CountsText(table, r, r.cycles);
    }
    if (predictionsFile && !interrupted && !predictionsStopped) {
      out << fmt::format("\nObserved, fitted, residual{} values written to {}\n",
                         validation.Systematic() ? " and cross-validated" : "",
                         options.predictionsFile);
    }
  }
  if (interrupted || predictionsStopped) {
    err << (interrupted ? "sarstat: mlr: interrupted during the validation; the report holds "
                          "what was finished\n"
                        : "sarstat: mlr: interrupted during the predictions; --predictions was "
                          "not written\n");
    return kInterruptedExit;
  }
  return 0;
}

}  // namespace sarstat_cli
