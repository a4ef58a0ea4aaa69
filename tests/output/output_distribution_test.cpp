// Size-distribution results files.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "output_fixture.h"
#include "support/test_support.h"

using namespace testsupport;
using outputfixture::Format;
using outputfixture::Phase;
using outputfixture::SetCriticalRadius;
using outputfixture::ThreeEntries;

namespace {

const std::vector<std::string> header = {"R*(t) R(i) R(i+1) ...", "t[s] N(i) N(i+1) ...",
                                         "t[s] D(i) D(i+1) ..."};

// The lines after the header.
std::vector<std::string> Blocks(const std::string& name) {
  std::vector<std::string> lines = readLines(name);
  EXPECT_GE(lines.size(), 3u);
  if (lines.size() < 3) return {};
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), header);
  return std::vector<std::string>(lines.begin() + 3, lines.end());
}

}  // namespace

TEST(DistributionResults, WorkedExampleDropsEmptyInnerClasses) {
  ScopedTempDir dir;
  const std::vector<Element> elements = ThreeEntries();
  std::vector<Precipitate> phases{
      Phase(elements, "beta", {1e-9, 2e-9, 4e-9}, {1e20, 0.0, 5e19})};
  SetCriticalRadius(phases[0], elements, 1.5e-9);
  // The computed R* differs from 1.5e-9 only by the rounding of the log and
  // exp of the solubility product (relative 1e-14 at most), which %.15g may
  // show; the line must begin with R* as computed.
  ASSERT_NEAR(phases[0].GetRStar(), 1.5e-9, 1e-20);
  const std::string rStar = Format("%.15g", phases[0].GetRStar());

  Output output;
  output.TimeStepDistributionResults(100.0, phases, 0);
  // D: 1e20 / (2e-9 - 1e-9) over the gap to the dropped class, and for the
  // last class 5e19 / (4e-9 - 2e-9) over the gap to the class before.
  EXPECT_EQ(Blocks("distributionbeta_0.dat"),
            (std::vector<std::string>{rStar + " 1e-09 4e-09", "100 1e+20 5e+19",
                                      "100 1e+29 2.5e+28"}));
}

TEST(DistributionResults, FewClassesAndTheLastClassAlwaysWritten) {
  ScopedTempDir dir;
  const std::vector<Element> elements = ThreeEntries();
  const std::vector<Precipitate> phases{
      Phase(elements, "none", {}, {}),
      Phase(elements, "one", {3e-9}, {7e18}),
      Phase(elements, "lastEmpty", {1e-9, 3e-9}, {4e20, 0.0}),
      Phase(elements, "nan", {1e-9, 2e-9, 3e-9}, {std::nan(""), 1e20, 1e20}),
  };
  Output output;
  output.TimeStepDistributionResults(2.5, phases, 4);
  EXPECT_EQ(Blocks("distributionnone_4.dat"),
            (std::vector<std::string>{"2.5 0.0", "2.5 0.0", "2.5 0.0"}));
  EXPECT_EQ(Blocks("distributionone_4.dat"),
            (std::vector<std::string>{"2.5 3e-09", "2.5 7e+18", "2.5 0.0"}));
  // 4e20 / 2e-9 = 2e29 for the first class; the empty last class gives 0.
  EXPECT_EQ(Blocks("distributionlastEmpty_4.dat"),
            (std::vector<std::string>{"0 1e-09 3e-09", "2.5 4e+20 0", "2.5 2e+29 0"}));
  EXPECT_EQ(Blocks("distributionnan_4.dat"),
            (std::vector<std::string>{"0 2e-09 3e-09", "2.5 1e+20 1e+20", "2.5 1e+29 1e+29"}));
}

TEST(DistributionResults, ClassesSharingARadiusTakeTheGapOfTheNearestOtherRadius) {
  ScopedTempDir dir;
  const std::vector<Element> elements = ThreeEntries();
  // Nucleation can append classes at the radius of the one before; such a
  // gap of 0 must not make the density line infinite. Radii that are powers
  // of two times 1e-9 give exact gaps.
  const std::vector<Precipitate> phases{
      Phase(elements, "pairs", {1e-9, 1e-9, 2e-9, 4e-9, 4e-9}, {1e20, 3e20, 5e19, 2e19, 4e19}),
      Phase(elements, "same", {2e-9, 2e-9, 2e-9}, {1e20, 1e20, 1e20}),
  };
  Output output;
  output.TimeStepDistributionResults(1.0, phases, 0);
  // The first pair looks ahead to 2e-9 (gap 1e-9): 1e29 and 3e29, which add
  // up to the density of the pair taken as one class, 4e20 / 1e-9. The last
  // pair has nothing ahead and looks back to 2e-9 (gap 2e-9): 1e28, 2e28.
  EXPECT_EQ(Blocks("distributionpairs_0.dat")[2], "1 1e+29 3e+29 2.5e+28 1e+28 2e+28");
  // Without any other radius there is no gap: 0, as for a single class.
  EXPECT_EQ(Blocks("distributionsame_0.dat")[2], "1 0 0 0");
}

