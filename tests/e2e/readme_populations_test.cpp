// The figures and claims of README.md's part on the populations of lin and
// quad, read from README.md and run again: each ratio to old, each range,
// largest move and direction that it states over several runs is computed
// here from the runs it names, so that a claim cannot part from its figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "e2e/readme_quotes.h"
#include "support/test_support.h"

namespace {

using readme::ExampleWith;
using readme::ExpectPercent;
using readme::ExpectPrinted;
using readme::ExpectRange;
using readme::Find;
using readme::Listed;
using readme::HalfLastDigit;
using readme::Quoted;
using testsupport::ScopedTempDir;

// The part of README.md from its heading to the next heading.
std::string Section() {
  std::string const text = readme::Text();
  std::size_t const from = text.find("### Populations of `lin` and `quad`");
  if (from == std::string::npos) return "";
  return text.substr(from, text.find("\n### ", from + 1) - from);
}

char const kList[] = R"(((?:[0-9]+\.[0-9]+(?:, | and ))+[0-9]+\.[0-9]+))";
char const kSettings[] = R"(((?:`[^`]+`(?:, | and )?)+))";

struct Outcome {
  int status = -1;
  std::vector<std::vector<double>> rows;  // t dt T X... rmean r* fv N Nclass
  std::string log;
  std::string console;
};

// Runs data in a folder of its own; files are copied there from the
// examples folder first.
Outcome Execute(std::string const& data, std::vector<std::string> const& files = {}) {
  ScopedTempDir dir;
  for (std::string const& file : files) {
    testsupport::writeFile(file, testsupport::readFile(e2e::examplesDir() + file));
  }
  testsupport::ProcessResult const result = e2e::runData(data);
  Outcome run;
  run.status = result.exitStatus;
  run.console = result.console;
  if (run.status == 0) run.rows = e2e::numericRows("resultsThermo_0.dat", 3);
  run.log = testsupport::readFile("log.log");
  return run;
}

// The number density of a one-phase run's last row.
double FinalNumber(Outcome const& run) {
  EXPECT_EQ(run.status, 0) << run.console;
  if (run.rows.empty() || run.rows.back().size() < 2) return NAN;
  return run.rows.back()[run.rows.back().size() - 2];
}

// Whether the log says that a phase's particles fall into populations.
bool Parted(Outcome const& run) { return run.log.find("WARNING: Class management") != std::string::npos; }

// The ends of the range of the opening ("ends between 0.47 and 1.06 times
// `old`'s in the runs below"), as printed.
std::pair<std::string, std::string> const& OpeningRange() {
  static std::pair<std::string, std::string> const range = [] {
    std::string const section = Section();
    std::smatch const found = Find(section,
                                   R"(After a second nucleation, as in an ageing in two steps, their number density )"
                                   R"(ends between ([0-9.]+) and ([0-9.]+) times `old`'s in the runs below)",
                                   "opening range of lin and quad against old after a second nucleation");
    return found.empty() ? std::pair<std::string, std::string>{"", ""}
                         : std::pair<std::string, std::string>{found[1].str(), found[2].str()};
  }();
  return range;
}

// A ratio of a run after a second nucleation lies within the opening's
// range, read to its printed digits.
void ExpectWithinOpening(double ratio, std::string const& what) {
  std::pair<std::string, std::string> const range = OpeningRange();
  ASSERT_FALSE(range.first.empty());
  EXPECT_GE(ratio, std::atof(range.first.c_str()) - HalfLastDigit(range.first))
      << what << " below the opening's " << range.first;
  EXPECT_LE(ratio, std::atof(range.second.c_str()) + HalfLastDigit(range.second))
      << what << " above the opening's " << range.second;
}

// The two-step treatment of the list at each class count it quotes: the
// ratio of lin's and quad's last number density to old's at the same count
// rounds to each printed figure, and moves with the count the way the
// sentence says. 15 runs, some 0.6 s in Release, all under the sanitizers.
TEST(ReadmePopulations, TheTwoStepRatiosMoveWithTheClassesAsQuoted) {
  std::string const section = Section();
  std::smatch const found = Find(
      section,
      std::string(R"(Two steps: the `matrix`, `element` and `precipitate` lines of `([^`]+)` with `targetClassNumber )"
                  R"([0-9]+` and `(temperatureProfile [^`]+)`[^\n]*? Their ratio to `old` at the same count )"
                  R"((rises|falls) with the classes: `lin` gives )") +
          kList + R"( at ((?:[0-9]+(?:, | and ))+[0-9]+) classes, `quad` )" + kList,
      "two-step ratios to old by class count");
  ASSERT_FALSE(found.empty());
  std::string const example = found[1].str();
  std::string const profile = found[2].str();
  bool const rises = found[3].str() == "rises";
  std::vector<std::string> const counts = Listed(found[5].str());
  std::map<std::string, std::vector<std::string>> const printed = {{"lin", Listed(found[4].str())},
                                                                   {"quad", Listed(found[6].str())}};
  auto const data = [&](std::string const& scheme, std::string const& count) {
    return ExampleWith(example, {"classManagementType " + scheme, "targetClassNumber " + count, profile, "notVerbose"});
  };
  std::map<std::string, std::vector<double>> ratios;
  for (std::string const& count : counts) {
    double const old = FinalNumber(Execute(data("old", count)));
    for (auto const& [scheme, figures] : printed) {
      ratios[scheme].push_back(FinalNumber(Execute(data(scheme, count))) / old);
    }
  }
  for (auto const& [scheme, figures] : printed) {
    SCOPED_TRACE(scheme);
    ASSERT_EQ(figures.size(), counts.size());
    for (std::size_t k = 0; k < counts.size(); ++k) {
      ExpectPrinted(ratios[scheme][k], figures[k], counts[k] + " classes");
      ExpectWithinOpening(ratios[scheme][k], counts[k] + " classes");
      if (k > 0) {
        EXPECT_EQ(ratios[scheme][k] > ratios[scheme][k - 1], rises)
            << counts[k - 1] << " to " << counts[k] << " classes: " << ratios[scheme][k - 1] << " to "
            << ratios[scheme][k];
      }
    }
  }
}

// The second temperature of the two-step treatment a kelvin at a time, as
// the list quotes it for each cooling: the range of lin's and quad's ratio
// to old, and the largest move of the ratio from one kelvin to the next
// (and where, when quoted), so that a result does not hinge on the side of a
// kelvin on which the second step lies. 2 x 23 temperatures x 3 schemes,
// some 2.7 s in Release and two minutes under the sanitizers, whose build
// leaves it out: the sweep at a finer criterion of the two-step ageing test
// takes the same paths there.
TEST(ReadmePopulations, AKelvinMoreOrLessMovesTheRatioAsQuoted) {
  if (testsupport::kSanitized) GTEST_SKIP() << "138 runs, two minutes under the sanitizers";
  std::string const section = Section();
  std::smatch const found = Find(
      section,
      R"(A kelvin more or less at the second step: the same lines with `(temperatureProfile [^`]+)` and T2 from )"
      R"(([0-9]+) to ([0-9]+) K in steps of a kelvin \(([0-9]+) classes\) end at ([0-9.]+) to ([0-9.]+) times `old` )"
      R"(under `lin` and ([0-9.]+) to ([0-9.]+) under `quad`, the ratio moving by at most ([0-9.]+) % from one )"
      R"(kelvin to the next \(`([a-z]+)`, ([0-9]+) to ([0-9]+) K\); cooled in [0-9]+ s \(`([^`]+)` for `([^`]+)`\), )"
      R"(at ([0-9.]+) to ([0-9.]+) and ([0-9.]+) to ([0-9.]+), moving by at most ([0-9.]+) %)",
      "sweep of the second temperature");
  ASSERT_FALSE(found.empty());
  // "The same lines" are those of the two-step treatment before it.
  std::smatch const twoStep =
      Find(section, R"(Two steps: the `matrix`, `element` and `precipitate` lines of `([^`]+)`)", "two-step treatment");
  ASSERT_FALSE(twoStep.empty());
  std::string const example = twoStep[1].str();
  std::string const profile = found[1].str();
  int const first = std::atoi(found[2].str().c_str());
  int const last = std::atoi(found[3].str().c_str());
  std::string const classes = found[4].str();
  struct Case {
    std::string profile;
    std::map<std::string, std::pair<std::string, std::string>> range;  // by scheme, as printed
    std::string move;                                                  // %, as printed
    std::string where;                                                 // "lin 649 650", or empty when not quoted
  };
  std::vector<Case> const cases = {
      {profile,
       {{"lin", {found[5].str(), found[6].str()}}, {"quad", {found[7].str(), found[8].str()}}},
       found[9].str(),
       found[10].str() + " " + found[11].str() + " " + found[12].str()},
      {e2e::replaced(profile, " " + found[14].str() + " ", " " + found[13].str() + " "),
       {{"lin", {found[15].str(), found[16].str()}}, {"quad", {found[17].str(), found[18].str()}}},
       found[19].str(),
       ""}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.profile);
    std::map<std::string, std::vector<double>> ratios;
    for (int T2 = first; T2 <= last; ++T2) {
      std::string const at = std::regex_replace(c.profile, std::regex(R"(\bT2\b)"), std::to_string(T2));
      auto const data = [&](std::string const& scheme) {
        return ExampleWith(example,
                           {"classManagementType " + scheme, "targetClassNumber " + classes, at, "notVerbose"});
      };
      double const old = FinalNumber(Execute(data("old")));
      for (auto const& [scheme, range] : c.range) ratios[scheme].push_back(FinalNumber(Execute(data(scheme))) / old);
    }
    double largest = 0.0;
    std::string where;
    for (auto const& [scheme, range] : c.range) {
      std::vector<double> const& r = ratios[scheme];
      ExpectRange(r, range.first, range.second, scheme);
      for (std::size_t k = 0; k < r.size(); ++k) {
        std::string const what = scheme + " at " + std::to_string(first + static_cast<int>(k)) + " K";
        ExpectWithinOpening(r[k], what);
        // Held by the suite before the list quoted the sweep, whatever it
        // prints: within 30 % of old, and a kelvin moving it by under 8 %.
        EXPECT_NEAR(r[k], 1.0, 0.3) << what;
        if (k == 0) continue;
        double const move = std::fabs(r[k] / r[k - 1] - 1.0);
        EXPECT_LT(move, 0.08) << what;
        if (move > largest) {
          largest = move;
          where = scheme + " " + std::to_string(first + static_cast<int>(k) - 1) + " " +
                  std::to_string(first + static_cast<int>(k));
        }
      }
    }
    ExpectPercent(largest, c.move, "the largest move from one kelvin to the next");
    if (!c.where.empty()) {
      EXPECT_EQ(where, c.where);
    }
  }
}

