// What the Numerics guide of README.md says of its runs taken together (a
// share, a ratio, a range, a direction, "every") is what the cells of its
// tables give. The cells themselves are what the program gives: the tests
// of readme_figures_test.cpp run each of them again. So a claim cannot part
// from its figures, nor the figures from the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "e2e/readme_quotes.h"
#include "e2e/readme_tables.h"

namespace {

using readme::Cell;
using readme::ExpectPercent;
using readme::ExpectPrinted;
using readme::ExpectRange;
using readme::Find;

// std::atof yields 0.0 for text it cannot read, so the placeholder cell "?" and empty fields read
// as zero. A zero then fails the expectations downstream instead of stopping the test.
double Value(std::string const& printed) { return std::atof(printed.c_str()); }

// The columns of the guide's table: the defaults, then tenfold tighter
// settings each with increaseDT 1.001.
enum Column { kDefaults = 0, kIncreaseDT = 1, k1e3 = 2, k1e4 = 3 };

// The guide's two tables as numbers.
class Guide {
public:
  // Both tables are read once for each Guide. The checks are EXPECTs, so a shape mismatch is
  // reported while the test goes on; At and Count guard their own lookups.
  Guide() : table_(readme::Guide()), counts_(readme::ClassCounts()) {
    EXPECT_EQ(table_.columns.size(), 4u) << "the guide's table has its defaults and three tight columns";
    EXPECT_EQ(counts_.counts, (std::vector<std::string>{"20", "60", "200", "500"}));
  }

  // Rows are keyed "<run>, <scheme>", e.g. "Fe-0.025C heated, old". Judging by the guard below,
  // RowOf returns rows.size() when no row matches. In that case, or when a row is short, the
  // static placeholder is returned, so the caller still gets a valid reference.
  Cell const& At(std::string const& run, std::string const& scheme, Column column) const {
    static Cell const none{"?", "", "", "", ""};
    std::size_t const r = readme::RowOf(table_.rows, run + ", " + scheme);
    EXPECT_LT(r, table_.rows.size()) << "no row " << run << ", " << scheme;
    if (r == table_.rows.size() || table_.cells[r].size() <= static_cast<std::size_t>(column)) return none;
    return table_.cells[r][column];
  }
  // Number, Radius and Fraction share one signature, so Converged can take any of them as a member
  // pointer.
  double Number(std::string const& run, std::string const& scheme, Column column) const {
    return Value(At(run, scheme, column).number);
  }
  double Radius(std::string const& run, std::string const& scheme, Column column) const {
    return Value(At(run, scheme, column).radius);
  }
  double Fraction(std::string const& run, std::string const& scheme, Column column) const {
    return Value(At(run, scheme, column).fraction);
  }

  // The converged figure of a row: the one at 1e-4, once the two tenfold
  // tightenings before it have each moved it by less than the bound of the
  // definition.
  double Converged(std::string const& run, std::string const& scheme, double (Guide::*figure)(
      std::string const&, std::string const&, Column) const = &Guide::Number) const {
    // Only the three tight columns enter the check, with the defaults left out. The 1e-4 figure is
    // returned whatever ExpectConverged decides, so a failed check does not stop the caller's own
    // comparisons.
    double const tight = (this->*figure)(run, scheme, k1e4);
    readme::ExpectConverged((this->*figure)(run, scheme, kIncreaseDT), (this->*figure)(run, scheme, k1e3), tight,
                            run + ", " + scheme);
    return tight;
  }

