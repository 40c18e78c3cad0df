// Uses the installed library the way a host does: a progress monitor driven
// through the exported callbacks, and an error object from the class layer.
#include <sarstat/sarstat.hpp>

#include <cstdio>

int main() {
  ProgressMonitor monitor;
  std::int32_t flag = 0;
  UpdateMajorProgress(&monitor, 1, 4, &flag);
  const intptr_t handle = reinterpret_cast<intptr_t>(&monitor);
  const std::int32_t step = 2, count = 4;
  updateminorprogress(&handle, &step, &count, &flag);
  const std::string text = TevFormat("%1 of %2") << monitor.Percentage() << std::int32_t{100};
  std::printf("%s flag=%d\n", text.c_str(), flag);
  return (flag == 1 && text == "43 of 100") ? 0 : 1;
}
