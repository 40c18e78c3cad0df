// The HTML report of a command: a page of facts about the data and settings,
// tables and interactive plots, written as one file that opens offline. The
// plots are Vega-Lite specifications (plots.hpp) drawn in the browser by the
// Vega scripts that the program carries (ReportScripts); the page holds them,
// with their data, as JSON inside a <script type="application/json"> element,
// so that a test can read each plot back from the file.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "output.hpp"

namespace sarstat_cli {

// The minified Vega, Vega-Lite and vega-embed scripts, in load order, or an
// empty string when the program was built without them.
const std::string& ReportScripts();

// A table of the report. Cells are JSON values: a number is shown as the text
// report shows it (Number), null as an en dash, a string as it is.
struct ReportTable {
  std::string caption;
  std::vector<std::string> header;
  std::vector<std::vector<nlohmann::ordered_json>> rows;
};

// A plot: `id` names it in the page (the element "plot-ID") and in tests;
// `spec` is its whole Vega-Lite specification, data included.
struct ReportPlot {
  std::string id;
  std::string title;
  std::string note;  // a line under the plot saying how to read it; may be empty
  nlohmann::ordered_json spec;
};

struct ReportSection {
  std::string heading;
  std::vector<std::string> notes;  // paragraphs before the plots
  std::vector<ReportPlot> plots;
  std::vector<ReportTable> tables;
};

struct ReportPage {
  std::string command;                                     // "pca"
  std::string title;                                       // the page's heading
  std::vector<std::pair<std::string, std::string>> facts;  // the header: label, value
  std::vector<ReportSection> sections;

  // The plot of that id, or nullptr.
  const ReportPlot* FindPlot(const std::string& id) const;
};

// The header's account of the data from a command's JSON "data" section
// (DataSectionJson): the file, the columns and rows used, dropped and
// missing, the response and classes columns. A "scaling" section
// (ScalingSectionJson), when given, adds the scaling.
std::vector<std::pair<std::string, std::string>> DataFacts(
    const nlohmann::ordered_json& data, const nlohmann::ordered_json* scaling = nullptr);

// A table of the objects of a JSON array: one row per object, one column per
// (key, heading) pair; a key the object lacks gives an empty cell.
ReportTable TableOf(const std::string& caption, const nlohmann::ordered_json& objects,
                    std::initializer_list<std::pair<const char*, const char*>> columns);

// The whole page as HTML, with the scripts of ReportScripts() inlined.
std::string RenderReport(const ReportPage& page);

// Text escaped for HTML content and attribute values (& < > " ', and U+2028
// and U+2029 as character references); bytes that are not UTF-8 become U+FFFD.
std::string HtmlEscape(const std::string& text);

// JSON text that is safe inside a <script> element: "<", ">" and "&" are
// written \u003c, \u003e and \u0026 (so that neither "</script>" nor "<!--"
// can appear), U+2028 and U+2029 as \u2028 and \u2029; bytes that are not
// UTF-8 become U+FFFD. JSON.parse gives the same values back.
std::string ScriptJson(const nlohmann::ordered_json& value);

// Opens the --report file as OpenOutputFile does (refusing a path that is one
// of the input tables), or none when `path` is empty. When this build carries
// no plotting scripts it refuses at once, before anything is computed, with
// an InputError saying so.
std::optional<OutputFile> OpenReportFile(const std::string& path,
                                         std::initializer_list<std::string> inputs);

// Writes the page to the file opened by OpenReportFile.
void WriteReport(OutputFile& file, const ReportPage& page);

}  // namespace sarstat_cli
