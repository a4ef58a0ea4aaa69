// The figures that the later parts of README.md's Numerics section quote
// (nuclei too few for a class, the two bounds of a step, the first step,
// restarts) are those of the runs they give: each test reads a paragraph's
// lines and figures from README.md, runs them again, and computes from the
// runs the ranges, ratios, bounds and directions that the paragraph states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "e2e/readme_quotes.h"
#include "support/test_support.h"

namespace {

using readme::ExpectPercent;
using readme::ExpectPrinted;
using readme::ExpectRange;
using readme::Find;
using readme::Listed;
using readme::LastResultRow;
using readme::Quoted;
using testsupport::ScopedTempDir;

// The line of README.md that starts with opening: a paragraph.
std::string Paragraph(std::string const& opening) {
  for (std::string const& line : readme::Lines()) {
    if (line.rfind(opening, 0) == 0) return line;
  }
  ADD_FAILURE() << "README.md has no paragraph that starts with " << opening;
  return "";
}

// The number density of the last row of a run of one phase, before its
// number of classes; 0 when the run failed.
double NumberDensity(std::string const& data) {
  ScopedTempDir dir;
  std::string console;
  std::vector<double> const last = LastResultRow(data + "notVerbose\n", console);
  EXPECT_GE(last.size(), 10u) << console;
  return last.size() < 10 ? 0.0 : last[last.size() - 2];
}

std::string const kSaved = "savethermodynamics resultsThermo 999999\nsavedistribution distribution 999999\n";

// Al-0.3Sc aged, dissolved and aged again: the runs at the defaults and at
// the first tight criterion end at the figures quoted, and below the figure
// at the tightest by the shares quoted. The runs at the two tighter
// criteria take 40 s and 14 minutes in Release: the suite leaves them out,
// as README.md says, and takes their figure from it. The run at the first
// tight criterion takes 8 s in Release: the sanitizers leave it out.
TEST(ReadmeSections, TheReheatedAlScEndsAsQuoted) {
  std::string const text = Paragraph(
      "Al-0.3 wt% Sc (the `matrix` and `precipitate` lines of `AlSc_isothermal.txt`, "
      "`element Sc 0.3 44.96 5.31e-4 173000`, no `classManagementType` line) aged");
  std::smatch const quoted = Find(text,
                                  R"(the `matrix` and `precipitate` lines of `([^`]+)`, `(element [^`]+)`, no )"
                                  R"(`classManagementType` line\) [^(]+\(`(temperatureProfile [^`]+)`\) ends at )"
                                  R"(([0-9.]+e[0-9]+) m\^-3 at the defaults, and at ([0-9.]+e[0-9]+) at )"
                                  R"(`maxCriterionIncrease ([0-9.e-]+)`, ([0-9.]+e[0-9]+) at ([0-9.e-]+) and )"
                                  R"(([0-9.]+e[0-9]+) at ([0-9.e-]+), each with `(increaseDT [^`]+)`: the defaults )"
                                  R"(end ([0-9.]+) % below the figure at ([0-9.e-]+), and ([0-9.e-]+) ends )"
                                  R"(([0-9.]+) % below it\.)",
                                  "figures of the reheated Al-0.3Sc");
  ASSERT_FALSE(quoted.empty());
  std::string lines;
  for (std::string const& line : testsupport::readLines(e2e::examplesDir() + quoted[1].str())) {
    std::string const keyword = line.substr(0, line.find(' '));
    if (keyword == "matrix" || keyword == "precipitate") lines += line + "\n";
  }
  lines += quoted[2].str() + "\n" + quoted[3].str() + "\n" + kSaved + "nodes 1\n";
  SCOPED_TRACE(lines);
  ASSERT_EQ(quoted[13].str(), quoted[10].str());
  ASSERT_EQ(quoted[14].str(), quoted[6].str());
  double const tightest = std::atof(quoted[9].str().c_str());  // per m3
  double const defaults = NumberDensity(lines);
  ExpectPrinted(defaults, quoted[4].str(), "N at the defaults");
  ExpectPercent(1.0 - defaults / tightest, quoted[12].str(), "the defaults below the figure at " + quoted[10].str());
  if (testsupport::kSanitized) return;
  double const tight =
      NumberDensity(lines + "maxCriterionIncrease " + quoted[6].str() + "\n" + quoted[11].str() + "\n");
  ExpectPrinted(tight, quoted[5].str(), "N at " + quoted[6].str());
  ExpectPercent(1.0 - tight / tightest, quoted[15].str(), quoted[6].str() + " below the figure at " + quoted[10].str());
}

// The class count that the paragraph on Fe3C at 512 K compares with is that
// of the examples, but the one it names.
TEST(ReadmeSections, TheExamplesTakeTheClassCountsQuoted) {
  std::string const text = readme::Text();
  std::smatch const quoted = Find(text,
                                  R"(`targetClassNumber ([0-9]+)`, that of every example but `([^`]+)` \(which )"
                                  R"(takes ([0-9]+)\))",
                                  "class count of the examples");
  ASSERT_FALSE(quoted.empty());
  std::size_t examples = 0;
  for (auto const& entry : std::filesystem::directory_iterator(e2e::examplesDir())) {
    std::string const name = entry.path().filename().string();
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".txt") != 0 || name.find("_load.") != std::string::npos)
      continue;
    ++examples;
    std::vector<std::string> counts;
    for (std::string const& line : testsupport::readLines(entry.path().string())) {
      std::vector<std::string> const words = e2e::tokens(line);
      if (words.size() == 2 && words[0] == "targetClassNumber") counts.push_back(words[1]);
    }
    EXPECT_EQ(counts, std::vector<std::string>{name == quoted[2].str() ? quoted[3].str() : quoted[1].str()}) << name;
  }
  EXPECT_GT(examples, 1u);
}