// Mg5Si6 aged in two steps, from the lines the list gives: lin's and
// quad's last number density over old's. 3 runs, some 0.5 s in Release.
TEST(ReadmePopulations, Mg5Si6InTwoStepsEndsAsQuoted) {
  std::string const section = Section();
  std::smatch const found = Find(section,
                                 std::string(R"(Mg5Si6 in two steps: )") + kSettings +
                                     R"( \([^)]*\) end at ([0-9.]+) \(`lin`\) and ([0-9.]+) \(`quad`\) times `old`)",
                                 "Mg5Si6 in two steps");
  ASSERT_FALSE(found.empty());
  std::string data;
  for (std::string const& line : Quoted(found[1].str())) data += line + "\n";
  // The save lines and the node count that each run of the guide adds.
  data += "savethermodynamics resultsThermo 10\nsavedistribution distribution 1000\nnodes 1\nnotVerbose\n";
  double const old = FinalNumber(Execute(data + "classManagementType old\n"));
  for (auto const& [scheme, printed] : {std::pair{"lin", found[2].str()}, std::pair{"quad", found[3].str()}}) {
    double const ratio = FinalNumber(Execute(data + "classManagementType " + scheme + "\n")) / old;
    ExpectPrinted(ratio, printed, scheme);
    ExpectWithinOpening(ratio, std::string("Mg5Si6, ") + scheme);
  }
}

