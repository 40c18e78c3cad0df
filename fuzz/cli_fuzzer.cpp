// The sarstat command's reading path: a file's bytes through every command
// (describe, pca, neighbors) and every output form (the text report, --json,
// the --scores and --csv files). The first four bytes choose the command and
// its options; the rest is the table file, written to a directory of this
// process's own. Checks what the program promises: the exit status is 0, 1
// (a computation the library could not finish) or 2 (bad input), never an
// escaped exception; a success prints valid UTF-8, JSON that parses with
// --json, and writes its result file, valid UTF-8 too; an error gives one
// message (a single line of valid UTF-8, nothing on the standard output) and
// leaves no result file behind.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "commands.hpp"
#include "fuzz_support.hpp"
#include "input_error.hpp"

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

const char* const kScales[] = {"auto", "range", "center", "none"};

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
  in.Byte();  // reserved for more options
  const std::string_view file = in.Rest();

  const std::string table = Path("table.csv"), result = Path("result.csv");
  {
    std::ofstream out(table, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    FUZZ_CHECK(out.good(), "the harness writes the table");
  }
  std::remove(result.c_str());

  sarstat_cli::TableOptions tableOptions;
  tableOptions.file = table;
  tableOptions.json = (command & 4) != 0;
  const bool writeFile = (command & 8) != 0;
  const int which = command % 3;

  std::ostringstream out;
  std::string message;
  int status = 0;
  try {
    if (which == 0) {
      sarstat_cli::DescribeOptions o{tableOptions};
      sarstat_cli::RunDescribe(o, out);
    } else if (which == 1) {
      sarstat_cli::PcaOptions o;
      o.table = tableOptions;
      o.scale = kScales[settings % 4];
      if (writeFile) o.scoresFile = result;
      o.shown = 1 + counts % 6;
      sarstat_cli::RunPca(o, out);
    } else {
      sarstat_cli::NeighborOptions o;
      o.table = tableOptions;
      o.scale = kScales[settings % 4];
      o.metric = (settings & 4) ? "tanimoto" : "euclidean";
      o.exact = (settings & 8) != 0;
      o.k = 1 + counts % 6;
      if (writeFile) o.csvFile = result;
      sarstat_cli::RunNeighbors(o, out);
    }
  } catch (const sarstat_cli::InputError& e) {
    status = 2;
    message = e.what();
  } catch (const sarstat_cli::ComputationError& e) {
    status = 1;
    message = e.what();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "escaped: %s\n", e.what());
    sarstat_fuzz::Fail(__FILE__, __LINE__, "no exception ends the program uncaught");
  } catch (...) {
    sarstat_fuzz::Fail(__FILE__, __LINE__, "no exception ends the program uncaught");
  }

  const std::string printed = out.str();
  std::string written;
  const bool hasFile = ReadFile(result, written);
  if (status == 0) {
    FUZZ_CHECK(sarstat_fuzz::ValidUtf8(printed), "the output is valid UTF-8");
    if (tableOptions.json) {
      FUZZ_CHECK(nlohmann::json::accept(printed), "the JSON output parses");
    }
    if (writeFile && which != 0) {
      FUZZ_CHECK(hasFile, "the result file is written");
      FUZZ_CHECK(sarstat_fuzz::ValidUtf8(written), "the result file is valid UTF-8");
    }
  } else {
    FUZZ_CHECK(!message.empty(), "an error gives a message");
    FUZZ_CHECK(message.find('\n') == std::string::npos && message.find('\0') == std::string::npos,
               "an error message is one line of text");
    FUZZ_CHECK(sarstat_fuzz::ValidUtf8(message), "an error message is valid UTF-8");
    FUZZ_CHECK(printed.empty(), "an error prints nothing but its message");
    FUZZ_CHECK(!hasFile, "an error leaves no result file");
  }
  return 0;
}
