/*
 * Turns a ReportPage into one HTML document with its style, scripts and plot data inline. Page
 * builders use DataFacts and TableOf to make facts and tables from the results JSON. RenderReport
 * then writes the text through HtmlEscape, leaves an empty box for each plot and collects the
 * specifications into one JSON block, written by ScriptJson. In the browser the drawing script
 * reads that block and fills each box by its id. OpenReportFile comes first and yields the file,
 * if a report is wanted, that WriteReport later commits.
 */
#include "report_page.hpp"

#include <fmt/format.h>

#include "input_error.hpp"
#include "text_table.hpp"

namespace sarstat_cli {

namespace {

using Json = nlohmann::ordered_json;

// The text with every byte that is not part of UTF-8 replaced by U+FFFD, by a
// round trip through the JSON writer, which makes that replacement.
std::string ValidUtf8(const std::string& text) {
  // The writer's default is to throw on a byte that is not UTF-8, so the replacing handler has to
  // be named. Parsing undoes the JSON escapes, so valid text comes back unchanged.
  return Json::parse(Json(text).dump(-1, ' ', false, Json::error_handler_t::replace))
      .get<std::string>();
}

// The order of the tests matters: integers also count as numbers, so they are caught first and
// written with all their digits instead of passing through a double. Arrays and objects end up as
// JSON text.
std::string CellText(const Json& cell) {
  if (cell.is_null()) return "\xE2\x80\x93";  // en dash: not defined
  if (cell.is_string()) return cell.get<std::string>();
  if (cell.is_boolean()) return cell.get<bool>() ? "yes" : "no";
  if (cell.is_number_integer() || cell.is_number_unsigned()) return cell.dump();
  if (cell.is_number()) return Number(cell.get<double>());
  return cell.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Builds the table as finished HTML, so RenderReport must not escape it again. Caption, headings
// and cells are escaped here.
std::string TableHtml(const ReportTable& t) {
  std::string out = "<div class=\"table\"><table>\n";
  if (!t.caption.empty()) out += "<caption>" + HtmlEscape(t.caption) + "</caption>\n";
  out += "<thead><tr>";
  for (const std::string& h : t.header) out += "<th>" + HtmlEscape(h) + "</th>";
  out += "</tr></thead>\n<tbody>\n";
  for (const auto& row : t.rows) {
    out += "<tr>";
    for (const Json& cell : row) {
      // The JSON type decides, not the look of the text: the number 12 is aligned right by the
      // style sheet, the string "12" is not.
      out += cell.is_number() ? "<td class=\"n\">" : "<td>";
      out += HtmlEscape(CellText(cell)) + "</td>";
    }
    out += "</tr>\n";
  }
  return out + "</tbody></table></div>\n";
}

constexpr const char* kStyle = R"css(
body { font-family: system-ui, sans-serif; margin: 1.5em 2em; color: #222; max-width: 1500px; }
h1 { font-size: 1.5em; margin-bottom: 0.3em; }
h2 { font-size: 1.2em; margin-top: 1.6em; border-bottom: 1px solid #ccc; }
dl.facts { display: grid; grid-template-columns: max-content 1fr; gap: 0.15em 1em; }
dl.facts dt { font-weight: 600; }
dl.facts dd { margin: 0; overflow-wrap: anywhere; }
.plots { display: flex; flex-wrap: wrap; gap: 1.5em; }
figure { margin: 0; }
figcaption { font-size: 0.85em; color: #555; max-width: 44em; }
.table { overflow-x: auto; margin: 0.8em 0; }
table { border-collapse: collapse; font-size: 0.85em; }
caption { text-align: left; font-weight: 600; padding: 0.3em 0; white-space: nowrap; }
th, td { border: 1px solid #ddd; padding: 0.15em 0.5em; }
th { background: #f3f3f3; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
td:first-child { white-space: nowrap; }
#report-errors { color: #a00; white-space: pre-wrap; }
)css";

// Draws every plot and records each failure in #report-errors: errors thrown
// anywhere in the page, a plot that vega-embed refused, and a plot that came
// out without any drawn mark. When all are done the body says so in
// data-report-state="done" and data-report-errors="N".
constexpr const char* kDrawPlots = R"js(
(function () {
  var errors = [];
  function record(message) {
    errors.push(String(message));
    var box = document.getElementById('report-errors');
    box.textContent = errors.join('\n');
    box.hidden = false;
    document.body.setAttribute('data-report-errors', String(errors.length));
  }
  window.addEventListener('error', function (e) { record(e.message || 'script error'); });
  window.addEventListener('unhandledrejection', function (e) { record(e.reason); });
  var plots = [];
  try {
    plots = JSON.parse(document.getElementById('report-plots').textContent);
  } catch (e) {
    record('the plots could not be read: ' + e);
  }
  var options = { renderer: 'svg', actions: { export: true, source: false, compiled: false,
                                              editor: false } };
  Promise.all(plots.map(function (plot) {
    var box = document.getElementById('plot-' + plot.id);
    return vegaEmbed(box, plot.spec, options).then(function (result) {
      var svg = box.querySelector('svg');
      var marks = svg ? svg.querySelectorAll('.mark-symbol path, .mark-rect path, ' +
                                             '.mark-line path, .mark-area path, ' +
                                             '.mark-rule line, .mark-text text') : [];
      if (!svg || marks.length === 0 || svg.getBBox().width === 0) {
        record(plot.id + ': nothing was drawn');
      } else {
        box.setAttribute('data-drawn', String(marks.length));
      }
      result.view.addEventListener('error', function (e) { record(plot.id + ': ' + e); });
    }).catch(function (e) { record(plot.id + ': ' + e); });
  })).then(function () {
    document.body.setAttribute('data-report-errors', String(errors.length));
    document.body.setAttribute('data-report-state', 'done');
  });
})();
)js";

}  // namespace

// Searches the sections in order and returns the first match, or nullptr. The pointer leads into
// this page, so adding or removing sections or plots can invalidate it.
const ReportPlot* ReportPage::FindPlot(const std::string& id) const {
  for (const ReportSection& s : sections) {
    for (const ReportPlot& p : s.plots) {
      if (p.id == id) return &p;
    }
  }
  return nullptr;
}

// Serves both element text and quoted attributes, which is why the quotes are escaped too: a<"b"
// gives a&lt;&quot;b&quot;. Text must pass through once; a second pass would turn &lt; into
// &amp;lt;.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  const std::string valid = ValidUtf8(text);
  for (std::size_t i = 0; i < valid.size(); ++i) {
    const char c = valid[i];
    // The line and paragraph separators as references, so that no raw one
    // reaches the page's source even outside the scripts.
    if (c == '\xE2' && i + 2 < valid.size() && valid[i + 1] == '\x80' &&
        (valid[i + 2] == '\xA8' || valid[i + 2] == '\xA9')) {
      out += valid[i + 2] == '\xA8' ? "&#x2028;" : "&#x2029;";
      // Skips two of the three bytes of the separator; the loop's own step takes the third.
      i += 2;
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      // Bytes of multi-byte characters arrive here as well and are copied unchanged, since in
      // UTF-8 none of them equals an ASCII character.
      default: out += c;
    }
  }
  return out;
}

std::string ScriptJson(const Json& value) {
  // Bytes that are not UTF-8 are replaced, as the default handler would throw and lose the whole
  // report.
  const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Outside strings JSON text holds none of these, so each is in a string,
    // where the escape means the same character.
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Makes the label and value pairs at the top of the page. `data` must hold `rows` and `columns`
// with their lists, since these are read without a test; the other keys are optional. A null
// `scaling` leaves that line out.
std::vector<std::pair<std::string, std::string>> DataFacts(const Json& data, const Json* scaling) {
  std::vector<std::pair<std::string, std::string>> facts;
  // Joins the names with commas. An item may be a plain string or an object with a `name`; an
  // object without one adds an empty name.
  const auto names = [](const Json& list) {
    std::string out;
    for (const Json& item : list) {
      out += (out.empty() ? "" : ", ") +
             (item.is_string() ? item.get<std::string>() : item.value("name", std::string()));
    }
    return out;
  };
  facts.emplace_back("File", data.value("file", std::string()));
  if (data.contains("encoding") && data["encoding"] != "UTF-8") {
    facts.emplace_back("Read as", data["encoding"].get<std::string>());
  }
  if (data.contains("id_column")) {
    // A null id column and an absent key differ: null is reported as row numbers, an absent key
    // gives no line at all.
    facts.emplace_back("Compounds named by", data["id_column"].is_null()
                                                 ? std::string("row number (--id none)")
                                                 : data["id_column"].get<std::string>());
  }
  // The list takes precedence; the single column is looked at just when there is no list.
  if (data.contains("response_columns")) {
    facts.emplace_back("Responses", names(data["response_columns"]));
  } else if (data.contains("response_column") && !data["response_column"].is_null()) {
    facts.emplace_back("Response", data["response_column"].get<std::string>());
  }
  if (data.contains("classes_column") && !data["classes_column"].is_null()) {
    facts.emplace_back("Classes", data["classes_column"].get<std::string>());
  }
  // As the text report counts them: the extracted rows and columns are those
  // used, the eliminated ones are not among them.
  const Json& rows = data["rows"];
  const std::size_t eliminated = rows["eliminated"].size(), missing = rows["missing"].size();
  // With 47 extracted, 50 requested, 2 eliminated and 1 missing this reads "47 used of 50
  // requested, 2 dropped for a missing value, 1 requested but absent". Counts of zero leave their
  // part out.
  facts.emplace_back(
      "Rows", fmt::format("{} used of {} requested{}{}", rows["extracted"].get<std::int64_t>(),
                          rows["requested"].get<std::int64_t>(),
                          eliminated ? fmt::format(", {} dropped for a missing value", eliminated)
                                     : std::string(),
                          missing ? fmt::format(", {} requested but absent", missing) : ""));
  if (eliminated) {
    std::string which;
    // Names the first 20 rows at most, to keep the line short: 23 dropped rows give 20 names and "
    // and 3 more".
    for (std::size_t i = 0; i < eliminated && i < 20; ++i) {
      which += (i ? ", " : "") + rows["eliminated"][i].value("name", std::string());
    }
    if (eliminated > 20) which += fmt::format(" and {} more", eliminated - 20);
    facts.emplace_back("Rows dropped", which);
  }
  const Json& columns = data["columns"];
  const Json& dropped = columns["eliminated"];
  // Unlike the extracted rows, which are a count, the extracted columns are a list, so their
  // number is its size.
  facts.emplace_back("Columns used", fmt::format("{}: {}", columns["extracted"].size(),
                                                 names(columns["extracted"])));
  if (!dropped.empty()) {
    std::string which;
    for (const Json& d : dropped) {
      which += (which.empty() ? "" : "; ") + d.value("name", std::string()) + " (" +
               d.value("reason", std::string()) + ")";
    }
    facts.emplace_back("Columns dropped", which);
  }
  if (!columns["missing"].empty()) {
    facts.emplace_back("Columns requested but absent", names(columns["missing"]));
  }
  if (scaling) facts.emplace_back("Scaling", (*scaling).value("method", std::string()));
  // Without the key the loop runs over an empty array. Each warning becomes a fact of its own, so
  // the label can repeat; the facts are a list of pairs and not a map for that reason among others
  // such as their order.
  for (const Json& w : data.value("warnings", Json::array())) {
    facts.emplace_back("Warning", w.get<std::string>());
  }
  return facts;
}

// Each pair in `columns` is the key to read and the heading to show, and their order is that of
// the table. Values keep their JSON type, on which TableHtml bases alignment and format.
ReportTable TableOf(const std::string& caption, const Json& objects,
                    std::initializer_list<std::pair<const char*, const char*>> columns) {
  ReportTable t{caption, {}, {}};
  for (const auto& c : columns) t.header.emplace_back(c.second);
  for (const Json& object : objects) {
    std::vector<Json> row;
    // An absent key gives an empty cell, whereas a null that is present is shown as a dash by
    // CellText.
    for (const auto& c : columns) row.push_back(object.contains(c.first) ? object[c.first] : "");
    t.rows.push_back(std::move(row));
  }
  return t;
}

// One pass over the sections builds the HTML and the list of plots together, so each box has its
// specification under the same id. Plot ids must be unique within the page, or two plots would be
// drawn into the same box.
std::string RenderReport(const ReportPage& page) {
  Json plots = Json::array();
  std::string body;
  for (const ReportSection& s : page.sections) {
    body += "<section>\n<h2>" + HtmlEscape(s.heading) + "</h2>\n";
    for (const std::string& note : s.notes) body += "<p>" + HtmlEscape(note) + "</p>\n";
    if (!s.plots.empty()) {
      body += "<div class=\"plots\">\n";
      for (const ReportPlot& p : s.plots) {
        // The browser decodes the escaped attribute, so the element's id equals "plot-" plus the
        // raw id in the JSON block, which the drawing script looks up.
        body += "<figure><div class=\"plot\" id=\"plot-" + HtmlEscape(p.id) + "\"></div>";
        body += "<figcaption><b>" + HtmlEscape(p.title) + "</b>";
        if (!p.note.empty()) body += " " + HtmlEscape(p.note);
        body += "</figcaption></figure>\n";
        plots.push_back({{"id", p.id}, {"spec", p.spec}});
      }
      body += "</div>\n";
    }
    for (const ReportTable& t : s.tables) body += TableHtml(t);
    body += "</section>\n";
  }
  std::string facts = "<dl class=\"facts\">\n";
  for (const auto& [label, value] : page.facts) {
    facts += "<dt>" + HtmlEscape(label) + "</dt><dd>" + HtmlEscape(value) + "</dd>\n";
  }
  facts += "</dl>\n";
  // Style and scripts are passed as arguments, so their braces are not taken for format fields.
  // `facts` and `body` are finished HTML and go in as they are. The drawing script stands last,
  // after the boxes and the JSON block it looks up; the body starts in the state "drawing" until
  // that script sets it to "done".
  return fmt::format(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"generator\" content=\"sarstat {}\">\n<title>{}</title>\n<style>{}</style>\n"
      "<script>\n{}</script>\n</head>\n<body data-report-state=\"drawing\" "
      "data-report-errors=\"0\">\n<h1>{}</h1>\n{}<p id=\"report-errors\" hidden></p>\n{}"
      "<script type=\"application/json\" id=\"report-plots\">{}</script>\n<script>{}</script>\n"
      "</body>\n</html>\n",
      HtmlEscape(page.command), HtmlEscape(page.title), kStyle, ReportScripts(),
      HtmlEscape(page.title), facts, body, ScriptJson(plots), kDrawPlots);
}

// An empty path means that no report was asked for and gives nullopt, even in a build without the
// scripts. The test for the scripts comes before the file is opened, so a report that cannot be
// drawn fails with InputError and leaves the path alone.
std::optional<OutputFile> OpenReportFile(const std::string& path,
                                         std::initializer_list<std::string> inputs) {
  if (path.empty()) return std::nullopt;
  if (ReportScripts().empty()) {
    throw InputError(
        "--report is not available in this build of sarstat: it was built without the plotting "
        "scripts (run scripts/install-deps.sh report, then configure and build again)");
  }
  return OpenOutputFile(path, inputs, "--report");
}

void WriteReport(OutputFile& file, const ReportPage& page) {
  // The page is rendered in full before Commit is called, so an exception while rendering means
  // that nothing is committed.
  file.Commit(RenderReport(page));
}

}  // namespace sarstat_cli
