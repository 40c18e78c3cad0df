/* The engine layer of sarstat: flat entry points with C linkage.
 *
 * Conventions shared by every entry point:
 *   - matrices are column-major; element (i, j), counted from 1, of a matrix
 *     with leading dimension ld lies at position (j-1)*ld + (i-1);
 *   - sample, variable, step and cycle numbers are 1-based, also inside
 *     integer lists, where 0 marks an empty slot; flags are 1 when set;
 *   - the caller owns every array; the engine allocates its work storage on
 *     entry and releases it on every way out;
 *   - the outcome is an int32 status: 0 success, 1 singular matrix, 5 work
 *     storage not obtained, 999 stopped through the continue flag, plus the
 *     codes each engine documents;
 *   - an engine throws nothing of its own; an exception thrown by the host's
 *     progress interface passes through it to the caller.
 *
 * This header compiles as C99 and as C++. */
#ifndef SARSTAT_ENGINES_H
#define SARSTAT_ENGINES_H

#include <stdint.h>

#include "sarstat/export.h"

#ifdef __cplusplus
class ProgressMonitor;
extern "C" {
#else
typedef struct ProgressMonitor ProgressMonitor;
#endif

/* ---- Progress callbacks -------------------------------------------------
 *
 * UpdateMajorProgress / UpdateMinorProgress
 *   monitor  in      the progress monitor, or null
 *   step     in      the current major (minor) step
 *   count    in      the number of major (minor) steps
 *   flag     out     1 to go on, 0 when the host asked to stop; always 1
 *                    without a monitor or when the monitor has no interface
 *   returns  0 in every case.
 * With a monitor, the count is stored, the step becomes current (a major step
 * resets the minor one to 0) and the host is told the new percentage.
 *
 * updatemajorprogress / updateminorprogress take every argument by address,
 * as the engines pass them; *handle is the address of a ProgressMonitor or 0.
 */
SARSTAT_API int32_t UpdateMajorProgress(ProgressMonitor* monitor, int32_t step, int32_t count,
                                        int32_t* flag);
SARSTAT_API int32_t UpdateMinorProgress(ProgressMonitor* monitor, int32_t step, int32_t count,
                                        int32_t* flag);
SARSTAT_API int32_t updatemajorprogress(const intptr_t* handle, const int32_t* step,
                                        const int32_t* count, int32_t* flag);
SARSTAT_API int32_t updateminorprogress(const intptr_t* handle, const int32_t* step,
                                        const int32_t* count, int32_t* flag);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SARSTAT_ENGINES_H */
