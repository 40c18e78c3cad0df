// pca: principal components of the scaled columns through PCAnal, and the
// projection of new compounds onto them.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "engine/common/matrix_view.hpp"

#include "commands.hpp"
#include "host_table.hpp"
#include "input_error.hpp"
#include "new_compounds.hpp"
#include "output.hpp"
#include "reports.hpp"
#include "scaling.hpp"
#include "text_table.hpp"

namespace sarstat_cli {

using sarstat::engine::MatrixView;

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kResidualRounding = 1e-11;

struct PcaResult {
  std::int32_t n = 0, p = 0, components = 0;
  std::vector<double> eigenvalues;  // p
  std::vector<double> loadings;     // p × p, column k = component k
  std::vector<double> covariance;   // p × p
  std::vector<double> share;        // p × p, cumulative share of variable r by components 1..k
  std::vector<double> scores;       // n × p
  std::vector<double> scoreMean;    // p
  std::vector<double> scoreSd;      // p
  // The numerical rank: the components whose eigenvalue is above
  // rankTolerance = p · ε · λ1. The others are null up to rounding.
  std::int32_t rank = 0;
  double rankTolerance = 0.0;
};

// Element (i, j), 0-based, of a column-major matrix with leading dimension ld.
double At(const std::vector<double>& m, std::int32_t ld, std::int32_t i, std::int32_t j) {
  return MatrixView<const double>(m.data(), ld)(i + 1, j + 1);
}

PcaResult Compute(const ScaledColumns& scaled, std::int32_t n, std::int32_t p) {
  PcaResult r;
  r.n = n;
  r.p = p;
  const std::size_t pp = std::size_t(p) * std::size_t(p);
  r.eigenvalues.assign(std::size_t(p), 0.0);
  r.loadings.assign(pp, 0.0);
  r.covariance.assign(pp, 0.0);
  r.share.assign(pp, 0.0);
  r.scores.assign(std::size_t(n) * std::size_t(p), 0.0);
  r.scoreMean.assign(std::size_t(p), 0.0);
  r.scoreSd.assign(std::size_t(p), 0.0);
  std::int32_t status = 0;
  PCAnal(scaled.values.data(), n, p, &r.components, r.eigenvalues.data(), r.loadings.data(),
         r.covariance.data(), r.share.data(), r.scores.data(), r.scoreMean.data(), r.scoreSd.data(),
         &status);
  if (status == SARSTAT_STATUS_NO_WORK_STORAGE) {
    throw ComputationError("pca: not enough memory for the analysis");
  }
  if (status == SARSTAT_STATUS_OUT_OF_RANGE) {
    throw ComputationError("pca: a result lies beyond the range of double precision");
  }
  if (status != 0) {
    throw ComputationError(
        fmt::format("pca: the eigenvalue solver did not converge (eigenvalue {})", status));
  }
  // The engine's share is the explained variance capped at 1, a fraction of the
  // variable's variance only for unit-variance columns. For other scalings it
  // is divided by the variable's own variance here.
  if (scaled.scaling != Scaling::Auto) {
    for (std::int32_t v = 0; v < p; ++v) {
      const double variance = At(r.covariance, p, v, v);
      double explained = 0.0;
      for (std::int32_t k = 0; k < p; ++k) {
        const double load = At(r.loadings, p, v, k);
        explained += load * load * r.eigenvalues[std::size_t(k)];
        MatrixView<double>(r.share.data(), p)(v + 1, k + 1) = std::min(1.0, explained / variance);
      }
    }
  }
  // Eigenvalues come in descending order, so the rank is a count from the top.
  r.rankTolerance = double(p) * kEpsilon * (p > 0 ? r.eigenvalues[0] : 0.0);
  while (r.rank < r.components && r.eigenvalues[std::size_t(r.rank)] > r.rankTolerance) ++r.rank;
  return r;
}

// Compounds placed on the first `components` components, with their two
// distances to the model.
struct Projection {
  std::int32_t rows = 0, components = 0;
  std::vector<double> scores;            // rows × components, column-major, centred
  std::vector<double> scoreDistance;     // one per row
  std::vector<double> residualDistance;  // one per row
};

// Projects the scaled values z (rows × p, column-major) onto components
// 1..a. With c = z − mean (the training means of the scaled columns), the
// scores are t_k = c · v_k, the score distance is sqrt(Σ t_k² / λ_k) and the
// residual distance is |c − Σ t_k v_k|, the distance from the space of the
// components. That residual is 0 when the components span every column, and
// a residual below kResidualRounding · |c| is rounding of the projection and
// counts as 0: for a compound in the space of the components it comes out at
// about 1e-15 · |c| to 1e-14 · |c|, more with unscaled columns of very
// different variances.
Projection Project(const std::vector<double>& z, std::int32_t rows, const std::vector<double>& mean,
                   const PcaResult& r, std::int32_t a) {
  Projection out;
  out.rows = rows;
  out.components = a;
  out.scores.assign(std::size_t(rows) * std::size_t(a), 0.0);
  std::vector<double> c(static_cast<std::size_t>(r.p)), e = c;
  for (std::int32_t i = 0; i < rows; ++i) {
    double length = 0.0;
    for (std::int32_t j = 0; j < r.p; ++j) {
      c[std::size_t(j)] = At(z, rows, i, j) - mean[std::size_t(j)];
      length += c[std::size_t(j)] * c[std::size_t(j)];
    }
    e = c;
    double distance = 0.0;
    for (std::int32_t k = 0; k < a; ++k) {
      double t = 0.0;
      for (std::int32_t j = 0; j < r.p; ++j) t += c[std::size_t(j)] * At(r.loadings, r.p, j, k);
      for (std::int32_t j = 0; j < r.p; ++j) e[std::size_t(j)] -= t * At(r.loadings, r.p, j, k);
      MatrixView<double>(out.scores.data(), rows)(i + 1, k + 1) = t;
      distance += t * t / r.eigenvalues[std::size_t(k)];
    }
    double residual = 0.0;
    for (double x : e) residual += x * x;
    residual = std::sqrt(residual);
    if (a == r.p || residual <= kResidualRounding * std::sqrt(length)) residual = 0.0;
    out.scoreDistance.push_back(std::sqrt(distance));
    out.residualDistance.push_back(residual);
  }
  return out;
}

// The mean of each scaled column over the training rows.
std::vector<double> ColumnMeans(const ScaledColumns& scaled, std::int32_t n, std::int32_t p) {
  std::vector<double> mean(std::size_t(p), 0.0);
  for (std::int32_t j = 0; j < p; ++j) {
    double sum = 0.0;
    for (std::int32_t i = 0; i < n; ++i) sum += At(scaled.values, n, i, j);
    mean[std::size_t(j)] = sum / double(n);
  }
  return mean;
}

// The new compounds with what the report says about them.
struct NewCompounds {
  HostTable table;
  Projection projection;
  double trainingScoreDistance = 0.0;     // largest among the training compounds
  double trainingResidualDistance = 0.0;  // largest among the training compounds
};

double Largest(const std::vector<double>& v) {
  return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

NewCompounds ProjectNewCompounds(const PcaOptions& options, const HostTable& training,
                                 const ScaledColumns& scaled, const PcaResult& r,
                                 std::ostream& err) {
  if (options.keptComponents > r.rank) {
    throw InputError(Located(training.file, 0,
                             fmt::format("--components {} is more than the numerical rank {}",
                                         options.keptComponents, r.rank)));
  }
  const std::int32_t a = options.keptComponents > 0 ? options.keptComponents : r.rank;
  NewCompounds out{
      LoadNewCompounds(options.projectFile, training, options.table, "pca --project", err),
      {},
      0,
      0};
  const std::vector<double> mean = ColumnMeans(scaled, r.n, r.p);
  out.projection = Project(ScaleLikeReference(out.table, scaled, training.file),
                           out.table.data.RowCount(), mean, r, a);
  const Projection own = Project(scaled.values, r.n, mean, r, a);
  out.trainingScoreDistance = Largest(own.scoreDistance);
  out.trainingResidualDistance = Largest(own.residualDistance);
  return out;
}

std::vector<std::string> RowNames(const HostTable& table) {
  std::vector<std::string> names;
  table.data.GetRowsUsed(&names);
  return names;
}

std::string ScoresCsv(const HostTable& table, const PcaResult& r, std::int32_t components) {
  const std::vector<std::string> names = RowNames(table);
  std::string out = CsvField(table.idColumn);
  for (std::int32_t k = 0; k < components; ++k) out += fmt::format(",PC{}", k + 1);
  for (const std::string& label : LabelHeadings(table)) out += "," + CsvField(label);
  out += '\n';
  for (std::int32_t i = 0; i < r.n; ++i) {
    out += CsvField(names[std::size_t(i)]);
    for (std::int32_t k = 0; k < components; ++k) {
      out += fmt::format(",{}", At(r.scores, r.n, i, k) - r.scoreMean[std::size_t(k)]);
    }
    for (const std::string& cell : LabelCells(table, std::size_t(i))) out += "," + CsvField(cell);
    out += '\n';
  }
  return out;
}

std::string ProjectionCsv(const NewCompounds& x) {
  const std::vector<std::string> names = RowNames(x.table);
  const Projection& q = x.projection;
  std::string out = CsvField(x.table.idColumn);
  for (std::int32_t k = 0; k < q.components; ++k) out += fmt::format(",PC{}", k + 1);
  out += ",score_distance,residual_distance";
  // The response and classes where the file of new compounds has them.
  for (const std::string& label : LabelHeadings(x.table)) out += "," + CsvField(label);
  out += '\n';
  for (std::int32_t i = 0; i < q.rows; ++i) {
    out += CsvField(names[std::size_t(i)]);
    for (std::int32_t k = 0; k < q.components; ++k) {
      out += fmt::format(",{}", At(q.scores, q.rows, i, k));
    }
    out +=
        fmt::format(",{},{}", q.scoreDistance[std::size_t(i)], q.residualDistance[std::size_t(i)]);
    for (const std::string& cell : LabelCells(x.table, std::size_t(i))) out += "," + CsvField(cell);
    out += '\n';
  }
  return out;
}

double Total(const PcaResult& r) {
  double total = 0.0;
  for (double e : r.eigenvalues) total += e;
  return total;
}

constexpr const char* kScoreDistance =
    "sqrt(sum over the components a of t_a^2 / lambda_a), t_a the centred score";
constexpr const char* kResidualDistance =
    "length of the scaled values minus the training means, minus their projection onto the "
    "components; 0 when the components span every column or when below 1e-11 times the length "
    "of the scaled values minus the training means (rounding)";

nlohmann::ordered_json ProjectionJson(const NewCompounds& x) {
  const std::vector<std::string> names = RowNames(x.table);
  const Projection& q = x.projection;
  nlohmann::ordered_json compounds = nlohmann::ordered_json::array();
  for (std::int32_t i = 0; i < q.rows; ++i) {
    std::vector<double> scores;
    for (std::int32_t k = 0; k < q.components; ++k) scores.push_back(At(q.scores, q.rows, i, k));
    nlohmann::ordered_json compound = {{"name", names[std::size_t(i)]}};
    AddLabelsJson(x.table, std::size_t(i), compound);
    compound["scores"] = scores;
    compound["score_distance"] = q.scoreDistance[std::size_t(i)];
    compound["residual_distance"] = q.residualDistance[std::size_t(i)];
    compounds.push_back(compound);
  }
  nlohmann::ordered_json j;
  j["data"] = DataSectionJson(x.table);
  j["components"] = q.components;
  j["score_distance"] = kScoreDistance;
  j["residual_distance"] = kResidualDistance;
  j["training_largest_score_distance"] = x.trainingScoreDistance;
  j["training_largest_residual_distance"] = x.trainingResidualDistance;
  j["compounds"] = compounds;
  return j;
}

nlohmann::ordered_json ResultsJson(const HostTable& table, const ScaledColumns& scaled,
                                   const PcaResult& r, std::int32_t reported,
                                   const NewCompounds* projected) {
  const double total = Total(r);
  nlohmann::ordered_json components = nlohmann::ordered_json::array();
  double cumulative = 0.0;
  for (std::int32_t k = 0; k < reported; ++k) {
    const double e = r.eigenvalues[std::size_t(k)];
    cumulative += e;
    nlohmann::ordered_json loadings = nlohmann::ordered_json::object();
    for (std::int32_t v = 0; v < r.p; ++v) {
      loadings[table.data.GetColumnHeading(v)] = At(r.loadings, r.p, v, k);
    }
    components.push_back({{"component", k + 1},
                          {"eigenvalue", e},
                          {"variance_fraction", total > 0 ? e / total : 0.0},
                          {"cumulative_fraction", total > 0 ? cumulative / total : 0.0},
                          {"score_sd", r.scoreSd[std::size_t(k)]},
                          {"loadings", loadings}});
  }
  nlohmann::ordered_json variables = nlohmann::ordered_json::array();
  for (std::int32_t v = 0; v < r.p; ++v) {
    std::vector<double> share;
    for (std::int32_t k = 0; k < reported; ++k) share.push_back(At(r.share, r.p, v, k));
    variables.push_back({{"name", table.data.GetColumnHeading(v)}, {"cumulative_share", share}});
  }
  nlohmann::ordered_json j;
  j["command"] = "pca";
  j["data"] = DataSectionJson(table);
  j["scaling"] = ScalingSectionJson(table, scaled);
  j["total_variance"] = total;
  j["numerical_rank"] = r.rank;
  j["rank_tolerance"] = r.rankTolerance;
  j["components"] = components;
  j["variables"] = variables;
  if (projected) j["projection"] = ProjectionJson(*projected);
  return j;
}

std::string Plural(std::int64_t n, const char* one, const char* many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

std::string ComponentsText(const PcaResult& r, std::int32_t reported) {
  std::string out = fmt::format(
      "Principal components: numerical rank {} of {} from {} (total variance {})\n", r.rank,
      Plural(r.p, "column", "columns"), Plural(r.n, "row", "rows"), Number(Total(r)));
  out += fmt::format("  rank: the eigenvalues above p * eps * lambda1 = {} * {} * {} = {}\n", r.p,
                     Number(kEpsilon), Number(r.eigenvalues[0]), Number(r.rankTolerance));
  const std::int32_t null = r.components - r.rank;
  if (null > 0 && reported == r.rank) {
    out +=
        fmt::format("  {} left out of this report and of --scores (--all-components shows them)\n",
                    Plural(null, "null component is", "null components are"));
  } else if (null > 0) {
    out += null == 1 ? fmt::format("  component {} is null: its eigenvalue is rounding of 0\n",
                                   r.components)
                     : fmt::format(
                           "  components {} to {} are null: their eigenvalues are "
                           "rounding of 0\n",
                           r.rank + 1, r.components);
  }
  if (r.components < r.p) {
    out += fmt::format("  {} rows give at most n - 1 = {} components\n", r.n, r.components);
  }
  TextTable c({"component", "eigenvalue", "variance %", "cumulative %"});
  c.SetFormat(2, {false, 2});
  c.SetFormat(3, {false, 2});
  double cumulative = 0.0;
  const double total = Total(r);
  for (std::int32_t k = 0; k < reported; ++k) {
    const double e = r.eigenvalues[std::size_t(k)];
    cumulative += e;
    c.AddRow({fmt::format("PC{}", k + 1), e, total > 0 ? 100.0 * e / total : 0.0,
              total > 0 ? 100.0 * cumulative / total : 0.0});
  }
  return out + c.Render();
}

std::string ProjectionText(const NewCompounds& x, std::int32_t shown) {
  const Projection& q = x.projection;
  const std::int32_t k = std::min(shown, q.components);
  std::string out = fmt::format(
      "New compounds projected onto components 1 to {} after the "
      "training scaling:\n",
      q.components);
  out += DataSectionText(x.table);
  out += fmt::format(
      "  score distance: sqrt(sum over a = 1..{} of t_a^2 / lambda_a), t_a the centred score;\n"
      "  residual distance: length of (scaled values - training means) minus its projection\n"
      "  onto the {}, the distance from the component space{}\n",
      q.components, Plural(q.components, "component", "components"),
      q.components == x.table.data.ColumnCount() ? " (0: they span every column)" : "");
  out += fmt::format(
      "  largest among the training compounds: score distance {}, residual "
      "distance {}\n",
      Number(x.trainingScoreDistance), Number(x.trainingResidualDistance));
  if (k < q.components) {
    out +=
        fmt::format("  scores of components 1 to {} shown (all {} with --json or --project-csv)\n",
                    k, q.components);
  }
  std::vector<std::string> header{x.table.idColumn};
  for (std::int32_t i = 0; i < k; ++i) header.push_back(fmt::format("PC{}", i + 1));
  header.push_back("score distance");
  header.push_back("residual distance");
  TextTable t(header);
  const std::vector<std::string> names = RowNames(x.table);
  for (std::int32_t i = 0; i < q.rows; ++i) {
    std::vector<TextTable::Cell> row{names[std::size_t(i)]};
    for (std::int32_t c = 0; c < k; ++c) row.emplace_back(At(q.scores, q.rows, i, c));
    row.emplace_back(q.scoreDistance[std::size_t(i)]);
    row.emplace_back(q.residualDistance[std::size_t(i)]);
    t.AddRow(std::move(row));
  }
  return out + t.Render();
}

void PrintText(const HostTable& table, const ScaledColumns& scaled, const PcaResult& r,
               std::int32_t reported, std::int32_t shown, const NewCompounds* projected,
               std::ostream& out) {
  out << DataSectionText(table) << '\n' << ScalingSectionText(table, scaled) << '\n';
  out << ComponentsText(r, reported) << '\n';

  const std::int32_t k = std::min(shown, reported);
  if (k > 0) {
    std::vector<std::string> header{"column"};
    for (std::int32_t i = 0; i < k; ++i) header.push_back(fmt::format("PC{}", i + 1));
    TextTable loadings(header), share(header);
    for (std::int32_t i = 1; i <= k; ++i) {
      loadings.SetFormat(std::size_t(i), {false, 4});
      share.SetFormat(std::size_t(i), {false, 1});
    }
    for (std::int32_t v = 0; v < r.p; ++v) {
      std::vector<TextTable::Cell> l{table.data.GetColumnHeading(v)}, s = l;
      for (std::int32_t i = 0; i < k; ++i) {
        l.emplace_back(At(r.loadings, r.p, v, i));
        s.emplace_back(100.0 * At(r.share, r.p, v, i));
      }
      loadings.AddRow(std::move(l));
      share.AddRow(std::move(s));
    }
    out << fmt::format("Loadings (components 1 to {}):\n", k) << loadings.Render() << '\n'
        << "Cumulative % of each column's variance explained by components 1 to k:\n"
        << share.Render();
  }
  if (projected) out << '\n' << ProjectionText(*projected, shown);
}

}  // namespace

void RunPca(const PcaOptions& options, std::ostream& out, std::ostream& err) {
  std::optional<OutputFile> scores =
      OpenOutputFile(options.scoresFile, {options.table.file, options.projectFile}, "--scores");
  std::optional<OutputFile> projectCsv = OpenOutputFile(
      options.projectCsvFile, {options.table.file, options.projectFile}, "--project-csv");
  std::optional<OutputFile> report =
      OpenReportFile(options.table.report, {options.table.file, options.projectFile});
  HostTable table = ReadTable(options.table, TableLayout::CompleteRows, err);
  RequireRows(table, 2, "pca");
  RequireComputable(table);
  RequireVariance(table);
  const ScaledColumns scaled = ScaleColumns(table, ParseScaling(options.scale));
  const PcaResult r = Compute(scaled, table.data.RowCount(), table.data.ColumnCount());
  const std::int32_t reported = options.allComponents ? r.components : r.rank;

  std::optional<NewCompounds> projected;
  if (!options.projectFile.empty()) projected = ProjectNewCompounds(options, table, scaled, r, err);
  const NewCompounds* p = projected ? &*projected : nullptr;

  if (scores) scores->Commit(ScoresCsv(table, r, reported));
  if (p && projectCsv) projectCsv->Commit(ProjectionCsv(*p));
  if (report) {
    WriteReport(*report, PcaReport(ResultsJson(table, scaled, r, reported, p),
                                   ScoresCsv(table, r, reported), p ? ProjectionCsv(*p) : ""));
  }
  if (options.table.json) {
    out << JsonText(ResultsJson(table, scaled, r, reported, p)) << '\n';
    return;
  }
  PrintText(table, scaled, r, reported, options.shown, p, out);
  if (!options.scoresFile.empty()) {
    out << fmt::format("\nScores (centred) of {} written to {}\n",
                       Plural(reported, "component", "components"), options.scoresFile);
  }
  if (p && !options.projectCsvFile.empty()) {
    out << fmt::format("\nProjection of the new compounds written to {}\n", options.projectCsvFile);
  }
}

}  // namespace sarstat_cli