TEST(DistributionResults, ThresholdFollowsThePrecision) {
  ScopedTempDir dir;
  const std::vector<Element> elements = ThreeEntries();
  // With 6 digits the threshold is 1e-6 per m3: 5e-7 is dropped, 2e-6 kept,
  // and a last class of 5e-7 is still written.
  const std::vector<Precipitate> phases{
      Phase(elements, "beta", {1e-9, 2e-9, 4e-9, 8e-9}, {5e-7, 2e-6, 1e10, 5e-7})};
  Output output;
  output.SetOutputPrecision(6);
  output.TimeStepDistributionResults(1.0 / 3.0, phases, 0);
  EXPECT_EQ(Blocks("distributionbeta_0.dat"),
            (std::vector<std::string>{"0 2e-09 4e-09 8e-09", "0.333333 2e-06 1e+10 5e-07",
                                      "0.333333 1000 2.5e+18 125"}));

  // With the default 15 digits, 5e-7 passes the 1e-15 threshold.
  ScopedTempDir other;
  Output precise;
  precise.TimeStepDistributionResults(1.0, phases, 0);
  EXPECT_EQ(Blocks("distributionbeta_0.dat")[1], "1 5e-07 2e-06 10000000000 5e-07");
}

TEST(DistributionResults, FilesPerPhaseAndNodeGrowByOneBlockPerCall) {
  ScopedTempDir dir;
  const std::vector<Element> elements = ThreeEntries();
  const std::vector<Precipitate> phases{Phase(elements, "beta", {1e-9, 2e-9}, {1e20, 1e20}),
                                        Phase(elements, "eta", {}, {})};
  writeFile("sizesbeta_1.dat", "an earlier run\n");
  Output output;
  output.DefineDistributionOutputs({"savedistribution", "sizes", "1"});
  Matrix matrix;
  Mechanical mechanical;
  Temperature profile = outputfixture::Profile();
  for (int step = 0; step < 3; ++step) {
    output.TimeStepOutput(mechanical, matrix, elements, phases, profile, 1, step, 500.0, 1.0, step,
                          1, false);
  }
  EXPECT_EQ(readLines("sizesbeta_1.dat").size(), 12u);
  EXPECT_EQ(readLines("sizeseta_1.dat").size(), 12u);
  EXPECT_EQ(Blocks("sizesbeta_1.dat")[6], "0 1e-09 2e-09");
  EXPECT_EQ(Blocks("sizesbeta_1.dat")[7], "2 1e+20 1e+20");
}

TEST(DistributionResults, AFileThatCannotBeOpenedOrWrittenEndsTheRun) {
  // The phase whose file fails is named, whichever phase it is.
  struct Case {
    char const* firstPhase;
    char const* fullDiskFile;  // a link to /dev/full, or none
    std::string message;
  };
  std::vector<Case> const cases = {
      {"/x/beta", nullptr,
       "Unable to open file:distribution/x/beta_0.dat (" + std::string(std::strerror(ENOENT)) + ")"},
      {"beta", "distributioneta_0.dat",
       "Unable to write file:distributioneta_0.dat (" + std::string(std::strerror(ENOSPC)) + ")"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.firstPhase);
    if (c.fullDiskFile != nullptr && !outputfixture::HasFullDisk()) {
      GTEST_SKIP() << "no /dev/full to stand for a full disk";
    }
    ExpectFatal(
        [&c] {
          if (c.fullDiskFile != nullptr) outputfixture::LinkToFullDisk(c.fullDiskFile);
          const std::vector<Element> elements = ThreeEntries();
          const std::vector<Precipitate> phases{Phase(elements, c.firstPhase, {}, {}),
                                                Phase(elements, "eta", {}, {})};
          Output().TimeStepDistributionResults(0.0, phases, 0);
        },
        c.message);
  }
}
