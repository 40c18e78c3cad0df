// The program's progress host: the bar it draws through the library's
// progress adapter, Ctrl-C answered as "stop", and the signal handling put
// back afterwards.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

#include <sarstat/sarstat.hpp>

#include "progress_host.hpp"

namespace {

using sarstat_cli::ProgressHost;
using sarstat_cli::TerminalProgress;

std::string Contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  return text;
}

std::int32_t Report(const ProgressHost& host, std::int32_t step, std::int32_t count) {
  const std::intptr_t handle = host.Handle();
  std::int32_t flag = -1;
  updateminorprogress(&handle, &step, &count, &flag);
  return flag;
}

TEST(TerminalProgress, BarShowsThePercentageAndTheStep) {
  EXPECT_EQ(TerminalProgress::BarText("mlr", 50, 3, 8, ""),
            "mlr [###############---------------]  50%  3/8");
  EXPECT_EQ(TerminalProgress::BarText("x", 100, 8, 8, "done"),
            "x [##############################] 100%  8/8  done");
  EXPECT_EQ(TerminalProgress::BarText("x", 190, 0, 0, ""),  // not clamped by the library
            "x [##############################] 100%");
}

// The engines' reports go on until Ctrl-C, which makes the next answer
// "stop"; the bar is drawn on the stream and blanked at the end, and SIGINT
// is handled as before once the host is gone.
TEST(ProgressHost, DrawsTheBarAndStopsAtCtrlC) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  const auto before = std::signal(SIGINT, SIG_IGN);
  {
    ProgressHost host("validation", stream, true);
    EXPECT_EQ(Report(host, 1, 4), 1);
    EXPECT_EQ(Report(host, 4, 4), 1);
    EXPECT_FALSE(host.Interrupted());
    std::raise(SIGINT);  // recorded, not ending the test
    EXPECT_TRUE(host.Interrupted());
    EXPECT_EQ(Report(host, 2, 4), 0);
  }
  EXPECT_EQ(std::signal(SIGINT, before), SIG_IGN);
  const std::string text = Contents(stream);
  std::fclose(stream);
  // The first report (10 + 0.25 * 90 = 32 %) and the last (100 %), each
  // after a carriage return, then the line blanked.
  EXPECT_NE(text.find("\rvalidation [#########---------------------]  32%  1/4"),
            std::string::npos);
  EXPECT_NE(text.find("] 100%  4/4"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 2), " \r");
}

// Without drawing, nothing is written, and Ctrl-C stops all the same.
TEST(ProgressHost, WithoutATerminalDrawsNothing) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  {
    ProgressHost host("validation", stream, false);
    EXPECT_EQ(Report(host, 1, 2), 1);
    std::raise(SIGINT);
    EXPECT_EQ(Report(host, 2, 2), 0);
  }
  EXPECT_EQ(Contents(stream), "");
  std::fclose(stream);
}

}  // namespace