// Fe3C at 512 K: the run at each maxCriterionIncrease quoted but the
// tightest, and with the increaseDT values whose range is quoted. The
// figure at the tightest criterion is read from README.md, as are those of
// the smaller increaseDT values: each takes 13 s to three minutes in
// Release, and the suite leaves them out, as README.md says. The sanitizers
// leave out the runs over half a second in Release (the tighter criterion,
// 2 s; increaseDT 1.005 and 1.002, 0.5 s and 6 s); there each figure that
// ran must lie within the quoted range, and the tighter criterion's figure
// is taken from README.md.
TEST(ReadmeSections, Fe3CAt512KEndsAsQuoted) {
  std::string const text = Paragraph("Fe-0.02 wt% C with Fe3C at 512 K");
  ASSERT_FALSE(text.empty());
  std::string lines;
  for (std::string const& line : Quoted(text.substr(0, text.find(" It has no ")))) {
    if (line.find(' ') != std::string::npos) lines += line + "\n";
  }
  lines += kSaved;
  std::smatch const classes =
      Find(text, R"(`(targetClassNumber [0-9]+)`, that of every [^)]+\), gives ([0-9.]+e[0-9]+) at ([0-9.e-]+)\.)",
           "Fe3C figure at another class count");
  std::smatch const criteria = Find(text,
                                    R"(The run ends at N = ([0-9.]+e[0-9]+) m\^-3 at `maxCriterionIncrease )"
                                    R"(([0-9.e-]+)`, ([0-9.]+e[0-9]+) at ([0-9.e-]+) and ([0-9.]+e[0-9]+) at )"
                                    R"(([0-9.e-]+)\.)",
                                    "Fe3C figures at three criteria");
  std::smatch const growths = Find(text,
                                   R"(At ([0-9.e-]+), `increaseDT` ([0-9., and]+) give ([0-9.]+e[0-9]+) to )"
                                   R"(([0-9.]+e[0-9]+), and )",
                                   "Fe3C range over increaseDT");
  std::smatch const nearer = Find(text,
                                  R"(`increaseDT ([0-9.]+)` alone comes nearer to the figure at ([0-9.e-]+) than a )"
                                  R"(criterion ten times tighter\.)",
                                  "Fe3C comparison of increaseDT and the criterion");
  ASSERT_FALSE(classes.empty() || criteria.empty() || growths.empty() || nearer.empty());
  std::string const base = criteria[2].str();
  ASSERT_EQ(classes[3].str(), base);
  ASSERT_EQ(growths[1].str(), base);
  std::string const criterion = "maxCriterionIncrease " + base + "\n";

  SCOPED_TRACE(lines);
  ExpectPrinted(NumberDensity(lines + criterion), criteria[1].str(), "N at " + base);
  ExpectPrinted(NumberDensity(lines + criterion + classes[1].str() + "\n"), classes[2].str(),
                "N with " + classes[1].str());
  // The criterion ten times tighter than base, and the tightest, whose
  // figure the comparison is made to.
  ASSERT_NEAR(std::atof(criteria[4].str().c_str()) * 10.0, std::atof(base.c_str()), 1e-12);
  ASSERT_EQ(criteria[6].str(), nearer[2].str());
  double tighter = std::atof(criteria[3].str().c_str());
  if (!testsupport::kSanitized) {
    tighter = NumberDensity(lines + "maxCriterionIncrease " + criteria[4].str() + "\n");
    ExpectPrinted(tighter, criteria[3].str(), "N at " + criteria[4].str());
  }
  double const tightest = std::atof(criteria[5].str().c_str());

  std::vector<std::string> const increases = Listed(growths[2].str());
  ASSERT_GE(increases.size(), 2u) << growths[2].str();
  ASSERT_NE(std::find(increases.begin(), increases.end(), nearer[1].str()), increases.end());
  std::vector<double> numbers;  // per m3
  double alone = 0.0;           // per m3, at the increaseDT of the comparison
  for (std::string const& increase : increases) {
    if (testsupport::kSanitized && std::atof(increase.c_str()) < 1.01) continue;
    numbers.push_back(NumberDensity(lines + criterion + "increaseDT " + increase + "\n"));
    if (increase == nearer[1].str()) alone = numbers.back();
  }
  if (testsupport::kSanitized) {
    for (double const number : numbers) {
      EXPECT_GE(number, std::atof(growths[3].str().c_str()) - readme::HalfLastDigit(growths[3].str()));
      EXPECT_LE(number, std::atof(growths[4].str().c_str()) + readme::HalfLastDigit(growths[4].str()));
    }
  } else {
    ExpectRange(numbers, growths[3].str(), growths[4].str(), "N over increaseDT at " + base);
  }
  EXPECT_LT(std::fabs(alone - tightest), std::fabs(tighter - tightest))
      << "increaseDT " << nearer[1].str() << " gives " << alone << ", maxCriterionIncrease " << criteria[4].str() << " "
      << tighter << ", against " << tightest;
}

