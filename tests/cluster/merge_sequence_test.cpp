#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "expect_tev.hpp"
#include "sarstat/cluster/stats_cluster_utils.hpp"

namespace {

using namespace StatsClusterUtils;
using sarstat_test::ExpectInvalidArgument;
using Labels = std::vector<std::int32_t>;

// Five samples in leaf order 2, 5, 1, 3, 4, merged as
//   step 0, height 1: {2} + {5}
//   step 1, height 2: {3} + {4}
//   step 2, height 3: {1} + {3, 4}
//   step 3, height 4: {2, 5} + {1, 3, 4}
//   step 4: no merge.
struct Tree {
  Labels leafOrder{2, 5, 1, 3, 4};
  std::vector<double> heights{1, 2, 3, 4, 5};
  Labels left{2, 3, 1, 2, 0};
  Labels right{5, 4, 3, 1, 0};
  Labels mergeCentres{5, 3, 4, 1, 0};
};

TEST(MergeClusters, LabelsAreSampleNumbersOfTheCluster) {
  const Tree t;
  struct Case {
    double threshold;
    Labels labels;
  };
  const Case cases[] = {
      {0.5, {1, 2, 3, 4, 5}}, {1.0, {1, 2, 3, 4, 2}},  // a step at the threshold is taken
      {2.5, {1, 2, 3, 3, 2}}, {3.0, {1, 2, 1, 1, 2}}, {100, {2, 2, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    Labels labels(6, -9);  // longer than n: the tail is left alone
    MergeClusters(t.leafOrder, t.heights, t.left, t.right, c.threshold, labels);
    Labels expected = c.labels;
    expected.push_back(-9);
    EXPECT_EQ(labels, expected) << "threshold " << c.threshold;
  }
}

TEST(CalculateClusters, CutBelowAndAboveEveryHeight) {
  const Tree t;
  struct Case {
    double threshold;
    std::int32_t k;
    Labels labels;  // by sample 1..5; cluster 1 is the last run of the leaf order
  };
  const Case cases[] = {
      {0.5, 5, {3, 5, 2, 1, 4}},  // every sample alone, numbered from the end
      {1.0, 4, {3, 4, 2, 1, 4}}, {1.5, 4, {3, 4, 2, 1, 4}},
      {2.0, 3, {2, 3, 1, 1, 3}}, {3.0, 2, {1, 2, 1, 1, 2}},
      {4.0, 1, {1, 1, 1, 1, 1}}, {std::numeric_limits<double>::infinity(), 1, {1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    Labels labels{7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_EQ(CalculateClusters(t.leafOrder, t.heights, t.left, t.right, c.threshold, labels), c.k)
        << "threshold " << c.threshold;
    EXPECT_EQ(labels, c.labels) << "threshold " << c.threshold;
  }
}

TEST(CalculateClusters, StepWithoutMergeIsSkippedNotAStop) {
  // The tree above with an empty step inserted before the last merge; the
  // sequence is n long, so the last merge is step 4.
  Tree t;
  t.heights = {1, 2, 3, 3.5, 4};
  t.left = {2, 3, 1, 0, 2};
  t.right = {5, 4, 3, 4, 1};
  Labels labels;
  EXPECT_EQ(CalculateClusters(t.leafOrder, t.heights, t.left, t.right, 10.0, labels), 1);
  EXPECT_EQ(labels, (Labels{1, 1, 1, 1, 1}));
}

TEST(CalculateClusters, EmptyAndSingleLeaf) {
  Labels labels{3, 3};
  EXPECT_EQ(CalculateClusters({}, {}, {}, {}, 1.0, labels), 0);
  EXPECT_TRUE(labels.empty());
  EXPECT_EQ(CalculateClusters({1}, {0.0}, {0}, {0}, 1.0, labels), 1);
  EXPECT_EQ(labels, (Labels{1}));
}

TEST(CalculateCentres, OneRepresentativePerRunInLeafOrder) {
  const Tree t;
  struct Case {
    double threshold;
    Labels centres;  // 0-based samples, by run along the leaf order
  };
  const Case cases[] = {
      {2.5, {4, 0, 2}},  // {2, 5} from step 0, {1} itself, {3, 4} from step 1
      {3.0, {4, 3}},     // {1, 3, 4} from step 2
      {4.0, {0}},        // everything from step 3
  };
  for (const Case& c : cases) {
    Labels labels;
    const std::int32_t k =
        CalculateClusters(t.leafOrder, t.heights, t.left, t.right, c.threshold, labels);
    Labels centres{9, 9, 9, 9, 9, 9};
    EXPECT_EQ(
        CalculateCentres(t.leafOrder, t.heights, t.left, t.right, t.mergeCentres, labels, centres),
        k);
    EXPECT_EQ(centres, c.centres) << "threshold " << c.threshold;
  }
}

TEST(CalculateCentres, ReplayRunsOnPastStepNWhileTheSequenceLasts) {
  // Three samples; the sequence holds four steps, and the merge forming
  // {1, 2} is the last, after three steps without a merge.
  const Labels leafOrder{1, 2, 3};
  Labels labels{5, 5, 6};
  Labels centres;
  EXPECT_EQ(
      CalculateCentres(leafOrder, {}, {0, 0, 0, 1}, {0, 0, 0, 2}, {0, 0, 0, 2}, labels, centres),
      2);
  EXPECT_EQ(centres, (Labels{1, 2}));
}

TEST(CalculateCentres, SingletonsNeedNoMergeSequence) {
  const Tree t;
  Labels labels{1, 2, 3, 4, 5};
  Labels centres;
  // An empty merge sequence: nothing of it may be read.
  EXPECT_EQ(CalculateCentres(t.leafOrder, {}, {}, {}, {}, labels, centres), 5);
  EXPECT_EQ(centres, (Labels{1, 4, 0, 2, 3}));

  Labels none{4};
  EXPECT_EQ(CalculateCentres({}, {}, {}, {}, {}, labels, none), 0);
  EXPECT_EQ(none, (Labels{4}));
}

TEST(CalculateCentres, ClusterNeverFormedByAMergeIsRefused) {
  const Tree t;
  // Samples 5 and 1 share a label: a run no step of the sequence forms.
  Labels labels{7, 8, 9, 9, 7};
  Labels centres{42};
  ExpectInvalidArgument(
      [&] {
        CalculateCentres(t.leafOrder, t.heights, t.left, t.right, t.mergeCentres, labels, centres);
      },
      "CalculateCentres");
  // A sequence cut short before the merge that forms {2, 5}.
  Labels twoFive{1, 2, 3, 4, 2};
  ExpectInvalidArgument(
      [&] { CalculateCentres(t.leafOrder, t.heights, {0}, {0}, {0}, twoFive, centres); },
      "CalculateCentres");
  EXPECT_EQ(centres, (Labels{42}));
}

TEST(CalculateCentres, MergeCentreOutsideTheSamplesIsRefused) {
  const Tree t;
  const Labels cut{1, 2, 3, 3, 2};  // clusters {2, 5}, {1}, {3, 4}
  for (std::int32_t bad : {0, -4, 6, std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max()}) {
    SCOPED_TRACE(bad);
    Labels mergeCentres = t.mergeCentres;
    mergeCentres[1] = bad;  // the step that forms {3, 4}
    Labels labels = cut;
    Labels centres{42};
    ExpectInvalidArgument(
        [&] {
          CalculateCentres(t.leafOrder, t.heights, t.left, t.right, mergeCentres, labels, centres);
        },
        "CalculateCentres");
    EXPECT_EQ(centres, (Labels{42}));
  }
  // A centre of a step that completes no cluster is never read.
  Labels mergeCentres = t.mergeCentres;
  mergeCentres[3] = -4;
  Labels labels = cut;
  Labels centres;
  EXPECT_EQ(
      CalculateCentres(t.leafOrder, t.heights, t.left, t.right, mergeCentres, labels, centres), 3);
  EXPECT_EQ(centres, (Labels{4, 0, 2}));
}

TEST(MergeSequence, InputThatWouldIndexOutsideIsRefused) {
  struct Case {
    const char* what;
    Tree tree;
    double threshold;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, auto change, double threshold = 10.0) {
    Tree t;
    change(t);
    cases.push_back({what, t, threshold});
  };
  add("repeated leaf", [](Tree& t) { t.leafOrder = {2, 5, 1, 3, 3}; });
  add("leaf 0", [](Tree& t) { t.leafOrder = {2, 5, 1, 3, 0}; });
  add("leaf above n", [](Tree& t) { t.leafOrder = {2, 6, 1, 3, 4}; });
  add("left above n", [](Tree& t) { t.left[1] = 6; });
  add("right above n", [](Tree& t) { t.right[0] = 9; });
  add("no stopping height", [](Tree& t) { t.heights = {1, 2, 3}; });
  add("short left", [](Tree& t) { t.left = {2, 3}; });
  add("short right", [](Tree& t) { t.right = {5}; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Tree& t = c.tree;
    Labels labels{1, 2, 3, 4, 5, 6};
    ExpectInvalidArgument(
        [&] { MergeClusters(t.leafOrder, t.heights, t.left, t.right, c.threshold, labels); },
        "MergeClusters");
    ExpectInvalidArgument(
        [&] { CalculateClusters(t.leafOrder, t.heights, t.left, t.right, c.threshold, labels); },
        "CalculateClusters");
    EXPECT_EQ(labels, (Labels{1, 2, 3, 4, 5, 6}));
  }

  // A sequence that ends early is fine when a step above the threshold
  // comes first; the steps after it are never read.
  const Tree t;
  Labels labels;
  EXPECT_EQ(CalculateClusters(t.leafOrder, {1, 2}, {2}, {5}, 1.5, labels), 4);
  // MergeClusters writes n labels and needs room for them.
  Labels shortLabels{0, 0};
  ExpectInvalidArgument(
      [&] { MergeClusters(t.leafOrder, t.heights, t.left, t.right, 1.0, shortLabels); },
      "MergeClusters");
  EXPECT_EQ(shortLabels, (Labels{0, 0}));

  // CalculateCentres reads n labels through a permutation.
  Labels centres{3};
  Labels fewLabels{1, 2};
  ExpectInvalidArgument(
      [&] {
        CalculateCentres(t.leafOrder, t.heights, t.left, t.right, t.mergeCentres, fewLabels,
                         centres);
      },
      "CalculateCentres");
  Labels allOne{1, 1, 1, 1, 1};
  ExpectInvalidArgument(
      [&] {
        CalculateCentres({2, 5, 1, 3, 3}, t.heights, t.left, t.right, t.mergeCentres, allOne,
                         centres);
      },
      "CalculateCentres");
  ExpectInvalidArgument(
      [&] {
        CalculateCentres(t.leafOrder, t.heights, {2, 3, 9, 2, 0}, t.right, t.mergeCentres, allOne,
                         centres);
      },
      "CalculateCentres");
  EXPECT_EQ(centres, (Labels{3}));
}

}  // namespace
