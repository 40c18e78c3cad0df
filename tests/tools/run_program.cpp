#include "run_program.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

extern char** environ;

namespace sarstat_cli_test {

RunResult RunSarstat(const std::vector<std::string>& args, long fileSizeLimit) {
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
  if (waitpid(pid, &wstatus, 0) != pid) throw std::runtime_error("waitpid failed");
  RunResult result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  return result;
}

}  // namespace sarstat_cli_test
