// da: discriminant analysis of the descriptors by the --classes column
// through DisAnl: the selection of descriptors, the training and validation
// classification tables, the discriminant functions, and each compound's
// distance to every class mean.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "engine/common/matrix_view.hpp"

#include "commands.hpp"
#include "help_format.hpp"
#include "host_table.hpp"
#include "input_error.hpp"
#include "output.hpp"
#include "progress_host.hpp"
#include "reports.hpp"
#include "text_table.hpp"
#include "validation_option.hpp"

namespace sarstat_cli {

using sarstat::engine::MatrixView;

namespace {

// The class labels of the --classes column mapped to the engine's class
// numbers 1..g: in ascending numeric order when every label is a number,
// otherwise in the order they first appear in the file.
struct Classes {
  std::string column;               // the column's name
  std::vector<std::string> labels;  // labels[k - 1] is class k
  std::vector<std::int32_t> of;     // per row: its class 1..g, or 0 without a label
  std::vector<std::int32_t> members;
  std::int32_t unlabelled = 0;
  std::int32_t g() const { return static_cast<std::int32_t>(labels.size()); }
};

std::optional<double> AsNumber(const std::string& text) {
  double v = 0.0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, v);
  if (error != std::errc() || stop != end) return std::nullopt;
  return v;
}

Classes ReadClasses(const HostTable& table) {
  if (!table.classes) {
    throw InputError(
        Located(table.file, 0, "da needs --classes COLUMN, the column of the compounds' classes"));
  }
  const LabelColumn& column = *table.classes;
  Classes c;
  c.column = column.name;
  for (const std::string& cell : column.cells) {
    if (!cell.empty() && std::find(c.labels.begin(), c.labels.end(), cell) == c.labels.end()) {
      c.labels.push_back(cell);
    }
  }
  const bool numeric = std::all_of(c.labels.begin(), c.labels.end(),
                                   [](const std::string& l) { return AsNumber(l).has_value(); });
  if (numeric) {
    std::stable_sort(
        c.labels.begin(), c.labels.end(),
        [](const std::string& a, const std::string& b) { return *AsNumber(a) < *AsNumber(b); });
  }
  c.members.assign(c.labels.size(), 0);
  for (const std::string& cell : column.cells) {
    const auto it = std::find(c.labels.begin(), c.labels.end(), cell);
    const std::int32_t k = cell.empty() ? 0 : static_cast<std::int32_t>(it - c.labels.begin()) + 1;
    c.of.push_back(k);
    if (k == 0) {
      ++c.unlabelled;
    } else {
      ++c.members[std::size_t(k - 1)];
    }
  }
  return c;
}

// What --select and --validate ask of DisAnl.
struct Plan {
  std::int32_t selMode = 2, selSteps = 0;
  std::string selection;  // as the report states it
  Validation validation;
};

// "steps:N": the whole number after the prefix, or nothing.
std::optional<std::int64_t> CountAfter(const std::string& text, const std::string& prefix) {
  if (text.rfind(prefix, 0) != 0) return std::nullopt;
  std::int64_t n = 0;
  const char* begin = text.data() + prefix.size();
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(begin, end, n);
  if (error != std::errc() || stop != end || begin == end) return std::nullopt;
  return n;
}

// --select against the p descriptors read; --validate is parsed as for the
// other validated commands (before the table is read), and DisAnl plans any
// value that parser accepts: a group count above the training compounds
// gives one compound per cycle, and the report states the cycles run.
Plan MakePlan(const DaOptions& options, const Validation& validation, std::int32_t p) {
  Plan plan;
  plan.validation = validation;
  const std::string& s = options.select;
  if (s == "all") {
    plan.selection =
        p == 1 ? std::string("the one descriptor") : fmt::format("all {} descriptors at once", p);
  } else if (s == "forward") {
    plan.selMode = 0;
    plan.selection = "forward, while a step pays";
  } else if (auto n = CountAfter(s, "steps:"); n && *n >= 1 && *n <= p) {
    plan.selMode = 1;
    plan.selSteps = static_cast<std::int32_t>(*n);
    plan.selection = fmt::format("forward, {} step{}", *n, *n == 1 ? "" : "s");
  } else {
    throw InputError(fmt::format(
        "--select {}: expected all, forward or steps:N with N from 1 to the {} descriptors", s, p));
  }
  return plan;
}

// Refuses classes the analysis cannot model: a single class, a class with
// fewer than two compounds (leaving one out would leave its mean
// undefined), and, with every descriptor at once, fewer training compounds
// than a validation cycle needs for a pooled covariance of full rank.
void RequireClasses(const HostTable& table, const Classes& c, const Plan& plan, std::int32_t p) {
  const std::string where = ColumnLabel(table.classes->headerColumn, c.column);
  if (c.g() < 2) {
    throw InputError(Located(
        table.file, 0,
        c.g() == 0 ? fmt::format("the --classes column {} has no labels", where)
                   : fmt::format("the --classes column {} has one class, \"{}\"; discriminant "
                                 "analysis needs two or more",
                                 where, c.labels.front())));
  }
  std::string small;
  for (std::int32_t k = 0; k < c.g(); ++k) {
    if (c.members[std::size_t(k)] >= 2) continue;
    small += fmt::format("{}\"{}\"", small.empty() ? "" : ", ", c.labels[std::size_t(k)]);
  }
  if (!small.empty()) {
    throw InputError(Located(table.file, 0,
                             fmt::format("the --classes column {} has a class with one compound "
                                         "({}); every class needs at least two",
                                         where, small)));
  }
  const std::int32_t t = static_cast<std::int32_t>(c.of.size()) - c.unlabelled;
  if (plan.selMode == 2 && t - c.g() - 1 < p) {
    throw InputError(Located(
        table.file, 0,
        fmt::format("{} classified compounds in {} classes are too few for all {} descriptors at "
                    "once: a validation cycle's pooled covariance needs at least {} (the "
                    "descriptors, the classes and one); use --select forward or fewer columns",
                    t, c.g(), p, p + c.g() + 1)));
  }
}

// Everything DisAnl gives back, and how its validation went.
struct DaResult {
  std::int32_t n = 0, p = 0, g = 0;
  std::vector<double> coef, eigVal;
  std::vector<float> stepRate, stepClassRate, valClassRate, distance;
  float valRate = 0.0f;
  std::vector<std::int32_t> selected, valSelCount, stepVar, trainTable, valTable;
  std::int32_t nSteps = 0, nFunc = 0;
  std::int32_t status = -1;    // 0, or SARSTAT_STATUS_CANCELLED when Ctrl-C stopped the cycles
  std::int32_t cycles = 0;     // the validation cycles DisAnl planned last
  std::int32_t completed = 0;  // of those, the cycles completed
  bool startedOver = false;    // the validation was redone with one compound per cycle
  bool Interrupted() const { return status == SARSTAT_STATUS_CANCELLED; }
};

// The compounds a random cycle of the plan leaves out (the training
// compounds split into G groups, rounded up), or 1 with single compounds.
std::int32_t LeftOutPerCycle(const Validation& v, std::int32_t t) {
  if (v.Systematic() || v.groups < 1 || v.groups >= t) return 1;
  return static_cast<std::int32_t>((std::int64_t(t) + v.groups - 1) / v.groups);
}

// Whether DisAnl redid its validation with one compound per cycle, as it
// does once when a cycle's selection fails on its training subset: its last
// progress report then counts other cycles than the plan of --validate, or,
// for random subsets whose two counts happen to agree, its cycles left out
// one compound each instead of the plan's share.
bool StartedOver(const Validation& v, std::int32_t t, const DaResult& r) {
  if (r.cycles != PlannedCycles(v, t)) return true;
  std::int64_t assignments = 0;
  for (std::int32_t k : r.valTable) assignments += k;
  return !v.Systematic() && assignments != std::int64_t(r.completed) * LeftOutPerCycle(v, t);
}

// Runs DisAnl on the compounds with a class (the others are only
// classified), reporting its validation cycles to a progress host. A failure
// is thrown; a stop by Ctrl-C comes back as the status, with what DisAnl had
// written.
DaResult Compute(const HostTable& table, const Classes& c, const Plan& plan, std::int32_t seed) {
  DaResult r;
  r.n = table.data.RowCount();
  r.p = table.data.ColumnCount();
  r.g = c.g();
  const std::size_t n = std::size_t(r.n), p = std::size_t(r.p), g = std::size_t(r.g);
  const std::size_t f = std::max<std::size_t>(1, g - 1);
  std::vector<double> data;
  table.data.GetDataColumnMajor(&data);
  std::vector<std::int32_t> classInfo(2 * n, 0), include(n), order(n);
  for (std::size_t i = 0; i < n; ++i) {
    classInfo[i] = c.of[i];
    include[i] = c.of[i] > 0 ? 1 : 0;
    order[i] = static_cast<std::int32_t>(i) + 1;
  }
  r.coef.assign(p * f, 0.0);
  r.eigVal.assign(f, 0.0);
  r.stepRate.assign(p, 0.0f);
  r.stepClassRate.assign(p * g, 0.0f);
  r.valClassRate.assign(g, 0.0f);
  r.distance.assign(n * g, 0.0f);
  r.selected.assign(p, 0);
  r.valSelCount.assign(p, 0);
  r.stepVar.assign(p, 0);
  r.trainTable.assign(g * g, 0);
  r.valTable.assign(g * g, 0);
  // The random subsets draw from the process-wide generator, started afresh
  // from the seed.
  Nmrrst();
  if (seed != 0) Nmrand(-seed);
  const Validation& v = plan.validation;
  std::int32_t goOn = 1;
  {
    ProgressHost progress("da: validation");
    DisAnl(data.data(), classInfo.data(), order.data(), include.data(), r.n, r.p, r.g, plan.selMode,
           plan.selSteps, v.kind, v.groups, v.factor, r.coef.data(), r.eigVal.data(),
           r.stepRate.data(), r.stepClassRate.data(), &r.valRate, r.valClassRate.data(),
           r.distance.data(), r.selected.data(), r.valSelCount.data(), r.stepVar.data(),
           r.trainTable.data(), r.valTable.data(), &r.nSteps, &r.nFunc, &r.status,
           progress.Handle(), &goOn);
    r.cycles = progress.StepCount();
    r.completed = r.Interrupted() ? std::max(progress.LastStep() - 1, 0) : r.cycles;
  }
  if (r.status == SARSTAT_STATUS_NO_WORK_STORAGE) {
    throw ComputationError("da: not enough memory for the analysis");
  }
  if (r.status == 1) {
    throw ComputationError(
        "da: the pooled within-class covariance of the descriptors is singular (a descriptor is "
        "constant within every class, or a combination of others; --drop-duplicate-columns "
        "leaves out copies, and --select forward passes over such descriptors), or the "
        "eigenvalues of the discriminant functions did not converge");
  }
  if (r.status == 2) {
    throw ComputationError("da: no descriptor could be selected");
  }
  if (r.status != 0 && !r.Interrupted()) {
    throw ComputationError(fmt::format("da: the analysis ended with status {}", r.status));
  }
  r.startedOver = StartedOver(v, table.data.RowCount() - c.unlabelled, r);
  return r;
}

std::string Percent(double fraction) {
  return std::isnan(fraction) ? "–" : fmt::format("{:.1f}", 100.0 * fraction);
}

std::vector<std::string> RowNames(const HostTable& table) {
  std::vector<std::string> names;
  table.data.GetRowsUsed(&names);
  return names;
}

std::string Heading(const HostTable& table, std::int32_t variable) {
  return table.data.GetColumnHeading(variable - 1);
}

// The selected descriptors, in increasing column order: the rows of coef.
std::vector<std::int32_t> SelectedVariables(const DaResult& r) {
  std::vector<std::int32_t> v;
  for (std::int32_t j = 1; j <= r.p; ++j) {
    if (r.selected[std::size_t(j - 1)] == 1) v.push_back(j);
  }
  return v;
}

// The class each compound is assigned by the final model: the column of its
// smallest distance, the lowest on a tie.
std::int32_t Assigned(const DaResult& r, std::int32_t row) {
  MatrixView<const float> d(r.distance.data(), r.n);
  std::int32_t best = 1;
  for (std::int32_t k = 2; k <= r.g; ++k) {
    if (d(row, k) < d(row, best)) best = k;
  }
  return best;
}

// The correct assignments of each class in a g x g table, and their total.
struct TableRates {
  std::vector<double> perClass;
  double overall = 0.0;
  std::int32_t total = 0;
};

TableRates RatesOf(const std::vector<std::int32_t>& table, std::int32_t g) {
  MatrixView<const std::int32_t> t(table.data(), g);
  TableRates out;
  std::int32_t correct = 0;
  for (std::int32_t a = 1; a <= g; ++a) {
    std::int32_t row = 0;
    for (std::int32_t b = 1; b <= g; ++b) row += t(a, b);
    out.perClass.push_back(row > 0 ? double(t(a, a)) / row : std::nan(""));
    correct += t(a, a);
    out.total += row;
  }
  out.overall = out.total > 0 ? double(correct) / out.total : std::nan("");
  return out;
}

std::string ClassTable(const Classes& c, const std::vector<std::int32_t>& table,
                       const std::vector<double>& rates) {
  std::vector<std::string> header{"class"};
  for (const std::string& label : c.labels) header.push_back(label);
  header.push_back("correct %");
  TextTable t(header);
  MatrixView<const std::int32_t> m(table.data(), c.g());
  for (std::int32_t a = 1; a <= c.g(); ++a) {
    std::vector<TextTable::Cell> row{c.labels[std::size_t(a - 1)]};
    for (std::int32_t b = 1; b <= c.g(); ++b) row.emplace_back(double(m(a, b)));
    row.emplace_back(Percent(rates[std::size_t(a - 1)]));
    t.AddRow(std::move(row));
  }
  return t.Render();
}

std::string Plural(std::int64_t n, const char* one, const char* many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

// The selection as run: what --select asked, and the steps taken where
// fewer could be.
std::string SelectionText(const Plan& plan, const DaResult& r) {
  if (plan.selMode != 1 || r.nSteps >= plan.selSteps) return plan.selection;
  return fmt::format("{}, {} taken: no other descriptor can join those selected", plan.selection,
                     r.nSteps);
}

// The validation as run over the t training compounds: the plan of
// --validate, and the plan it was redone with when a cycle's selection
// failed.
std::string ValidationText(const Validation& v, std::int32_t t, std::int32_t seed,
                           const DaResult& r) {
  std::string text;
  if (v.Systematic()) {
    text = v.groups < 1 ? std::string("leave-one-out")
           : v.groups >= t
               ? fmt::format("leave-one-out (groups:{} for {} training compounds)", v.groups, t)
               : fmt::format("{} systematic groups", v.groups);
  } else {
    const std::int32_t planned = PlannedCycles(v, t), leftOut = LeftOutPerCycle(v, t);
    text = leftOut > 1 ? fmt::format(
                             "random subsets, {} groups, {} cycles per group: {} cycles leaving "
                             "out {} compounds each",
                             v.groups, Number(v.factor), planned, leftOut)
                       : fmt::format("random single compounds, {} cycles per compound: {} cycles",
                                     Number(v.factor), planned);
    text += fmt::format(", seed {}", seed);
  }
  if (r.startedOver) {
    text += fmt::format(
        ", redone {} ({} cycles) after a cycle's selection failed on its training compounds",
        v.Systematic() ? "leave-one-out" : "with one compound per cycle", r.cycles);
  }
  return text;
}

// How often each descriptor was in the selection of a validation cycle.
std::string SelectionCountsText(const HostTable& table, const DaResult& r) {
  TextTable counts({"descriptor", "cycles selected in"});
  for (std::int32_t j = 1; j <= r.p; ++j) {
    const std::int32_t k = r.valSelCount[std::size_t(j - 1)];
    if (k > 0) counts.AddRow({Heading(table, j), double(k)});
  }
  return fmt::format("Descriptors selected by the {} validation cycles{}:\n", r.completed,
                     r.Interrupted() ? " completed" : "") +
         counts.Render();
}

std::string ReportText(const HostTable& table, const Classes& c, const Plan& plan,
                       const DaResult& r, const DaOptions& options) {
  std::string out = DataSectionText(table) + '\n';
  const std::int32_t t = r.n - c.unlabelled;
  out += fmt::format("Classes of column \"{}\": {}, {} classified compounds\n", c.column,
                     Plural(c.g(), "class", "classes"), t);
  if (c.unlabelled > 0) {
    out += fmt::format(
        "  {} without a class: not trained on, classified by every model, in --distances\n",
        Plural(c.unlabelled, "compound", "compounds"));
  }
  TextTable classes({"class", "label", "compounds"});
  for (std::int32_t k = 1; k <= c.g(); ++k) {
    classes.AddRow({fmt::format("{}", k), c.labels[std::size_t(k - 1)],
                    double(c.members[std::size_t(k - 1)])});
  }
  out += classes.Render() + '\n';

  MatrixView<const float> stepRates(r.stepClassRate.data(), r.p);
  out += fmt::format("Descriptor selection: {}\n", SelectionText(plan, r));
  std::vector<std::string> header{"step", "descriptor", "training %"};
  for (const std::string& label : c.labels) header.push_back(label + " %");
  TextTable steps(header, 2);
  for (std::int32_t s = 1; s <= r.nSteps; ++s) {
    const std::int32_t v = r.stepVar[std::size_t(s - 1)];
    std::vector<TextTable::Cell> row{fmt::format("{}", s),
                                     v == 0 ? std::string("(all at once)") : Heading(table, v),
                                     Percent(r.stepRate[std::size_t(s - 1)])};
    for (std::int32_t k = 1; k <= c.g(); ++k) row.emplace_back(Percent(stepRates(s, k)));
    steps.AddRow(std::move(row));
  }
  out += steps.Render() + '\n';

  const TableRates training = RatesOf(r.trainTable, c.g());
  out +=
      fmt::format("Training classification (rows: class, columns: assigned class): {} % correct\n",
                  Percent(training.overall));
  out += ClassTable(c, r.trainTable, training.perClass) + '\n';

  const TableRates validation = RatesOf(r.valTable, c.g());
  const std::string how = ValidationText(plan.validation, t, options.seed, r);
  if (r.Interrupted()) {
    const std::string soFar =
        r.completed > 0 ? fmt::format(", {} % correct of {} so far", Percent(validation.overall),
                                      Plural(validation.total, "assignment", "assignments"))
                        : std::string();
    out += WrapWords(fmt::format("Validation, {}; every cycle repeats the selection: interrupted "
                                 "after {} of {} cycles{}",
                                 how, r.completed, r.cycles, soFar),
                     kLineWidth) +
           '\n';
    if (r.completed > 0) out += ClassTable(c, r.valTable, validation.perClass);
    if (r.completed > 0 && plan.selMode != 2) out += '\n' + SelectionCountsText(table, r);
    const std::string& file = options.distancesFile;
    const std::string distances =
        file.empty() ? std::string() : fmt::format(" and the distances for --distances {}", file);
    const std::string notWritten =
        file.empty() ? std::string() : fmt::format("; {} was not written", file);
    out +=
        '\n' +
        WrapWords(fmt::format("Ctrl-C stopped the validation: the report holds the selection and "
                              "the training classification of all compounds{}. The "
                              "discriminant functions{} need the final model and were not "
                              "computed{}.",
                              r.completed > 0 ? " and the counts of the cycles completed" : "",
                              distances, notWritten),
                  kLineWidth) +
        '\n';
    return out;
  }
  out += WrapWords(fmt::format("Validation, {}; every cycle repeats the selection: {} % correct "
                               "of {}",
                               how, Percent(r.valRate),
                               Plural(validation.total, "assignment", "assignments")),
                   kLineWidth) +
         '\n';
  out += ClassTable(c, r.valTable, validation.perClass);
  if (plan.selMode != 2) out += '\n' + SelectionCountsText(table, r);

  const std::vector<std::int32_t> sel = SelectedVariables(r);
  out += fmt::format(
      "\nDiscriminant functions: {} (unit-length coefficients of the descriptors as read)\n",
      r.nFunc);
  double sum = 0.0;
  for (std::int32_t k = 0; k < r.nFunc; ++k) sum += r.eigVal[std::size_t(k)];
  TextTable eigen({"function", "eigenvalue", "% of the sum"});
  eigen.SetFormat(2, {false, 1});
  for (std::int32_t k = 1; k <= r.nFunc; ++k) {
    const double e = r.eigVal[std::size_t(k - 1)];
    eigen.AddRow({fmt::format("F{}", k), e, sum > 0 ? 100.0 * e / sum : 0.0});
  }
  out += eigen.Render();
  std::vector<std::string> fheader{"descriptor"};
  for (std::int32_t k = 1; k <= r.nFunc; ++k) fheader.push_back(fmt::format("F{}", k));
  TextTable coefficients(fheader);
  MatrixView<const double> coef(r.coef.data(), r.p);
  for (std::size_t a = 0; a < sel.size(); ++a) {
    std::vector<TextTable::Cell> row{Heading(table, sel[a])};
    for (std::int32_t k = 1; k <= r.nFunc; ++k) {
      coefficients.SetFormat(std::size_t(k), {false, 5});
      row.emplace_back(coef(std::int32_t(a) + 1, k));
    }
    coefficients.AddRow(std::move(row));
  }
  out += coefficients.Render();
  if (!options.distancesFile.empty()) {
    out += fmt::format("\nDistances to the class means and assigned classes written to {}\n",
                       options.distancesFile);
  }
  return out;
}

nlohmann::ordered_json ClassTableJson(const Classes& c, const std::vector<std::int32_t>& table) {
  MatrixView<const std::int32_t> m(table.data(), c.g());
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (std::int32_t a = 1; a <= c.g(); ++a) {
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    for (std::int32_t b = 1; b <= c.g(); ++b) row[c.labels[std::size_t(b - 1)]] = m(a, b);
    j[c.labels[std::size_t(a - 1)]] = row;
  }
  return j;
}

nlohmann::ordered_json RateJson(double v) {
  return std::isnan(v) ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(v);
}

nlohmann::ordered_json PerClassJson(const Classes& c, const std::vector<double>& rates) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (std::int32_t k = 0; k < c.g(); ++k)
    j[c.labels[std::size_t(k)]] = RateJson(rates[std::size_t(k)]);
  return j;
}

nlohmann::ordered_json ResultsJson(const HostTable& table, const Classes& c, const Plan& plan,
                                   const DaResult& r, const DaOptions& options) {
  nlohmann::ordered_json j;
  j["command"] = "da";
  j["data"] = DataSectionJson(table);
  nlohmann::ordered_json classes = nlohmann::ordered_json::array();
  for (std::int32_t k = 0; k < c.g(); ++k) {
    classes.push_back({{"class", k + 1},
                       {"label", c.labels[std::size_t(k)]},
                       {"compounds", c.members[std::size_t(k)]}});
  }
  j["classes_column"] = c.column;
  j["classes"] = classes;
  j["unclassified_compounds"] = c.unlabelled;

  MatrixView<const float> stepRates(r.stepClassRate.data(), r.p);
  nlohmann::ordered_json steps = nlohmann::ordered_json::array();
  for (std::int32_t s = 1; s <= r.nSteps; ++s) {
    const std::int32_t v = r.stepVar[std::size_t(s - 1)];
    std::vector<double> perClass;
    for (std::int32_t k = 1; k <= c.g(); ++k) perClass.push_back(stepRates(s, k));
    steps.push_back({{"step", s},
                     {"descriptor", v == 0 ? nlohmann::ordered_json(nullptr)
                                           : nlohmann::ordered_json(Heading(table, v))},
                     {"training_rate", RateJson(r.stepRate[std::size_t(s - 1)])},
                     {"class_rates", PerClassJson(c, perClass)}});
  }
  std::vector<std::string> selected;
  for (std::int32_t v : SelectedVariables(r)) selected.push_back(Heading(table, v));
  j["selection"] = {{"method", options.select},
                    {"text", SelectionText(plan, r)},
                    {"steps", steps},
                    {"selected", selected}};

  const TableRates training = RatesOf(r.trainTable, c.g());
  j["training"] = {{"table", ClassTableJson(c, r.trainTable)},
                   {"class_rates", PerClassJson(c, training.perClass)},
                   {"rate", RateJson(training.overall)}};
  // Stopped, the validation has the counts of the cycles completed, and its
  // rates are taken from them.
  const TableRates validation = RatesOf(r.valTable, c.g());
  const std::vector<double> valClass =
      r.Interrupted() ? validation.perClass
                      : std::vector<double>(r.valClassRate.begin(), r.valClassRate.end());
  nlohmann::ordered_json counts = nlohmann::ordered_json::object();
  for (std::int32_t jv = 1; jv <= r.p; ++jv)
    counts[Heading(table, jv)] = r.valSelCount[std::size_t(jv - 1)];
  const std::int32_t t = r.n - c.unlabelled;
  j["validation"] = {{"method", options.validate},
                     {"text", ValidationText(plan.validation, t, options.seed, r)},
                     {"seed", options.seed},
                     {"cycles", r.cycles},
                     {"redone_with_single_compounds", r.startedOver},
                     {"completed", !r.Interrupted()},
                     {"cycles_completed", r.completed},
                     {"assignments", validation.total},
                     {"table", ClassTableJson(c, r.valTable)},
                     {"class_rates", PerClassJson(c, valClass)},
                     {"rate", RateJson(r.Interrupted() ? validation.overall : r.valRate)},
                     {"selection_counts", counts}};
  if (r.Interrupted()) return j;

  MatrixView<const double> coef(r.coef.data(), r.p);
  const std::vector<std::int32_t> sel = SelectedVariables(r);
  nlohmann::ordered_json functions = nlohmann::ordered_json::array();
  for (std::int32_t k = 1; k <= r.nFunc; ++k) {
    nlohmann::ordered_json coefficients = nlohmann::ordered_json::object();
    for (std::size_t a = 0; a < sel.size(); ++a) {
      coefficients[Heading(table, sel[a])] = coef(std::int32_t(a) + 1, k);
    }
    functions.push_back({{"function", k},
                         {"eigenvalue", r.eigVal[std::size_t(k - 1)]},
                         {"coefficients", coefficients}});
  }
  j["functions"] = functions;
  if (!options.distancesFile.empty()) j["distances_file"] = options.distancesFile;
  return j;
}

std::string DistancesCsv(const HostTable& table, const Classes& c, const DaResult& r) {
  const std::vector<std::string> names = RowNames(table);
  // Each field is appended after its comma.
  std::string out = CsvField(table.idColumn);
  const auto field = [&out](const std::string& text) {
    out += ',';
    out += CsvField(text);
  };
  for (const std::string& label : LabelHeadings(table)) field(label);
  field("assigned");
  for (const std::string& label : c.labels) field("distance " + label);
  out += '\n';
  MatrixView<const float> d(r.distance.data(), r.n);
  for (std::int32_t i = 1; i <= r.n; ++i) {
    out += CsvField(names[std::size_t(i - 1)]);
    for (const std::string& cell : LabelCells(table, std::size_t(i - 1))) field(cell);
    field(c.labels[std::size_t(Assigned(r, i) - 1)]);
    for (std::int32_t k = 1; k <= r.g; ++k) out += fmt::format(",{}", d(i, k));
    out += '\n';
  }
  return out;
}

}  // namespace

