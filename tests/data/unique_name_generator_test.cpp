#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sarstat/data/unique_name_generator.hpp"

namespace {

using Strings = std::vector<std::string>;

Strings Ask(UniqueNameGenerator& g, const Strings& bases) {
  Strings out;
  for (const std::string& b : bases) out.push_back(g.UniqueName(b));
  return out;
}

TEST(UniqueNameGenerator, Sequences) {
  struct Case {
    const char* what;
    PooledStringSet taken;
    Strings asked, expected;
  };
  const Case cases[] = {
      {"repeated requests number from 2", {}, {"x", "x", "x"}, {"x", "x (2)", "x (3)"}},
      {"taken numbers are skipped", {"x", "x (2)"}, {"x"}, {"x (3)"}},
      {"a taken number leaves the base free", {"x (2)"}, {"x", "x"}, {"x", "x (3)"}},
      {"candidates come from the base given", {"x (2)"}, {"x (2)"}, {"x (2) (2)"}},
      {"case matters", {}, {"X", "x", "x"}, {"X", "x", "x (2)"}},
      {"the empty name is a name", {}, {"", "", ""}, {"", " (2)", " (3)"}},
      {"numbers restart at 2 on every call", {"a (2)"}, {"a", "a", "a"}, {"a", "a (3)", "a (4)"}},
      {"placeholders in a base are plain text", {"%1"}, {"%1", "%2 (%1)"}, {"%1 (2)", "%2 (%1)"}},
      {"a handed-out number is itself taken", {}, {"y", "y", "y (2)"}, {"y", "y (2)", "y (2) (2)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UniqueNameGenerator g(c.taken);
    EXPECT_EQ(Ask(g, c.asked), c.expected);
  }
}

TEST(UniqueNameGenerator, CopiesContinueIndependently) {
  UniqueNameGenerator source;
  Ask(source, {"x", "x"});
  UniqueNameGenerator copy(source);
  UniqueNameGenerator assigned(PooledStringSet{"x (3)", "x (4)"});
  assigned = source;  // the names it held before are forgotten
  EXPECT_EQ(Ask(copy, {"x", "x"}), (Strings{"x (3)", "x (4)"}));
  EXPECT_EQ(Ask(source, {"x"}), (Strings{"x (3)"}));
  EXPECT_EQ(Ask(assigned, {"x", "x"}), (Strings{"x (3)", "x (4)"}));
  UniqueNameGenerator& self = assigned;
  assigned = self;
  EXPECT_EQ(Ask(assigned, {"x"}), (Strings{"x (5)"}));
}

TEST(UniqueNameGenerator, ManyRequestsStayDistinct) {
  UniqueNameGenerator g;
  PooledStringSet seen;
  for (int i = 0; i < 300; ++i) EXPECT_TRUE(seen.insert(g.UniqueName("c")).second);
  EXPECT_EQ(g.UniqueName("c"), "c (301)");
}

TEST(UniqueNameGenerator, LongRunsAgreeWithSearchingFromTwoEveryTime) {
  // 2000 requests over a few bases, some numbers taken beforehand and some
  // requests naming a numbered form: each answer must be what a search from
  // 2 over everything taken so far gives.
  PooledStringSet taken{"d (3)", "d (40)", "d (41)", "e (2)", "d (600)"};
  UniqueNameGenerator g(taken);
  const Strings bases = {"d", "d", "e", "d (4)", "d", "f", "d"};
  for (int i = 0; i < 2000; ++i) {
    const std::string& base = bases[std::size_t(i) % bases.size()];
    std::string expected = base;
    for (std::int64_t n = 2; taken.count(expected); ++n) {
      expected = base + " (" + std::to_string(n) + ")";
    }
    taken.insert(expected);
    ASSERT_EQ(g.UniqueName(base), expected) << "request " << i;
  }
  UniqueNameGenerator copy = g;
  taken.insert("f (200)");
  UniqueNameGenerator assigned;
  assigned = UniqueNameGenerator(taken);
  assigned = copy;  // the hints travel with the names
  EXPECT_EQ(copy.UniqueName("d"), assigned.UniqueName("d"));
}

}  // namespace