// Mg5Si6 at 453 K: the number density at the two loosest criteria, the
// same as printed, and at the first increaseDT quoted. The tightest
// criterion and the smaller increaseDT values take 40 s to four minutes in
// Release: the suite leaves them out, as README.md says; the sanitizers
// also leave out the runs over a second in Release (maxCriterionIncrease
// 0.001, 1.4 s; increaseDT 1.01, 8 s).
TEST(ReadmeSections, Mg5Si6At453KEndsAsQuoted) {
  std::string const text = Paragraph("An Mg5Si6 phase in ");
  std::smatch const quoted = Find(
      text,
      R"(at ([0-9]+) K \(`(precipitate [^`]+)`, the `matrix` and `element` lines of `([^`]+)` with D0 ([0-9.e-]+) )"
      R"(and ([0-9.e-]+) m2/s\), ([0-9e]+) s under `([a-z]+)`: N = ([0-9.]+e[0-9]+) m\^-3 at ([0-9.e-]+), )"
      R"(([0-9.e-]+) and ([0-9.e-]+) alike, the same to ([0-9]+) digits; at ([0-9.e-]+), `increaseDT ([0-9.]+)` )"
      R"(moves it to ([0-9.]+e[0-9]+),)",
      "Mg5Si6 paragraph");
  ASSERT_FALSE(quoted.empty());
  std::vector<std::string> const diffusion = {quoted[4].str(), quoted[5].str()};
  std::string lines;
  std::size_t element = 0;
  for (std::string const& line : testsupport::readLines(e2e::examplesDir() + quoted[3].str())) {
    std::vector<std::string> words = e2e::tokens(line);
    if (words.empty()) continue;
    if (words[0] == "element") {
      ASSERT_LT(element, diffusion.size());
      ASSERT_EQ(words.size(), 6u) << line;
      words[4] = diffusion[element++];
    } else if (words[0] != "matrix") {
      continue;
    }
    for (std::string const& word : words) lines += word + " ";
    lines += "\n";
  }
  ASSERT_EQ(element, diffusion.size());
  lines += quoted[2].str() + "\nclassManagementType " + quoted[7].str() + "\ntemperatureProfile 0 " + quoted[1].str() +
           " " + quoted[6].str() + " " + quoted[1].str() + "\n" + kSaved + "nodes 1\n";
  SCOPED_TRACE(lines);

  // The number density as the results table prints it, at a criterion.
  auto printed = [&](std::string const& settings) {
    ScopedTempDir dir;
    testsupport::ProcessResult const result = e2e::runData(lines + settings + "notVerbose\n");
    EXPECT_EQ(result.exitStatus, 0) << result.console;
    std::vector<std::string> const rows = testsupport::readLines("resultsThermo_0.dat");
    std::vector<std::string> const last = rows.empty() ? std::vector<std::string>{} : e2e::tokens(rows.back());
    return last.size() < 2 ? std::string() : last[last.size() - 2];
  };
  std::vector<std::string> const criteria = {quoted[9].str(), quoted[10].str()};
  std::vector<std::string> figures;
  for (std::string const& criterion : criteria) {
    if (testsupport::kSanitized && std::atof(criterion.c_str()) < 0.01) continue;
    figures.push_back(printed("maxCriterionIncrease " + criterion + "\n"));
    ExpectPrinted(std::atof(figures.back().c_str()), quoted[8].str(), "N at " + criterion);
  }
  // The same digits, as many as quoted.
  ASSERT_FALSE(figures.empty());
  std::string const& first = figures.front();
  std::string const mantissa = first.substr(0, first.find_first_of("eE"));
  EXPECT_EQ(static_cast<long>(std::count_if(mantissa.begin(), mantissa.end(), ::isdigit)),
            std::atol(quoted[12].str().c_str()))
      << first;
  for (std::string const& figure : figures) EXPECT_EQ(figure, first);
  if (!testsupport::kSanitized) {
    std::string const moved =
        printed("maxCriterionIncrease " + quoted[13].str() + "\nincreaseDT " + quoted[14].str() + "\n");
    ExpectPrinted(std::atof(moved.c_str()), quoted[15].str(), "N with increaseDT " + quoted[14].str());
  }
}