int RunDa(const DaOptions& options, std::ostream& out, std::ostream& err) {
  const Validation validation = ParseValidation(options.validate);
  std::optional<OutputFile> distances =
      OpenOutputFile(options.distancesFile, options.table.file, "--distances");
  std::optional<OutputFile> report = OpenReportFile(options.table.report, {options.table.file});
  HostTable table = ReadTable(options.table, TableLayout::CompleteRows, err);
  const Classes classes = ReadClasses(table);
  RequireRows(table, 3, "da");
  RequireComputable(table);
  RequireVariance(table);
  const std::int32_t p = table.data.ColumnCount();
  const Plan plan = MakePlan(options, validation, p);
  RequireClasses(table, classes, plan, p);
  const DaResult r = Compute(table, classes, plan, options.seed);
  if (distances && !r.Interrupted()) distances->Commit(DistancesCsv(table, classes, r));
  // The results object only when a JSON report or a page asks for it.
  const nlohmann::ordered_json results = options.table.json || report
                                             ? ResultsJson(table, classes, plan, r, options)
                                             : nlohmann::ordered_json();
  // A stopped run has no discriminant functions to draw: its page is not written.
  if (report && !r.Interrupted()) {
    WriteReport(*report, DaReport(results, table, DistancesCsv(table, classes, r)));
  }
  out << (options.table.json ? JsonText(results) + '\n'
                             : ReportText(table, classes, plan, r, options));
  if (r.Interrupted()) {
    err << "sarstat: da: interrupted during the validation; the report holds what was finished\n";
    if (report) err << "sarstat: da: --report " << options.table.report << " was not written\n";
    return kInterruptedExit;
  }
  return 0;
}

}  // namespace sarstat_cli