// The opening's range is the span of the ratios that the list prints for
// its runs after a second nucleation; the tests above check each of them
// against its runs, and each of their ratios against the range.
TEST(ReadmePopulations, TheOpeningRangeSpansTheQuotedRatios) {
  std::string const section = Section();
  std::vector<std::string> printed;
  std::smatch const counts =
      Find(section, std::string(R"(`lin` gives )") + kList + R"( at [0-9, and]+ classes, `quad` )" + kList,
           "two-step ratios to old by class count");
  std::smatch const sweep = Find(
      section,
      R"(end at ([0-9.]+) to ([0-9.]+) times `old` under `lin` and ([0-9.]+) to ([0-9.]+) under `quad`, the ratio )"
      R"(moving[^;]*; cooled in [0-9]+ s \([^)]*\), at ([0-9.]+) to ([0-9.]+) and ([0-9.]+) to ([0-9.]+),)",
      "sweep of the second temperature");
  std::smatch const mg5si6 =
      Find(section, R"(end at ([0-9.]+) \(`lin`\) and ([0-9.]+) \(`quad`\) times `old`)", "Mg5Si6 in two steps");
  ASSERT_FALSE(counts.empty() || sweep.empty() || mg5si6.empty());
  for (std::smatch const* match : {&counts, &sweep, &mg5si6}) {
    for (std::size_t k = 1; k < match->size(); ++k) {
      for (std::string const& figure : Listed((*match)[k].str())) printed.push_back(figure);
    }
  }
  auto const byValue = [](std::string const& a, std::string const& b) {
    return std::atof(a.c_str()) < std::atof(b.c_str());
  };
  auto const ends = std::minmax_element(printed.begin(), printed.end(), byValue);
  std::pair<std::string, std::string> const range = OpeningRange();
  ASSERT_FALSE(range.first.empty());
  ExpectPrinted(std::atof(ends.first->c_str()), range.first, "the lowest ratio, " + *ends.first + ",");
  ExpectPrinted(std::atof(ends.second->c_str()), range.second, "the highest ratio, " + *ends.second + ",");
}

