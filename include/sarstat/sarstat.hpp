// sarstat: statistics for structure-activity (QSAR) modelling.
//
// The umbrella header of the class layer; it also brings in the engine
// layer's C declarations (sarstat/engines.h).
#ifndef SARSTAT_SARSTAT_HPP
#define SARSTAT_SARSTAT_HPP

#include "sarstat/cluster/stats_cluster_utils.hpp"
#include "sarstat/data/complete_data_array.hpp"
#include "sarstat/data/complete_string_array.hpp"
#include "sarstat/data/incomplete_data_array.hpp"
#include "sarstat/data/pooled_string_set.hpp"
#include "sarstat/data/stats_data_array.hpp"
#include "sarstat/data/stats_data_factory_results.hpp"
#include "sarstat/data/stats_data_input.hpp"
#include "sarstat/data/unique_name_generator.hpp"
#include "sarstat/engines.h"
#include "sarstat/foundation/com.hpp"
#include "sarstat/foundation/pool.hpp"
#include "sarstat/foundation/progress.hpp"
#include "sarstat/foundation/tev_format.hpp"
#include "sarstat/foundation/tev_result.hpp"
#include "sarstat/utils/principal_components.hpp"
#include "sarstat/utils/stats_calc_utils.hpp"
#include "sarstat/utils/stats_distance_utils.hpp"
#include "sarstat/utils/stats_matrix_utils.hpp"
#include "sarstat/utils/stats_utils.hpp"

#endif  // SARSTAT_SARSTAT_HPP
