// The sarstat command's reading path: a file's bytes through every command
// (describe, pca, neighbors, mlr, pls, da) and every output form (the text
// report, --json, the --scores, --csv, --predictions and --distances files),
// driven through RunCommandLine as main() runs it. The first four bytes
// choose the command and its options (bits 4 and 5 of the first one a model
// command, whose options take five bytes more); the rest is the table file,
// written to a directory of this process's own. Checks what the
// program promises: the exit status is 0, 1 (a computation the library could
// not finish) or 2 (bad input or usage), and no exception escapes; everything
// printed is valid UTF-8, and JSON that parses with --json; a success writes
// its result file, valid UTF-8 too, and prints at most warnings, one line
// each, on the error stream; an error gives one message ("sarstat: ..." on
// one line, after any warnings, with the usage hint after it for a usage
// error), prints no report, and leaves neither a result file nor a temporary
// one behind.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command_line.hpp"
#include "fuzz_support.hpp"

namespace {

using sarstat_fuzz::ByteReader;

std::string directory;

std::string Path(const char* name) {
  return directory + "/" + name;
}

void RemoveDirectory() {
  std::remove(Path("table.csv").c_str());
  std::remove(Path("result.csv").c_str());
  rmdir(directory.c_str());
}

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The entries of the directory, . and .. aside.
std::size_t Entries() {
  std::size_t count = 0;
  if (DIR* d = opendir(directory.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") ++count;
    }
    closedir(d);
  }
  return count;
}

const char* const kScales[] = {"auto", "range", "center", "none"};

// Option values of the model commands: the usual ones, edges, and a few that
// the program must refuse.
const char* const kValidations[] = {"loo",         "groups:2",     "groups:3", "random:2,2",
                                    "random:0,1",  "random:3,1.5", "groups:1", "random:x",
                                    "groups:1000", "loo"};
const char* const kFIn[] = {"4", "0", "1", "0.5", "-1"};
const char* const kFOut[] = {"3.9", "0", "1", "10"};
const char* const kMaxSteps[] = {"", "0", "1", "5", "-1"};
const char* const kMaxCorr[] = {"0.9", "0.5", "1", "2", "0"};
const char* const kComponents[] = {"", "1", "2", "3", "10", "0"};
const char* const kSigLimits[] = {"0.95", "0.5", "2", "0"};
const char* const kSelections[] = {"all", "forward", "steps:1", "steps:2", "steps:0", "best"};
const char* const kSeeds[] = {"1", "7", "0", "123456789"};

template <std::size_t N>
const char* Pick(const char* const (&values)[N], std::uint8_t byte) {
  return values[byte % N];
}

// The options of mlr, pls and da from five bytes: the response or classes
// column by number (pls with one or two responses), the selection and
// validation settings, and the result file; the fifth byte replaces some
// values by strings of the input's own, given after any value from the lists
// (the last one counts).
void AddModelOptions(int which, ByteReader& in, std::uint8_t settings, bool writeFile,
                     const std::string& result, std::vector<std::string>& args) {
  const std::uint8_t column = in.Byte(), a = in.Byte(), b = in.Byte(), c = in.Byte();
  const std::uint8_t strings = in.Byte();
  const std::string number = std::to_string(1 + column % 6);
  args.push_back(std::string("--validate=") + Pick(kValidations, c));
  if (c & 0x80) args.push_back(std::string("--seed=") + Pick(kSeeds, c >> 4));
  if (which == 3) {  // mlr
    args.push_back("--response=" + number);
    args.push_back(std::string("--scale=") + kScales[settings % 4]);
    args.push_back(std::string("--f-in=") + Pick(kFIn, a));
    args.push_back(std::string("--f-out=") + Pick(kFOut, a >> 4));
    if (*Pick(kMaxSteps, b) != '\0')
      args.push_back(std::string("--max-steps=") + Pick(kMaxSteps, b));
    args.push_back(std::string("--max-corr=") + Pick(kMaxCorr, b >> 4));
    if (settings & 4) args.push_back("--start=all");
    if (writeFile) args.push_back("--predictions=" + result);
  } else if (which == 4) {  // pls
    args.push_back("--response=" + number);
    if (column & 0x80) args.push_back("--response=" + std::to_string(1 + (column >> 3) % 6));
    args.push_back(std::string("--scale=") + kScales[settings % 4]);
    if (*Pick(kComponents, a) != '\0')
      args.push_back(std::string("--components=") + Pick(kComponents, a));
    if (settings & 4) {
      args.push_back("--auto-components");
      args.push_back(std::string("--sig-limit=") + Pick(kSigLimits, b));
    }
    if (writeFile) args.push_back("--predictions=" + result);
  } else {  // da
    args.push_back("--classes=" + number);
    args.push_back(std::string("--select=") + Pick(kSelections, a));
    if (writeFile) args.push_back("--distances=" + result);
  }
  const char* const numeric = which == 3 ? "--f-in=" : which == 4 ? "--components=" : "--select=";
  if (strings & 1) args.push_back("--validate=" + in.String(16));
  if (strings & 2) args.push_back(numeric + in.String(16));
  if (strings & 4) args.push_back("--seed=" + in.String(16));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/sarstat-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  directory = pattern;
  std::atexit(RemoveDirectory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  ByteReader in(bytes, size);
  const std::uint8_t command = in.Byte(), settings = in.Byte(), counts = in.Byte();
  const std::uint8_t selection = in.Byte();
  // 0..2 describe, pca, neighbors; 3..5 mlr, pls, da.
  const int which = (command & 0x30) != 0 ? 2 + ((command >> 4) & 3) : command % 3;
  const bool json = (command & 4) != 0, writeFile = (command & 8) != 0 && which != 0;
  std::vector<std::string> modelOptions;
  const std::string table = Path("table.csv"), result = Path("result.csv");
  if (which >= 3) AddModelOptions(which, in, settings, writeFile, result, modelOptions);
  const std::string_view file = in.Rest();

  {
    std::ofstream out(table, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    FUZZ_CHECK(out.good(), "the harness writes the table");
  }
  std::remove(result.c_str());

  const char* const commands[] = {"describe", "pca", "neighbors", "mlr", "pls", "da"};
  std::vector<std::string> args = {"sarstat", commands[which], table};
  if (json) args.push_back("--json");
  // A column named by the table's second header field, to leave out or to
  // name the compounds by.
  const std::string_view header = file.substr(0, file.find('\n'));
  const std::size_t comma = header.find(',');
  const std::string second(comma == std::string_view::npos
                               ? std::string_view()
                               : header.substr(comma + 1, header.find(',', comma + 1) - comma - 1));
  if (selection & 1) args.push_back("--exclude=" + second);
  if (selection & 2) args.push_back("--id=" + second);
  if (which == 1 || which == 2) args.push_back(std::string("--scale=") + kScales[settings % 4]);
  args.insert(args.end(), modelOptions.begin(), modelOptions.end());
  if (which == 1) {
    args.push_back("--show=" + std::to_string(1 + counts % 6));
    if (writeFile) args.push_back("--scores=" + result);
  }
  if (which == 2) {
    args.push_back("-k");
    args.push_back(std::to_string(1 + counts % 6));
    if (settings & 4) args.push_back("--metric=tanimoto");
    if (settings & 8) args.push_back("--exact");
    if (writeFile) args.push_back("--csv=" + result);
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::ostringstream out, err;
  int status = -1;
  try {
    status = sarstat_cli::RunCommandLine(static_cast<int>(args.size()), argv.data(), out, err);
  } catch (...) {
    sarstat_fuzz::Fail(__FILE__, __LINE__, "no exception ends the program uncaught");
  }
  FUZZ_CHECK(status == 0 || status == 1 || status == 2, "the exit status is 0, 1 or 2");

  const std::string printed = out.str(), message = err.str();
  if (std::getenv("SARSTAT_FUZZ_VERBOSE") != nullptr) {
    for (const std::string& a : args) std::fprintf(stderr, "%s ", a.c_str());
    std::fprintf(stderr, "\nstatus %d\n--- out:\n%s--- err:\n%s---\n", status, printed.c_str(),
                 message.c_str());
  }
  FUZZ_CHECK(sarstat_fuzz::ValidUtf8(printed), "the output is valid UTF-8");
  FUZZ_CHECK(sarstat_fuzz::ValidUtf8(message), "the error stream is valid UTF-8");
  std::string written;
  const bool hasFile = ReadFile(result, written);
  if (status == 0) {
    // A success may warn, one line per warning, but reports no error.
    for (std::size_t at = 0; at < message.size();) {
      const std::size_t end = message.find('\n', at);
      FUZZ_CHECK(end != std::string::npos && message.compare(at, 18, "sarstat: warning: ") == 0,
                 "a success prints only warnings, each on one line");
      at = end + 1;
    }
    if (json) FUZZ_CHECK(nlohmann::json::accept(printed), "the JSON output parses");
    if (writeFile) {
      FUZZ_CHECK(hasFile, "the result file is written");
      FUZZ_CHECK(sarstat_fuzz::ValidUtf8(written), "the result file is valid UTF-8");
    }
  } else {
    // Warnings about the table may come first, one line each; then the
    // error's one line, and after a usage error the hint.
    std::size_t at = 0;
    while (message.compare(at, 18, "sarstat: warning: ") == 0) {
      const std::size_t end = message.find('\n', at);
      FUZZ_CHECK(end != std::string::npos, "a warning ends its line");
      at = end + 1;
    }
    const std::size_t end = message.find('\n', at);
    FUZZ_CHECK(message.compare(at, 9, "sarstat: ") == 0 && end != std::string::npos && end > at + 9,
               "an error gives a message");
    const std::string rest = message.substr(end + 1);
    FUZZ_CHECK(rest.empty() || (status == 2 && rest == "Run 'sarstat --help' for usage.\n"),
               "an error gives one message (and a usage error the hint)");
    FUZZ_CHECK(message.find('\0') == std::string::npos, "an error message holds no NUL");
    FUZZ_CHECK(printed.empty(), "an error prints no report");
    FUZZ_CHECK(!hasFile, "an error leaves no result file");
  }
  FUZZ_CHECK(Entries() == (hasFile ? 2u : 1u), "no temporary file is left beside the result");
  return 0;
}
