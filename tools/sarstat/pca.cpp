// pca: principal components of the scaled columns through PCAnal.
#include <algorithm>

#include <fmt/format.h>

#include "commands.hpp"
#include "host_table.hpp"
#include "output.hpp"
#include "scaling.hpp"
#include "text_table.hpp"

namespace sarstat_cli {

namespace {

struct PcaResult {
  std::int32_t n = 0, p = 0, components = 0;
  std::vector<double> eigenvalues;  // p
  std::vector<double> loadings;     // p × p, column k = component k
  std::vector<double> covariance;   // p × p
  std::vector<double> share;        // p × p, cumulative share of variable r by components 1..k
  std::vector<double> scores;       // n × p
  std::vector<double> scoreMean;    // p
  std::vector<double> scoreSd;      // p
};

// Element (i, j), 0-based, of a column-major matrix with leading dimension ld.
double At(const std::vector<double>& m, std::int32_t ld, std::int32_t i, std::int32_t j) {
  return m[std::size_t(j) * std::size_t(ld) + std::size_t(i)];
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
  if (status == 5) throw ComputationError("pca: not enough memory for the analysis");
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
        r.share[std::size_t(k) * std::size_t(p) + std::size_t(v)] =
            std::min(1.0, explained / variance);
      }
    }
  }
  return r;
}

std::string ScoresCsv(const HostTable& table, const PcaResult& r) {
  std::vector<std::string> names;
  table.data.GetRowsUsed(&names);
  std::string out = CsvField(table.idColumn);
  for (std::int32_t k = 0; k < r.components; ++k) out += fmt::format(",PC{}", k + 1);
  out += '\n';
  for (std::int32_t i = 0; i < r.n; ++i) {
    out += CsvField(names[std::size_t(i)]);
    for (std::int32_t k = 0; k < r.components; ++k) {
      out += fmt::format(",{}", At(r.scores, r.n, i, k) - r.scoreMean[std::size_t(k)]);
    }
    out += '\n';
  }
  return out;
}

double Total(const PcaResult& r) {
  double total = 0.0;
  for (double e : r.eigenvalues) total += e;
  return total;
}

void PrintJson(const HostTable& table, const ScaledColumns& scaled, const PcaResult& r,
               std::ostream& out) {
  const double total = Total(r);
  nlohmann::ordered_json components = nlohmann::ordered_json::array();
  double cumulative = 0.0;
  for (std::int32_t k = 0; k < r.components; ++k) {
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
    for (std::int32_t k = 0; k < r.components; ++k) share.push_back(At(r.share, r.p, v, k));
    variables.push_back({{"name", table.data.GetColumnHeading(v)}, {"cumulative_share", share}});
  }
  nlohmann::ordered_json j;
  j["command"] = "pca";
  j["data"] = DataSectionJson(table);
  j["scaling"] = ScalingSectionJson(table, scaled);
  j["total_variance"] = total;
  j["components"] = components;
  j["variables"] = variables;
  out << JsonText(j) << '\n';
}

void PrintText(const HostTable& table, const ScaledColumns& scaled, const PcaResult& r,
               std::int32_t shown, std::ostream& out) {
  const double total = Total(r);
  out << DataSectionText(table) << '\n' << ScalingSectionText(table, scaled) << '\n';

  out << fmt::format("Principal components: {} of {} meaningful (total variance {})\n",
                     r.components, r.p, Number(total));
  TextTable c({"component", "eigenvalue", "variance %", "cumulative %"});
  double cumulative = 0.0;
  for (std::int32_t k = 0; k < r.components; ++k) {
    const double e = r.eigenvalues[std::size_t(k)];
    cumulative += e;
    c.AddRow({fmt::format("PC{}", k + 1), Number(e),
              fmt::format("{:.2f}", total > 0 ? 100.0 * e / total : 0.0),
              fmt::format("{:.2f}", total > 0 ? 100.0 * cumulative / total : 0.0)});
  }
  out << c.Render() << '\n';

  const std::int32_t k = std::min(shown, r.components);
  if (k == 0) return;
  std::vector<std::string> header{"column"};
  for (std::int32_t i = 0; i < k; ++i) header.push_back(fmt::format("PC{}", i + 1));
  TextTable loadings(header), share(header);
  for (std::int32_t v = 0; v < r.p; ++v) {
    std::vector<std::string> l{table.data.GetColumnHeading(v)}, s = l;
    for (std::int32_t i = 0; i < k; ++i) {
      l.push_back(fmt::format("{:.4f}", At(r.loadings, r.p, v, i)));
      s.push_back(fmt::format("{:.1f}", 100.0 * At(r.share, r.p, v, i)));
    }
    loadings.AddRow(l);
    share.AddRow(s);
  }
  out << fmt::format("Loadings (components 1 to {}):\n", k) << loadings.Render() << '\n'
      << fmt::format("Cumulative % of each column's variance explained by components 1 to k:\n")
      << share.Render();
}

}  // namespace

void RunPca(const PcaOptions& options, std::ostream& out) {
  std::optional<OutputFile> scores =
      OpenOutputFile(options.scoresFile, options.table.file, "--scores");
  HostTable table = LoadHostTable(options.table.file, options.table.columns);
  RequireRows(table, 2, "pca");
  RequireComputable(table);
  RequireVariance(table);
  const ScaledColumns scaled = ScaleColumns(table, ParseScaling(options.scale));
  const PcaResult r = Compute(scaled, table.data.RowCount(), table.data.ColumnCount());
  if (scores) scores->Commit(ScoresCsv(table, r));
  if (options.table.json) {
    PrintJson(table, scaled, r, out);
  } else {
    PrintText(table, scaled, r, options.shown, out);
    if (!options.scoresFile.empty()) {
      out << fmt::format("\nScores (centred) of {} components written to {}\n", r.components,
                         options.scoresFile);
    }
  }
}

}  // namespace sarstat_cli