// The first step of the example the paragraph names: its length, from the
// console's first time, at the default initialDT and at the one quoted; a
// first step below smallestTimeStep and the warnings it logs; the first step
// under criterion solContent. Each run takes some 30 ms in Release.
TEST(ReadmeSections, TheFirstStepIsAsQuoted) {
  std::string const text = readme::Text();
  std::smatch const quoted = Find(text,
                                  R"(In `([^`]+)` the default ([0-9.e-]+) s gives a first step of ([0-9.e-]+) s and )"
                                  R"(`(initialDT [^`]+)` one of ([0-9.e-]+) s; `initialDT ([^`]+)` logs the warning )"
                                  R"(at ([0-9]+) steps; with `(criterion [^`]+)`, `(initialDT [^`]+)` gives a first )"
                                  R"(step of ([0-9.e-]+) s\.)",
                                  "first steps of an example");
  ASSERT_FALSE(quoted.empty());
  std::string const example = quoted[1].str();
  struct Case {
    std::vector<std::string> lines;
    std::string step;  // s, as printed
  };
  std::string const below = quoted[6].str();
  std::vector<Case> const cases = {{{}, quoted[3].str()},
                                   {{"initialDT " + quoted[2].str()}, quoted[3].str()},
                                   {{quoted[4].str()}, quoted[5].str()},
                                   {{"initialDT " + below}, below},
                                   {{quoted[8].str(), quoted[9].str()}, quoted[10].str()}};
  std::regex const firstTime(R"((^|\n)Simulation time ([0-9.e+-]+) s of )");
  for (Case const& c : cases) {
    SCOPED_TRACE(c.lines.empty() ? std::string("defaults") : c.lines.back());
    ScopedTempDir dir;
    testsupport::ProcessResult const result = e2e::runData(readme::ExampleWith(example, c.lines));
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    std::smatch first;
    ASSERT_TRUE(std::regex_search(result.console, first, firstTime)) << result.console.substr(0, 2000);
    ExpectPrinted(std::atof(first[2].str().c_str()), c.step, "first step");
    std::size_t const warnings =
        e2e::countLines(testsupport::readLines("log.log"), "WARNING: Time step < lowerLimite. Node : 0");
    if (c.lines.size() == 1 && c.lines[0] == "initialDT " + below) {
      EXPECT_EQ(warnings, static_cast<std::size_t>(std::atol(quoted[7].str().c_str())));
    } else if (c.lines.size() == 2) {
      EXPECT_EQ(warnings, 0u);
    } else {
      // The first step alone is forced.
      EXPECT_EQ(warnings, 1u);
    }
  }
}