// A single population, tightly stepped: lin and quad alike end at the
// printed share of old's number density, in one population each. 3 runs,
// some 1.2 s in Release, old's 0.9 s of them: the sanitizers' build leaves
// them out.
TEST(ReadmePopulations, ASinglePopulationKeepsTheGridsErrorAsQuoted) {
  if (testsupport::kSanitized) GTEST_SKIP() << "a run of some 1 s in Release";
  std::string const section = Section();
  std::smatch const found =
      Find(section,
           std::string(R"(Al-0.2Sc at 573 K alone \(the lines of `([^`]+)` with )") + kSettings +
               R"(\) ends at ([0-9.]+) times `old` after [0-9.e]+ s under `lin` and `quad` alike)",
           "single population at 573 K");
  ASSERT_FALSE(found.empty());
  std::vector<std::string> lines = Quoted(found[2].str());
  lines.push_back("notVerbose");
  auto const data = [&](std::string const& scheme) {
    std::vector<std::string> run = lines;
    run.push_back("classManagementType " + scheme);
    return ExampleWith(found[1].str(), run);
  };
  double const old = FinalNumber(Execute(data("old")));
  for (char const* scheme : {"lin", "quad"}) {
    SCOPED_TRACE(scheme);
    Outcome const run = Execute(data(scheme));
    ExpectPrinted(FinalNumber(run) / old, found[3].str());
    EXPECT_FALSE(Parted(run)) << run.log;
  }
}

