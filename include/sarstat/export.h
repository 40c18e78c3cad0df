/* Export macro of the sarstat shared library.
 *
 * The library is built with hidden visibility; only declarations marked
 * SARSTAT_API are exported. SARSTAT_BUILDING is defined while the library
 * itself is compiled; SARSTAT_STATIC is defined by users of a static copy. */
#ifndef SARSTAT_EXPORT_H
#define SARSTAT_EXPORT_H

#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(SARSTAT_STATIC)
#define SARSTAT_API
#elif defined(SARSTAT_BUILDING)
#define SARSTAT_API __declspec(dllexport)
#else
#define SARSTAT_API __declspec(dllimport)
#endif
#elif defined(__GNUC__) && defined(SARSTAT_BUILDING)
#define SARSTAT_API __attribute__((visibility("default")))
#else
#define SARSTAT_API
#endif

#endif /* SARSTAT_EXPORT_H */
