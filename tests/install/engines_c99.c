/* The engine header must compile as plain C99 with every warning on. */
#include <sarstat/engines.h>

int32_t sarstat_c99_check(ProgressMonitor* monitor) {
  int32_t flag = 0;
  return UpdateMinorProgress(monitor, 1, 2, &flag) + flag;
}