// The restarts of the age-forming precipitation: the whole run, the same at
// the tighter criterion, a restart after a cut during nucleation (from the
// cut's time and from 0) and after one past it. The shares by which they end
// apart, the bounds of the late restart, and the bound on how far each
// restart's first solid solution lies from that of its cut's last row are
// computed from the runs. All of them take under a second in Release.
TEST(ReadmeSections, TheAgeFormingRestartsEndAsQuoted) {
  std::string const text = readme::Text();
  std::smatch const bound = Find(text,
                                 R"(in the restarts below, and in that of the test suite's Al-Sc run, the )"
                                 R"(solid-solution contents of its first row lie within ([0-9.e-]+) \(relative,)",
                                 "bound on a restart's solid solution");
  std::smatch const quoted = Find(
      text,
      R"(Take the precipitation of `([^`]+)`: its ((?:`[a-zA-Z]+`(?:, | and )?)+) lines, [^,]+, the whole run )"
      R"(with `(temperatureProfile [^`]+)`\. Cut it at [0-9]+ s: the first run takes `(temperatureProfile [^`]+)`\. )"
      R"(The restart takes `initialDistrib ([A-Za-z]+)` with the first run's distribution file, whose last block it )"
      R"(reads, and `(temperatureProfile [^`]+)` \(`(temperatureProfile [^`]+)` gives the same figures\)\. It ends )"
      R"(([0-9.]+) % low in number density \(([0-9.]+e[0-9]+) against ([0-9.]+e[0-9]+) m\^-3\) and ([0-9.]+) % low )"
      R"(in volume fraction \(([0-9.]+) against ([0-9.]+)\), where `(maxCriterionIncrease [^`]+)` moves the whole )"
      R"(run by ([0-9.]+) % and ([0-9.]+) %\. Cut at ([0-9]+) s instead, after nucleation \(the first run to [0-9]+ )"
      R"(s, the restart with `(temperatureProfile [^`]+)`\), it ends with its number density within ([0-9.e-]+) and )"
      R"(its volume fraction within ([0-9.e-]+) \(relative\) of the whole run's, much nearer than the tightening )"
      R"(moves it\.)",
      "paragraph on the restarts of the age-forming precipitation");
  ASSERT_FALSE(bound.empty() || quoted.empty());
  std::vector<std::string> const keywords = Quoted(quoted[2].str());
  std::string lines;
  for (std::string const& line : testsupport::readLines(e2e::examplesDir() + quoted[1].str())) {
    std::string const keyword = line.substr(0, line.find(' '));
    if (std::find(keywords.begin(), keywords.end(), keyword) != keywords.end()) lines += line + "\n";
  }
  lines += kSaved + "nodes 1\nnotVerbose\n";
  SCOPED_TRACE(lines);
  std::string const phase = quoted[5].str();

  struct Rows {
    std::vector<double> first, last;
  };
  // A run in the working folder: its first and last rows.
  auto run = [&](std::string const& extra) {
    testsupport::ProcessResult const result = e2e::runData(lines + extra);
    EXPECT_EQ(result.exitStatus, 0) << result.console;
    std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
    return rows.empty() ? Rows{} : Rows{rows.front(), rows.back()};
  };
  // Columns of the results table: t dt T X_Mg X_Si X_Al rmean r* fv N Nclass.
  std::size_t const fv = 8, number = 9;
  std::size_t const contents[] = {3, 4, 5};
  // The largest share by which a restart's first solid solution lies off
  // its cut's last.
  double largest = 0.0;
  // A cut then its restart, from the cut's distribution file.
  auto restart = [&](std::string const& cut, std::string const& profile) {
    ScopedTempDir dir;
    Rows const before = run(cut + "\n");
    std::filesystem::copy_file("distribution" + phase + "_0.dat", "cut.dat");
    Rows const after = run(profile + "\ninitialDistrib " + phase + " cut.dat\n");
    if (before.last.size() < 11 || after.first.size() < 11) {
      ADD_FAILURE() << "no rows";
      return after;
    }
    for (std::size_t const column : contents) {
      largest = std::max(largest, std::fabs(after.first[column] / before.last[column] - 1.0));
    }
    return after;
  };
  Rows whole, tight;
  {
    ScopedTempDir dir;
    whole = run(quoted[3].str() + "\n");
    tight = run(quoted[3].str() + "\n" + quoted[14].str() + "\n");
  }
  Rows const early = restart(quoted[4].str(), quoted[6].str());
  Rows const fromZero = restart(quoted[4].str(), quoted[7].str());
  // The late cut holds the whole run's temperature up to its time.
  std::vector<std::string> const profile = e2e::tokens(quoted[3].str());
  ASSERT_GE(profile.size(), 3u);
  Rows const after =
      restart("temperatureProfile 0 " + profile[2] + " " + quoted[17].str() + " " + profile[2], quoted[18].str());
  ASSERT_TRUE(whole.last.size() == 11 && tight.last.size() == 11 && early.last.size() == 11 &&
              fromZero.last.size() == 11 && after.last.size() == 11);

  EXPECT_LE(largest, std::atof(bound[1].str().c_str())) << "solid solution of a restart's first row";
  ExpectPrinted(early.last[number], quoted[9].str(), "N of the early restart");
  ExpectPrinted(whole.last[number], quoted[10].str(), "N of the whole run");
  ExpectPrinted(early.last[fv], quoted[12].str(), "fv of the early restart");
  ExpectPrinted(whole.last[fv], quoted[13].str(), "fv of the whole run");
  ExpectPercent(1.0 - early.last[number] / whole.last[number], quoted[8].str(), "early restart low in N");
  ExpectPercent(1.0 - early.last[fv] / whole.last[fv], quoted[11].str(), "early restart low in fv");
  double const tightN = std::fabs(tight.last[number] / whole.last[number] - 1.0);
  double const tightFv = std::fabs(tight.last[fv] / whole.last[fv] - 1.0);
  ExpectPercent(tightN, quoted[15].str(), "tightening's move of N");
  ExpectPercent(tightFv, quoted[16].str(), "tightening's move of fv");
  // The clock's origin moves only the rounding of the times: the restart
  // from 0 ends as the restart from the cut does, within the last digits
  // that the results table prints (15 significant ones).
  EXPECT_NEAR(fromZero.last[number], early.last[number], 1e-14 * early.last[number]);
  EXPECT_NEAR(fromZero.last[fv], early.last[fv], 1e-14 * early.last[fv]);
  double const lateN = std::fabs(after.last[number] / whole.last[number] - 1.0);
  double const lateFv = std::fabs(after.last[fv] / whole.last[fv] - 1.0);
  EXPECT_LE(lateN, std::atof(quoted[19].str().c_str())) << "late restart's N";
  EXPECT_LE(lateFv, std::atof(quoted[20].str().c_str())) << "late restart's fv";
  EXPECT_LT(lateN, tightN);
  EXPECT_LT(lateFv, tightFv);
}

}  // namespace
