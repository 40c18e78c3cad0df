// Flat clusters cut from a merge sequence, cluster representatives and
// centroids, nearest centres, and nearest-neighbour lists.
#ifndef SARSTAT_CLUSTER_STATS_CLUSTER_UTILS_HPP
#define SARSTAT_CLUSTER_STATS_CLUSTER_UTILS_HPP

#include <cstdint>
#include <vector>

#include "sarstat/export.h"
#include "sarstat/utils/stats_distance_utils.hpp"

/// A hierarchical clustering of n samples is handed over as a leaf order and a
/// merge sequence:
///   leafOrder  n entries, a permutation of the sample numbers 1..n in which
///              every group formed at any step occupies consecutive positions;
///   heights    the height of each step m (0-based), ascending;
///   left       a sample (1-based) of the first group joined at step m;
///   right      a sample (1-based) of the second group joined at step m, whose
///              group follows the first in the leaf order. A step with left
///              or right below 1 joins nothing.
/// Data and centre matrices are column-stored (see StatsMatrixUtils): one inner
/// vector per variable, one element per sample or cluster.
///
/// Input that would make a function read or write outside a vector is refused
/// with TevResult(0x80070057, "Invalid argument to <function>") before any
/// output changes: a leaf order that is not a permutation of 1..n, a left or
/// right sample above n, a merge sequence that ends before a step above the
/// threshold or before step n, labels outside 0..clusters-1, vectors shorter
/// than the counts given, a representative replay that never completes a
/// cluster, a negative neighbour count.
namespace StatsClusterUtils {

/// Cuts the merge sequence at a height. Every sample starts in its own
/// cluster; the steps are replayed in order until the first one above the
/// threshold, each giving the group of right the label of left.
///   leafOrder  in      the leaf order of n samples.
///   heights    in      the step heights, at least up to the first step above
///                      the threshold, or n of them.
///   left       in      as long as the steps replayed.
///   right      in      as long as the steps replayed.
///   threshold  in      the cut height.
///   labels     in/out  at least n long; labels[s - 1] becomes the label of
///                      sample s, the number of some sample of its cluster.
SARSTAT_API void MergeClusters(const std::vector<std::int32_t>& leafOrder,
                               const std::vector<double>& heights,
                               const std::vector<std::int32_t>& left,
                               const std::vector<std::int32_t>& right, double threshold,
                               std::vector<std::int32_t>& labels);

/// Cuts the merge sequence as MergeClusters and numbers the clusters 1..k
/// from the end of the leaf order: the cluster of the last leaf is 1, that
/// of the first leaf is k.
///   (arguments as MergeClusters)
///   labels  out  resized to n; labels[s - 1] is the cluster of sample s.
/// Returns k (0 for an empty leaf order).
SARSTAT_API std::int32_t CalculateClusters(const std::vector<std::int32_t>& leafOrder,
                                           const std::vector<double>& heights,
                                           const std::vector<std::int32_t>& left,
                                           const std::vector<std::int32_t>& right, double threshold,
                                           std::vector<std::int32_t>& labels);

/// One representative sample per cluster: the centre of the merge that formed
/// the cluster, or the sample itself for a cluster of one.
///   leafOrder     in   the leaf order of n samples.
///   heights       in   not read.
///   left, right   in   the merge sequence, replayed from step 0 until every
///                      cluster has its centre.
///   mergeCentres  in   the sample (1-based) representing the group formed at
///                      each step.
///   labels        in   at least n long; the clusters are the runs of equal
///                      labels[s - 1] along the leaf order.
///   centres       out  resized to k; centres[r] is the representative
///                      (0-based) of the r-th run in leaf order, which
///                      CalculateClusters numbers k - r. A run gets the centre
///                      of the first step whose group spans exactly it.
/// Returns k; 0 (centres untouched) for an empty leaf order. Throws when the
/// replay reaches the end of left, right or mergeCentres with a cluster still
/// lacking its centre, or when a merge centre it takes lies outside 1..n.
SARSTAT_API std::int32_t CalculateCentres(const std::vector<std::int32_t>& leafOrder,
                                          const std::vector<double>& heights,
                                          const std::vector<std::int32_t>& left,
                                          const std::vector<std::int32_t>& right,
                                          const std::vector<std::int32_t>& mergeCentres,
                                          std::vector<std::int32_t>& labels,
                                          std::vector<std::int32_t>& centres);

/// The centre nearest to a point.
///   centres  in  the centre matrix; centre c is element [j][c] of every variable j.
///   count    in  the number of centres to consider.
///   point    in  one value per variable of the centre matrix.
///   metric   in  the metric.
/// Returns the index of the nearest centre, the first one on a tie; -1 when
/// count is below 1.
SARSTAT_API std::int32_t NearestCluster(const std::vector<std::vector<double>>& centres,
                                        std::int32_t count, const std::vector<double>& point,
                                        StatsDistanceUtils::STATS_DIST_TYPE metric);

/// The centroid of every cluster.
///   data       in      at least `variables` inner vectors of at least `samples` values.
///   centres    in/out  pre-sized: at least `variables` inner vectors of at
///                      least `clusters` values; element [j][c] becomes the
///                      mean of variable j over the samples of cluster c, 0
///                      for a cluster without samples. Other elements stay.
///   labels     in      labels[i] in 0..clusters-1 for every sample i < samples.
///   samples, variables, clusters  in  the counts.
SARSTAT_API void CalculateClusterPositions(const std::vector<std::vector<double>>& data,
                                           std::vector<std::vector<double>>& centres,
                                           const std::vector<std::int32_t>& labels,
                                           std::int32_t samples, std::int32_t variables,
                                           std::int32_t clusters);

/// The sample of each cluster nearest to its centre.
///   data           in      at least `variables` inner vectors of at least `samples` values.
///   centres        in      the centre matrix: at most `variables` inner
///                          vectors (the distance runs over them), each at
///                          least `clusters` long.
///   labels         in      labels[i] in 0..clusters-1 for every sample i < samples.
///   centreSamples  in/out  pre-sized to at least `clusters`; entry c becomes
///                          the first sample of cluster c at the smallest
///                          distance from centre c (a NaN distance ranks
///                          after every number, so it wins only in a cluster
///                          whose distances are all NaN); a cluster without
///                          samples keeps its entry.
///   samples, variables, clusters  in  the counts.
///   metric         in      the metric.
SARSTAT_API void CalculateClusterCenters(const std::vector<std::vector<double>>& data,
                                         const std::vector<std::vector<double>>& centres,
                                         const std::vector<std::int32_t>& labels,
                                         std::vector<std::int32_t>& centreSamples,
                                         std::int32_t samples, std::int32_t variables,
                                         std::int32_t clusters,
                                         StatsDistanceUtils::STATS_DIST_TYPE metric);

/// The nearest neighbours of every sample. For sample i the distances d(j) to
/// every sample j (i included) are ranked and t is the one at rank k
/// (0-based); a NaN distance ranks after every number.
///   data        in   every inner vector at least `samples` long.
///   samples     in   the number of samples, 0 or more.
///   metric      in   the metric.
///   k           in   the neighbour count, 0 or more; k >= samples counts as
///                    samples - 1.
///   exactCount  in   false: every j != i with d(j) <= t + |t| * 1e-11
///                    (t widened by a relative 1e-11 whatever its sign: a
///                    Tanimoto distance can be a few ulps below 0), so ties
///                    at t can make the list longer than k; true:
///                    exactly k samples, those with d(j) < t and then the
///                    lowest-numbered ones at t.
///   lists       out  one inner vector per sample holding its neighbours
///                    (0-based) in increasing order.
/// Runs on the calling thread alone; the form with `threads` below gives the
/// same lists.
/// The distances that decide the lists are those of CalculateDistance, each
/// pair summed in variable order; the others are only bounded, through dot
/// products of blocks of 64 samples against tiles of samples. Storage beyond
/// the output: one vector of `samples` doubles (the squared norms) and, per
/// thread, the block's values (64 x variables doubles), one tile's bounds
/// (64 x at most 1008 doubles) and each query's candidates (about
/// k log(samples / k) of them; all the samples tied near its k-th distance,
/// at most `samples`). Data with a value that is not finite, or not 0 and of
/// magnitude outside [2^-400, 2^400], take the route without bounds: every
/// distance computed, two vectors of `samples` doubles per thread.
SARSTAT_API void CreateNeighborLists(const std::vector<std::vector<double>>& data,
                                     std::int32_t samples,
                                     StatsDistanceUtils::STATS_DIST_TYPE metric, std::int32_t k,
                                     bool exactCount,
                                     std::vector<std::vector<std::int32_t>>& lists);

/// CreateNeighborLists on up to `threads` threads (0 or less: every hardware
/// thread), each taking blocks of 64 samples' lists in turn; the lists are the
/// same whatever the number. Arguments otherwise as above.
SARSTAT_API void CreateNeighborLists(const std::vector<std::vector<double>>& data,
                                     std::int32_t samples,
                                     StatsDistanceUtils::STATS_DIST_TYPE metric, std::int32_t k,
                                     bool exactCount, std::vector<std::vector<std::int32_t>>& lists,
                                     std::int32_t threads);

}  // namespace StatsClusterUtils

#endif  // SARSTAT_CLUSTER_STATS_CLUSTER_UTILS_HPP