// The class count of a phase that keeps nucleating under lin, read at every
// step: its largest is the one printed. The run writes a row per step, some
// 2.5 s in Release: the sanitizers' build leaves it out.
TEST(ReadmePopulations, TheClassCountOfANucleatingPhaseIsBoundedAsQuoted) {
  if (testsupport::kSanitized) GTEST_SKIP() << "a run of some 2.5 s in Release";
  std::string const section = Section();
  std::smatch const found = Find(section,
                                 std::string(R"(the `matrix`, `element` and `precipitate` lines of `([^`]+)` with )") +
                                     kSettings + R"( hold up to ([0-9]+) classes)",
                                 "largest class count of a nucleating phase");
  ASSERT_FALSE(found.empty());
  std::vector<std::string> lines = Quoted(found[2].str());
  lines.insert(lines.end(), {"savethermodynamics resultsThermo 1", "notVerbose"});
  Outcome const run = Execute(ExampleWith(found[1].str(), lines));
  ASSERT_EQ(run.status, 0) << run.console;
  double largest = 0.0;
  for (std::vector<double> const& row : run.rows) largest = std::max(largest, row.back());
  EXPECT_EQ(largest, std::atof(found[3].str().c_str()));
}

// A phase that nucleates once, parted: the run the list names falls into
// the printed number of populations under lin and quad, and of the
// examples with lin or quad for their class management the one named alone
// says so in its log, its hottest node at the temperature of that run. 16
// runs, some 0.5 s in Release.
TEST(ReadmePopulations, OneNucleationIsPartedWhereQuoted) {
  std::string const section = Section();
  std::smatch const found = Find(
      section,
      R"(A phase that nucleates once can be parted too, by the rule above: under `lin` and `quad`, the lines of )"
      R"(`([^`]+)` with `(temperatureProfile [^`]+)` fall into (two|three|four) populations; of the examples with )"
      R"(their `classManagementType` line changed, only `([^`]+)` does, its hottest node being at ([0-9]+) K\.)",
      "one nucleation parted");
  ASSERT_FALSE(found.empty());
  std::map<std::string, std::string> const digits = {{"two", "2"}, {"three", "3"}, {"four", "4"}};
  std::string const named = found[4].str();
  for (char const* scheme : {"lin", "quad"}) {
    SCOPED_TRACE(scheme);
    Outcome const run = Execute(
        ExampleWith(found[1].str(), {found[2].str(), std::string("classManagementType ") + scheme, "notVerbose"}));
    ASSERT_EQ(run.status, 0) << run.console;
    EXPECT_NE(run.log.find("fall into " + digits.at(found[3].str()) + " populations"), std::string::npos) << run.log;
  }
  // The temperature of that run, and the hottest of every profile of the
  // named example.
  std::vector<std::string> const profile = e2e::tokens(found[2].str());
  ASSERT_GE(profile.size(), 3u);
  double hottest = 0.0;
  for (std::string const& line : testsupport::readLines(e2e::examplesDir() + named)) {
    std::vector<std::string> const words = e2e::tokens(line);
    if (words.empty() || (words[0] != "temperatureProfile" && words[0] != "nodeProperty")) continue;
    std::size_t const keyword =
        static_cast<std::size_t>(std::find(words.begin(), words.end(), "temperatureProfile") - words.begin());
    for (std::size_t T = keyword + 2; T < words.size(); T += 2)
      hottest = std::max(hottest, std::atof(words[T].c_str()));
  }
  EXPECT_EQ(hottest, std::atof(found[5].str().c_str()));
  EXPECT_EQ(std::atof(profile[2].c_str()), std::atof(found[5].str().c_str()));

  std::vector<std::string> examples;
  std::vector<std::string> loads;
  for (auto const& entry : std::filesystem::directory_iterator(e2e::examplesDir())) {
    std::string const name = entry.path().filename().string();
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".txt") != 0) continue;
    (name.find("_load.") != std::string::npos ? loads : examples).push_back(name);
  }
  ASSERT_NE(std::find(examples.begin(), examples.end(), named), examples.end()) << named;
  for (std::string const& example : examples) {
    for (char const* scheme : {"lin", "quad"}) {
      SCOPED_TRACE(example + ", " + scheme);
      Outcome const run =
          Execute(ExampleWith(example, {std::string("classManagementType ") + scheme, "notVerbose"}), loads);
      ASSERT_EQ(run.status, 0) << run.console;
      EXPECT_EQ(Parted(run), example == named) << run.log;
    }
  }
}

}  // namespace