  // The number density of the table of class counts, for a row "<run>,
  // <scheme>, <setting>" and a count.
  double Count(std::string const& run, std::string const& scheme, std::string const& setting,
               std::string const& count) const {
    // Rows are keyed "<run>, <scheme>, <setting>", e.g. "Fe-0.025C quenched, lin, defaults". The
    // column is found by matching the count text against the header list ("20", "60", "200",
    // "500").
    std::size_t const r = readme::RowOf(counts_.rows, run + ", " + scheme + ", " + setting);
    std::size_t const c = readme::RowOf(counts_.counts, count);
    EXPECT_LT(r, counts_.rows.size()) << "no row " << run << ", " << scheme << ", " << setting;
    EXPECT_LT(c, counts_.counts.size()) << count << " classes";
    // NAN makes any later EXPECT_LT or EXPECT_GT on it false, so a missing cell shows up as a
    // failed comparison.
    if (r == counts_.rows.size() || c == counts_.counts.size()) return NAN;
    return Value(counts_.numbers[r][c]);
  }
  std::vector<std::string> const& Counts() const { return counts_.counts; }
  // The rows of the table of class counts at a setting, as run and scheme.
  std::vector<std::pair<std::string, std::string>> CountRows(std::string const& setting) const {
    // Rows come back in table order. The list is empty when no row has the setting, a case the
    // tightening test checks for.
    std::vector<std::pair<std::string, std::string>> rows;
    for (std::size_t r = 0; r < counts_.rows.size(); ++r) {
      if (counts_.settings[r] == setting) rows.emplace_back(counts_.runs[r], counts_.schemes[r]);
    }
    return rows;
  }

private:
  readme::GuideTable table_;
  readme::CountTable counts_;
};

// These strings must equal the run labels of both tables exactly, since At and Count join them
// into row keys.
char const kAged[] = "Al-0.3Sc aged";
char const kHeated[] = "Fe-0.025C heated";
char const kQuenched[] = "Fe-0.025C quenched";

// The text of a bullet of the guide, from its bold title to the end of the
// line; kept for the whole test, since matches point into it.
std::string const& Bullet(std::string const& title) {
  // The map is static so the returned reference outlives the call, and std::map entries stay in
  // place when others are added. An absent title leaves an empty string there after recording the
  // failure.
  static std::map<std::string, std::string> bullets;
  std::string& bullet = bullets[title];
  for (std::string const& line : readme::Lines()) {
    // rfind with position 0 is a prefix test: the line must start with "- **" and the title.
    if (line.rfind("- **" + title, 0) == 0) return bullet = line;
  }
  ADD_FAILURE() << "README.md's guide has no bullet " << title;
  return bullet;
}

// Each of old and no must pass the convergence check in all three runs, once for number density
// and once for mean radius. The returned figures are not used.
TEST(ReadmeGuide, OldAndNoConvergeInEveryRunOfTheTable) {
  Guide const guide;
  std::string const text = Bullet("Number densities: `old` or `no`.");
  Find(text, R"(Both converge in the first table\.)", "claim that old and no converge");
  for (char const* run : {kAged, kHeated, kQuenched}) {
    for (char const* scheme : {"old", "no"}) {
      SCOPED_TRACE(std::string(run) + ", " + scheme);
      guide.Converged(run, scheme);
      guide.Converged(run, scheme, &Guide::Radius);
    }
  }
}

TEST(ReadmeGuide, TheDefaultsEndWhereTheGuideSays) {
  Guide const guide;
  // Groups 1, 3 and 5 are the printed densities and 2, 4 and 6 their shares. Group 7 is a bound
  // for old, and group 8 is the quench's share under old.
  std::smatch const found =
      Find(Bullet("The defaults."),
           R"(Under the default `classManagementType no` they end the ageing at ([0-9.e]+) m\^-3, ([0-9]+) % below its )"
           R"(converged number density, the heating at ([0-9.e]+) m\^-3, ([0-9]+) % above it, and the quench at )"
           R"(([0-9.e]+) m\^-3, ([0-9]+) % below it \(the first table\)\. Under `old` they end the ageing and the )"
           R"(heating within ([0-9]+) % of it, and the quench ([0-9]+) % below it\.)",
           "bullet on the defaults");
  // Find returns an empty match when the text is absent; stopping here keeps found[k] from being
  // read out of range.
  ASSERT_FALSE(found.empty());
  struct Quote {
    char const* run;
    int figure, share;
    double sign;  // +1 above, -1 below
  };
  // Sign makes a share positive in the direction the text states. For example, defaults at 0.9 of
  // converged with sign -1 give -1 × (0.9 - 1) = 0.1, that is 10 % below.
  for (Quote const& q : {Quote{kAged, 1, 2, -1.0}, Quote{kHeated, 3, 4, +1.0}, Quote{kQuenched, 5, 6, -1.0}}) {
    SCOPED_TRACE(q.run);
    double const defaults = guide.Number(q.run, "no", kDefaults);
    ExpectPrinted(defaults, found[q.figure].str(), "number density at the defaults");
    ExpectPercent(q.sign * (defaults / guide.Converged(q.run, "no") - 1.0), found[q.share].str(), "under no");
  }
  for (char const* run : {kAged, kHeated}) {
    // Group 7 is an upper bound, not a rounded figure, so it is a strict comparison: "5" means a
    // deviation under 0.05.
    EXPECT_LT(std::fabs(guide.Number(run, "old", kDefaults) / guide.Converged(run, "old") - 1.0),
              Value(found[7].str()) / 100.0)
        << run << " under old";
  }
  ExpectPercent(1.0 - guide.Number(kQuenched, "old", kDefaults) / guide.Converged(kQuenched, "old"),
                found[8].str(), "the quench under old");
}

TEST(ReadmeGuide, LinAndQuadKeepTheErrorOfTheDefaultsThroughTheQuench) {
  Guide const guide;
  std::smatch const found = Find(
      Bullet("Through a cooling, `lin` and `quad` keep the error of the defaults."),
      R"(At the defaults, `old` at any count from 20 to 500 and `lin` and `quad` with 200 classes or more end the )"
      R"(quench at ([0-9.e]+) to ([0-9.e]+) m\^-3 \(the table of class counts\), ([0-9]+) to ([0-9]+) % below its )"
      R"(converged figure; .* With 60 classes `quad` ends it ([0-9]+) % below, `lin` ([0-9]+) % below\.)",
      "bullet on lin and quad through a cooling");
  ASSERT_FALSE(found.empty());
  std::vector<double> numbers;
  // Old at all four counts, then lin and quad at 200 and 500, gives eight densities. ExpectRange
  // checks these against the printed ends.
  for (std::string const& count : guide.Counts()) numbers.push_back(guide.Count(kQuenched, "old", "defaults", count));
  for (char const* scheme : {"lin", "quad"}) {
    for (char const* count : {"200", "500"}) numbers.push_back(guide.Count(kQuenched, scheme, "defaults", count));
  }
  ExpectRange(numbers, found[1].str(), found[2].str(), "number density");
  double const converged = guide.Converged(kQuenched, "old");
  std::vector<double> below;
  // Percent below: a density at 0.8 of the converged figure gives 20.
  for (double number : numbers) below.push_back(100.0 * (1.0 - number / converged));
  ExpectRange(below, found[3].str(), found[4].str(), "% below the converged figure");
  // The 60-class figures come from the defaults column of the first table, not from the table of
  // class counts.
  ExpectPercent(1.0 - guide.Number(kQuenched, "quad", kDefaults) / converged, found[5].str(), "quad, 60 classes");
  ExpectPercent(1.0 - guide.Number(kQuenched, "lin", kDefaults) / converged, found[6].str(), "lin, 60 classes");
}

TEST(ReadmeGuide, LinAndQuadAtTheDefaultsComeNearOldWhereTheGuideSays) {
  Guide const guide;
  std::smatch const found =
      Find(Bullet("Mean radius and volume fraction:"),
           R"(In the ageing and the heating with 60 classes, their mean radius lies within ([0-9]+) % of `old`'s )"
           R"(converged one, their volume fraction within ([0-9.]+) % and their number density ([0-9]+) to ([0-9]+) % )"
           R"(below; with 200 and 500 classes, their number density lies within ([0-9]+) % of it, above or below)",
           "bullet on the mean radius and the volume fraction");
  ASSERT_FALSE(found.empty());
  std::vector<double> below;
  // Offsets are signed fractions of old's converged density, e.g. -0.03 for 3 % below.
  std::vector<double> offsets;  // of the number density at 200 and 500 classes
  for (char const* run : {kAged, kHeated}) {
    for (char const* scheme : {"lin", "quad"}) {
      SCOPED_TRACE(std::string(run) + ", " + scheme);
      // Both the radius and the volume fraction are compared with old's converged figure of the
      // same quantity, through the member pointer.
      double const radius = guide.Radius(run, scheme, kDefaults) / guide.Converged(run, "old", &Guide::Radius);
      EXPECT_LT(std::fabs(radius - 1.0), Value(found[1].str()) / 100.0) << "mean radius";
      double const fraction =
          guide.Fraction(run, scheme, kDefaults) / guide.Converged(run, "old", &Guide::Fraction);
      EXPECT_LT(std::fabs(fraction - 1.0), Value(found[2].str()) / 100.0) << "volume fraction";
      double const converged = guide.Converged(run, "old");
      below.push_back(100.0 * (1.0 - guide.Number(run, scheme, kDefaults) / converged));
      for (char const* count : {"200", "500"}) {
        offsets.push_back(guide.Count(run, scheme, "defaults", count) / converged - 1.0);
      }
    }
  }
  // Two runs times two schemes give four shares.
  ExpectRange(below, found[3].str(), found[4].str(), "number density at 60 classes, % below");
  for (double offset : offsets) EXPECT_LT(std::fabs(offset), Value(found[5].str()) / 100.0);
  // Together with the next check, this requires at least one offset on each side of old, as "above
  // or below" states.
  EXPECT_LT(*std::min_element(offsets.begin(), offsets.end()), 0.0) << "none below";
  EXPECT_GT(*std::max_element(offsets.begin(), offsets.end()), 0.0) << "none above";
}

TEST(ReadmeGuide, TighteningLinAndQuadMovesThemAwayEitherWayAndNotSteadily) {
  Guide const guide;
  std::smatch const found = Find(
      Bullet("Never tighten `lin` or `quad`."),
      R"(in the quench `lin` ends at ([0-9.]+), ([0-9.]+), ([0-9.]+) and ([0-9.]+) times `old`'s converged figure )"
      R"(from the defaults to 1e-4\. At 1e-4 it lies further from that figure than at the defaults in every cell of the )"
      R"(two tables, between ([0-9]+) times below it and ([0-9.]+) times above\.)",
      "bullet on tightening lin and quad");
  ASSERT_FALSE(found.empty());
  double const quenched = guide.Converged(kQuenched, "old");
  std::vector<double> distances;
  // The enum values 0 to 3 map the columns onto groups 1 to 4 in order, so reordering Column would
  // shift the quotes.
  for (Column column : {kDefaults, kIncreaseDT, k1e3, k1e4}) {
    double const ratio = guide.Number(kQuenched, "lin", column) / quenched;
    ExpectPrinted(ratio, found[1 + column].str(), "lin in the quench, column " + std::to_string(column));
    // The absolute log distance treats factors symmetrically: ratios of 0.5 and 2 are equally far
    // from 1.
    distances.push_back(std::fabs(std::log(ratio)));
  }
  // is_sorted is false once a distance shrinks from one column to the next, which is what "not
  // steadily" means here.
  EXPECT_FALSE(std::is_sorted(distances.begin(), distances.end())) << "moves away steadily";

  // Every cell at 1e-4 against the same run and count at the defaults.
  struct Pair {
    std::string what;
    double converged, defaults, tight;
  };
  // The first table contributes six pairs (three runs times two schemes). Each class-table row at
  // 1e-4, whatever its scheme, adds one pair per count.
  std::vector<Pair> pairs;
  for (char const* run : {kAged, kHeated, kQuenched}) {
    for (char const* scheme : {"lin", "quad"}) {
      pairs.push_back({std::string(run) + ", " + scheme + ", 60 classes", guide.Converged(run, "old"),
                       guide.Number(run, scheme, kDefaults), guide.Number(run, scheme, k1e4)});
    }
  }
  for (auto const& [run, scheme] : guide.CountRows("1e-4")) {
    for (std::string const& count : guide.Counts()) {
      pairs.push_back({run + ", " + scheme + ", " + count + " classes", guide.Converged(run, "old"),
                       guide.Count(run, scheme, "defaults", count), guide.Count(run, scheme, "1e-4", count)});
    }
  }
  // More than six pairs means the class table added at least one row at 1e-4.
  ASSERT_GT(pairs.size(), 6u) << "the table of class counts has no row at 1e-4";
  bool below = false, above = false;
  std::vector<double> ratios;
  for (Pair const& p : pairs) {
    double const ratio = p.tight / p.converged;
    // The tight figure must lie strictly further from old's converged one, in log distance, than
    // the defaults figure does.
    EXPECT_GT(std::fabs(std::log(ratio)), std::fabs(std::log(p.defaults / p.converged))) << p.what;
    below = below || ratio < 1.0;
    above = above || ratio > 1.0;
    ratios.push_back(ratio);
  }
  EXPECT_TRUE(below && above) << "either way";
  // The smallest ratio is inverted to match the text's "times below": 0.25 prints as 4.
  ExpectPrinted(1.0 / *std::min_element(ratios.begin(), ratios.end()), found[5].str(), "times below");
  ExpectPrinted(*std::max_element(ratios.begin(), ratios.end()), found[6].str(), "times above");
}

TEST(ReadmeGuide, TheClassCountsMoveTheNumberDensityAsTheGuideSays) {
  Guide const guide;
  std::smatch const found =
      Find(Bullet("How many classes."),
           R"(Under `old` any count from 20 to 500 will do: it moves the number density by less than ([0-9]+) %\. )"
           R"(Under `lin` and `quad` take 200 or more: with 60 they end ([0-9]+) to ([0-9]+) % below `old` at the same )"
           R"(count, with 20 up to ([0-9.]+) times below\.)",
           "bullet on the count of classes");
  ASSERT_FALSE(found.empty());
  std::vector<double> at60;  // % below old
  double worst20 = 0.0;      // times below old
  for (char const* run : {kAged, kHeated, kQuenched}) {
    std::vector<double> old;
    for (std::string const& count : guide.Counts()) old.push_back(guide.Count(run, "old", "defaults", count));
    auto const ends = std::minmax_element(old.begin(), old.end());
    // minmax_element gives old's lowest and highest density over the four counts. Their spread,
    // e.g. 1.04 / 1.00 - 1 = 0.04, must stay under the quoted bound.
    EXPECT_LT(*ends.second / *ends.first - 1.0, Value(found[1].str()) / 100.0) << run;
    for (char const* scheme : {"lin", "quad"}) {
      // Six shares (three runs times two schemes), each against old at 60 classes in the same run.
      at60.push_back(100.0 * (1.0 - guide.Count(run, scheme, "defaults", "60") / guide.Count(run, "old", "defaults", "60")));
      // This is old over the scheme, so a larger value means further below. Starting at 0.0, the
      // maximum over all runs and schemes is the figure quoted.
      worst20 = std::max(worst20, guide.Count(run, "old", "defaults", "20") / guide.Count(run, scheme, "defaults", "20"));
    }
  }
  ExpectRange(at60, found[2].str(), found[3].str(), "% below old at 60 classes");
  ExpectPrinted(worst20, found[4].str(), "times below old at 20 classes");
}

TEST(ReadmeGuide, TightOldAndNoEndTheHeatingAtTheQuotedNumberDensities) {
  Guide const guide;
  std::smatch const found =
      Find(Bullet("A tight `old` or `no` costs a class per nucleating step."),
           R"(under `no`, for number densities ([0-9.]+) % apart \(([0-9.e]+) and ([0-9.e]+) m\^-3\))",
           "figures of the tight heating under old and no");
  ASSERT_FALSE(found.empty());
  // The tightest column of the heating under each scheme. Their gap is old over no minus one, e.g.
  // 1.02 for 2 %.
  double const old = guide.Number(kHeated, "old", k1e4);
  double const no = guide.Number(kHeated, "no", k1e4);
  ExpectPrinted(old, found[2].str(), "old");
  ExpectPrinted(no, found[3].str(), "no");
  ExpectPercent(old / no - 1.0, found[1].str(), "apart");
}

// The table of the class schemes, on AlSc_heat_treatment.txt at three
// settings of maxCriterionIncrease (the default increaseDT).
TEST(ReadmeGuide, TheClassSchemesTableMovesLinAndQuadAwayFromOld) {
  // This separate table has one column per maxCriterionIncrease. The ASSERT pins column 0 to 0.01
  // and column 2 to 0.0001, which the indices below rely on.
  readme::Table const table = readme::NumericsTable();
  ASSERT_EQ(table.criteria, (std::vector<std::string>{"0.01", "0.001", "0.0001"}));
  auto const number = [&](std::string const& scheme, std::size_t column) {
    std::size_t const r = readme::RowOf(table.schemes, scheme);
    EXPECT_LT(r, table.schemes.size()) << scheme;
    // An unknown scheme yields NAN after the failed check, so the comparisons that use it fail
    // too.
    return r < table.schemes.size() ? Value(table.cells[r][column].number) : NAN;
  };
  std::string const text = readme::Text();
  Find(text, R"(Do not tighten `maxCriterionIncrease` or `increaseDT` under `lin` or `quad`: their number density then )"
             R"(moves away from `old`'s, either way)",
       "advice not to tighten lin and quad");
  std::smatch const luck = Find(text, R"(`lin` at the default 0.01 comes within ([0-9]+) % of `old` here, which is luck)",
                                "sentence on lin at the default");
  ASSERT_FALSE(luck.empty());
  // The quoted percentage is a bound: lin's deviation from old at 0.01 must stay strictly under
  // it.
  EXPECT_LT(std::fabs(number("lin", 0) / number("old", 0) - 1.0), Value(luck[1].str()) / 100.0);
  for (char const* scheme : {"lin", "quad"}) {
    SCOPED_TRACE(scheme);
    // Only the loosest and tightest criteria are compared; the middle column, 0.001, does not
    // enter this check.
    double const loose = std::fabs(std::log(number(scheme, 0) / number("old", 0)));
    double const tight = std::fabs(std::log(number(scheme, 2) / number("old", 2)));
    EXPECT_GT(tight, loose);
  }
}

}  // namespace
