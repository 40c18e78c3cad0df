// Drives the whole program in-process through RunCommandLine, as main() and
// the fuzzing harnesses do.
#include "command_line.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <set>
#include <streambuf>
#include <string>
#include <vector>

#include "alloc_failure.hpp"
#include "test_files.hpp"

namespace sarstat_cli {
namespace {

using ::testing::Contains;

// An output stream into a string reserved beforehand: writing to it never
// allocates, so that an allocation-failure test counts only the program's.
class ReservedStream : public std::ostream {
 public:
  explicit ReservedStream(std::size_t capacity) : std::ostream(&buffer_) {
    buffer_.text.reserve(capacity);
  }
  const std::string& Text() const { return buffer_.text; }

 private:
  struct Buffer : std::streambuf {
    std::string text;
    int_type overflow(int_type c) override {
      if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
      if (text.size() == text.capacity()) return traits_type::eof();
      text.push_back(traits_type::to_char_type(c));
      return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
      const auto room = static_cast<std::streamsize>(text.capacity() - text.size());
      n = std::min(n, room);
      text.append(s, static_cast<std::size_t>(n));
      return n;
    }
  };
  Buffer buffer_;
};

// The arguments as main() receives them, "sarstat" first.
class Arguments {
 public:
  explicit Arguments(std::vector<std::string> args) : text_(std::move(args)) {
    text_.insert(text_.begin(), "sarstat");
    for (std::string& a : text_) pointers_.push_back(a.data());
    pointers_.push_back(nullptr);
  }
  int Count() const { return static_cast<int>(text_.size()); }
  char** Values() { return pointers_.data(); }

 private:
  std::vector<std::string> text_;
  std::vector<char*> pointers_;
};

constexpr std::size_t kCapacity = 1 << 16;

const char* const kTable =
    "id,logP,TPSA,MolWt\n"
    "c1,1.25,40.5,180.2\n"
    "c2,2.5,NA,201.7\n"
    "c3,0.75,61.3,150.9\n"
    "c4,3.1,20.2,240.4\n"
    "c5,1.9,55.8,199.1\n";

// Two classes of three compounds for da.
const char* const kClassTable =
    "id,logP,TPSA,band\n"
    "c1,1.25,40.5,low\n"
    "c2,2.5,33.1,high\n"
    "c3,0.75,61.3,low\n"
    "c4,3.1,20.2,high\n"
    "c5,1.9,55.8,low\n"
    "c6,2.7,29.4,high\n";

// Whichever allocation fails, the program ends with one message and a
// nonzero status and prints no report (or, where the failure is recovered
// from, succeeds with the whole report); the leak checker sees what it left.
// The JSON reports are left out: nlohmann::json's destructor allocates, and a
// failure there ends any program that uses it (std::terminate).
TEST(CommandLine, EveryAllocationFailureEndsInOneMessage) {
  sarstat_cli_test::TempDir dir;
  const std::string file = dir.Write("t.csv", kTable);
  const std::string scores = dir.Path("scores.csv");
  const std::vector<std::vector<std::string>> commands = {
      {"describe", file},
      {"pca", file, "--scores", scores},
      {"neighbors", file, "-k", "2"},
      {"mlr", file, "--response", "MolWt"},
      {"pls", file, "--response", "MolWt", "--components", "1", "--predictions", scores},
      {"da", dir.Write("classes.csv", kClassTable), "--classes", "band", "--distances", scores},
  };
  std::set<std::string> messages;
  for (const auto& command : commands) {
    Arguments args(command);
    ReservedStream referenceOut(kCapacity), referenceErr(kCapacity);
    long count = 0;
    {
      sarstat_test::AllocationScope counting;
      ASSERT_EQ(RunCommandLine(args.Count(), args.Values(), referenceOut, referenceErr), 0)
          << referenceErr.Text();
      count = counting.Count();
    }
    ASSERT_GT(count, 0);
    for (long k = 1; k <= count; ++k) {
      ReservedStream out(kCapacity), err(kCapacity);
      int status = 0;
      {
        sarstat_test::AllocationScope fail(k);
        status = RunCommandLine(args.Count(), args.Values(), out, err);
      }
      // Whatever the outcome, no temporary output file is left behind.
      for (const auto& entry : std::filesystem::directory_iterator(dir.Path(""))) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
      }
      if (status == 0) {
        EXPECT_EQ(out.Text(), referenceOut.Text()) << command[0] << " allocation " << k;
        EXPECT_EQ(err.Text(), "") << command[0] << " allocation " << k;
        continue;
      }
      const std::string& message = err.Text();
      EXPECT_TRUE(message.rfind("sarstat: ", 0) == 0 && message.back() == '\n' &&
                  std::count(message.begin(), message.end(), '\n') == 1)
          << command[0] << " allocation " << k << ": " << message;
      EXPECT_EQ(out.Text(), "") << command[0] << " allocation " << k;
      messages.insert(message);
    }
  }
  EXPECT_THAT(messages, Contains("sarstat: not enough memory to run the command\n"));
}

// A report that cannot be written (a full disk, a closed pipe) is said, not
// lost in silence.
TEST(CommandLine, AReportThatCannotBeWrittenIsAnError) {
  sarstat_cli_test::TempDir dir;
  Arguments args({"describe", dir.Write("t.csv", kTable)});
  std::ostream broken(nullptr);  // a stream without a buffer fails every write
  ReservedStream err(kCapacity);
  EXPECT_EQ(RunCommandLine(args.Count(), args.Values(), broken, err), 1);
  EXPECT_EQ(err.Text(), "sarstat: cannot write the report\n");
}

}  // namespace
}  // namespace sarstat_cli
