// The Linnerud data (20 middle-aged men): three physiological measurements
// and three exercises, as shipped with scikit-learn
// (sklearn/datasets/data/linnerud_physiological.csv and linnerud_exercise.csv).
// Reference figures computed from them are embedded beside the tests that use
// them.
#ifndef SARSTAT_TEST_SUPPORT_LINNERUD_HPP
#define SARSTAT_TEST_SUPPORT_LINNERUD_HPP

#include <vector>

namespace sarstat_test::linnerud {

inline const std::vector<double> kWeight = {191, 189, 193, 162, 189, 182, 211, 167, 176, 154,
                                            169, 166, 154, 247, 193, 202, 176, 157, 156, 138};
inline const std::vector<double> kWaist = {36, 37, 38, 35, 35, 36, 38, 34, 31, 33,
                                           34, 33, 34, 46, 36, 37, 37, 32, 33, 33};
inline const std::vector<double> kPulse = {50, 52, 58, 62, 46, 56, 56, 60, 74, 56,
                                           50, 52, 64, 50, 46, 62, 54, 52, 54, 68};

/// The exercises as a column-stored data matrix: Chins, Situps, Jumps.
inline const std::vector<std::vector<double>> kExercise = {
    {5, 2, 12, 12, 13, 4, 8, 6, 15, 17, 17, 13, 14, 1, 6, 12, 4, 11, 15, 2},
    {162, 110, 101, 105, 155, 101, 101, 125, 200, 251,
     120, 210, 215, 50,  70,  210, 60,  230, 225, 110},
    {60, 60, 101, 37, 58, 42, 38, 40, 40, 250, 38, 115, 105, 50, 31, 120, 25, 80, 73, 43},
};

}  // namespace sarstat_test::linnerud

#endif  // SARSTAT_TEST_SUPPORT_LINNERUD_HPP
