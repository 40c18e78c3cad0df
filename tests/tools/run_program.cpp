#include "run_program.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

extern char** environ;

namespace sarstat_cli_test {

namespace {

// Whether process `pid` catches SIGINT: bit SIGINT - 1 of the hexadecimal
// SigCgt mask in /proc/PID/status.
bool CatchesInterrupt(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    return (mask >> (SIGINT - 1)) & 1u;
  }
  return false;
}

// Runs the program; `whileRunning(pid)` is called until it returns false or
// the program has ended.
template <class WhileRunning>
RunResult Spawn(const std::vector<std::string>& args, long fileSizeLimit,
                WhileRunning whileRunning) {
  TempDir capture;
  const std::string outPath = capture.Path("stdout"), errPath = capture.Path("stderr");

  std::vector<std::string> argvText{SARSTAT_EXE};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // The child inherits the limit, and SIGXFSZ ignored so that a write beyond
  // it fails instead of ending the program; this process gets both back.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  auto* const savedHandler = fileSizeLimit > 0 ? std::signal(SIGXFSZ, SIG_IGN) : nullptr;
  if (fileSizeLimit > 0) {
    rlimit limited = saved;
    limited.rlim_cur = static_cast<rlim_t>(fileSizeLimit);
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, SARSTAT_EXE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (fileSizeLimit > 0) {
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
  }
  if (spawned != 0) throw std::runtime_error("cannot start " SARSTAT_EXE);

  int wstatus = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (done != 0) throw std::runtime_error("waitpid failed");
    if (!whileRunning(pid)) {
      if (waitpid(pid, &wstatus, 0) != pid) throw std::runtime_error("waitpid failed");
      break;
    }
  }
  RunResult result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  return result;
}

}  // namespace

RunResult RunSarstat(const std::vector<std::string>& args, long fileSizeLimit) {
  return Spawn(args, fileSizeLimit, [](pid_t) { return false; });
}

RunResult RunSarstatInterrupted(const std::vector<std::string>& args, bool& caught) {
  caught = false;
  return Spawn(args, 0, [&](pid_t pid) {
    if (CatchesInterrupt(pid)) {
      kill(pid, SIGINT);
      caught = true;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  });
}

}  // namespace sarstat_cli_test
