// Output settings: defaults, the savethermodynamics / savedistribution
// arguments, plot selections, precision, and their refusals.
#include <gtest/gtest.h>

#include "output_fixture.h"
#include "support/test_support.h"

using namespace testsupport;
using outputfixture::Phase;
using outputfixture::ThreeEntries;

namespace {

// Three phases with empty distributions. Selections come back as one flag per phase in this order:
// beta, theta, eta.
std::vector<Precipitate> BetaThetaEta() {
  const std::vector<Element> elements = ThreeEntries();
  return {Phase(elements, "beta", {}, {}), Phase(elements, "theta", {}, {}),
          Phase(elements, "eta", {}, {})};
}

}  // namespace

TEST(OutputSettings, DefaultsOfAFreshWriter) {
  const Output output;
  EXPECT_EQ(output.GetOutputPrecision(), 15);
  EXPECT_EQ(output.GetThermoOutputPeriod(), 10);
  EXPECT_EQ(output.GetDistributionOutputPeriod(), 10);
  EXPECT_EQ(output.GetPlotDistributionPeriod(), 10);
  EXPECT_EQ(output.GetPlotThermoPeriod(), 10);
  EXPECT_EQ(output.GetThermoFileName(), "resultsThermo");
  EXPECT_EQ(output.GetDistributionFileName(), "distribution");
  EXPECT_TRUE(output.GetPrecipitatesToPlotDistribution().empty());
  EXPECT_TRUE(output.GetPrecipitatesToPlotThermo().empty());
  EXPECT_TRUE(output.GetPrecipitatesToPlotFinal().empty());
  // Node -1 is the default for all three plot kinds.
  EXPECT_EQ(output.GetNodeToPlotDistrib(), -1);
  EXPECT_EQ(output.GetNodeToPlotThermo(), -1);
  EXPECT_EQ(output.GetNodeToPlotFinal(), -1);
  EXPECT_EQ(output.GetNbOfThermoResults(), 0u);
  EXPECT_EQ(output.GetNbOfDistribResults(), 0u);
  EXPECT_EQ(output.GetMechanicalModelWritting(), 1);
  EXPECT_TRUE(output.GetFirstThermoWrite());
  EXPECT_TRUE(output.GetFirstDistributionWrite());
  EXPECT_TRUE(output.GetFirstPlotDistribution());
  EXPECT_TRUE(output.GetFirstPlotThermo());
  EXPECT_FALSE(output.GetActivationOfMechanicalOutputs());
  EXPECT_FALSE(output.GetThermoCoupling());
  EXPECT_FALSE(output.GetDistributionCoupling());
  EXPECT_FALSE(output.GetHeavyOuputs());
  EXPECT_FALSE(output.HasPlotPipesOpen());
}

TEST(OutputSettings, AcceptedPeriodsAndCouplingWords) {
  struct Case {
    std::string argument;
    bool coupling;
    int period;
  };
  // "0000010" has seven characters and parses as 10. Any word that begins with "coupling" turns
  // coupling on and leaves the period at its default of 10.
  const Case cases[] = {
      {"50", false, 50},       {"999999", false, 999999}, {"0000010", false, 10},
      {"1", false, 1},         {"coupling", true, 10},    {"couplingAtPoints", true, 10},
  };
  for (const Case& c : cases) {
    Output output;
    output.DefineThermoOutputs({"savethermodynamics", "results", c.argument});
    output.DefineDistributionOutputs({"savedistribution", "sizes", c.argument});
    EXPECT_EQ(output.GetThermoFileName(), "results") << c.argument;
    EXPECT_EQ(output.GetDistributionFileName(), "sizes") << c.argument;
    EXPECT_EQ(output.GetThermoCoupling(), c.coupling) << c.argument;
    EXPECT_EQ(output.GetDistributionCoupling(), c.coupling) << c.argument;
    EXPECT_EQ(output.GetThermoOutputPeriod(), c.period) << c.argument;
    EXPECT_EQ(output.GetDistributionOutputPeriod(), c.period) << c.argument;
  }
}

TEST(OutputSettings, RefusedPeriodArguments) {
  const std::string thermoRange = "'savethermodynamics' number argument must be in ]0,999999]";
  const std::string thermoWord =
      "either 'savethermodynamics' don't begin by 'coupling' either nb is grather than 999999";
  // As the cases show, eight-character arguments such as "Coupling", "00000010" and "10000000" get
  // the word refusal, because the match on "coupling" is case-sensitive. Shorter ones are parsed:
  // "1000000" and "0" fail the range, and "couplin" is not a number.
  const std::pair<std::string, std::string> cases[] = {
      {"1000000", thermoRange}, {"0", thermoRange},       {"-5", thermoRange},
      {"couplin", "Incorrect value for savethermodynamics: 'couplin' is not a number"},
      {"2.5", "Incorrect value for savethermodynamics: '2.5' is not an integer"},
      {"Coupling", thermoWord}, {"00000010", thermoWord},
      {"10000000", thermoWord},
  };
  for (const auto& c : cases) {
    ExpectFatal([&] { Output().DefineThermoOutputs({"savethermodynamics", "r", c.first}); },
                c.second);
  }
  ExpectFatal([] { Output().DefineDistributionOutputs({"savedistribution", "d", "0"}); },
              "'savedistribution' number argument must be in ]0,999999]");
  ExpectFatal(
      [] { Output().DefineDistributionOutputs({"savedistribution", "d", "Coupling"}); },
      "either 'savedistribution' don't begin by 'coupling' either nb is grather than 999999");
}

TEST(OutputSettings, PlotSelectionsByNameAndAll) {
  const std::vector<Precipitate> phases = BetaThetaEta();
  Output output;
  output.SetNodeToPlotDistrib("2");
  // The unknown token "x" is ignored. The flags follow the phase order, not the token order.
  output.DefinePlotDistributionOutputs({"plot_distrib", "2", "5", "eta", "x", "beta"}, phases);
  EXPECT_EQ(output.GetNodeToPlotDistrib(), 2);
  EXPECT_EQ(output.GetPlotDistributionPeriod(), 5);
  EXPECT_EQ(output.GetPrecipitatesToPlotDistribution(), (std::vector<bool>{true, false, true}));

  output.SetNodeToPlotThermo("0");
  // "all" selects every phase, whatever the other tokens are.
  output.DefinePlotThermoOutputs({"plot_thermo", "0", "3", "theta", "all"}, phases);
  EXPECT_EQ(output.GetNodeToPlotThermo(), 0);
  EXPECT_EQ(output.GetPlotThermoPeriod(), 3);
  EXPECT_EQ(output.GetPrecipitatesToPlotThermo(), (std::vector<bool>{true, true, true}));

  // Token 2 of plot_final is already a selection token, not a period.
  output.SetNodeToPlotFinal("-1");
  // Naming theta twice selects it once.
  output.DefinePlotFinalOutputs({"plot_final", "-1", "theta", "theta"}, phases);
  EXPECT_EQ(output.GetNodeToPlotFinal(), -1);
  EXPECT_EQ(output.GetPrecipitatesToPlotFinal(), (std::vector<bool>{false, true, false}));

  // The match is case-sensitive, so "Beta" selects nothing. A new definition replaces the earlier
  // selection, so theta is no longer selected.
  output.DefinePlotFinalOutputs({"plot_final", "0", "Beta"}, phases);
  EXPECT_EQ(output.GetPrecipitatesToPlotFinal(), (std::vector<bool>{false, false, false}));

  // With no phases the selection is an empty vector, even for "all".
  output.DefinePlotFinalOutputs({"plot_final", "0", "all"}, {});
  EXPECT_TRUE(output.GetPrecipitatesToPlotFinal().empty());
}

TEST(OutputSettings, NodeNumbersAreWholeIntegersClampedToInt) {
  const std::pair<std::string, int> cases[] = {
      {"3", 3}, {"-2", -2}, {"5.0", 5}, {"99999999999", 2147483647}};
  for (const auto& c : cases) {
    Output output;
    output.SetNodeToPlotFinal(c.first);
    EXPECT_EQ(output.GetNodeToPlotFinal(), c.second) << c.first;
  }
  ExpectFatal([] { Output().SetNodeToPlotFinal("4x"); },
              "Incorrect value for plot_final: '4x' is not a number");
  ExpectFatal([] { Output().SetNodeToPlotFinal("1.5"); },
              "Incorrect value for plot_final: '1.5' is not an integer");
}

TEST(OutputSettings, PlotPeriodBelowOneIsRefused) {
  const std::vector<Precipitate> phases = BetaThetaEta();
  // "0" and a negative period would leave the schedule a remainder by a
  // period that is not a step count.
  for (const std::string period : {"0", "-3"}) {
    ExpectFatal(
        [&] { Output().DefinePlotDistributionOutputs({"plot_distrib", "0", period, "all"}, phases); },
        "Incorrect value for plot_distrib (must be >0)");
    ExpectFatal(
        [&] { Output().DefinePlotThermoOutputs({"plot_thermo", "0", period, "all"}, phases); },
        "Incorrect value for plot_thermo (must be >0)");
  }
}

TEST(OutputSettings, PrecisionIsTruncatedAndMustLieInTheStatedRange) {
  Output output;
  // The fraction is dropped: 8.7 gives 8.
  output.SetOutputPrecision(8.7);
  EXPECT_EQ(output.GetOutputPrecision(), 8);
  output.SetOutputPrecision(1.0);
  EXPECT_EQ(output.GetOutputPrecision(), 1);
  output.SetOutputPrecision(2147483647.0);
  EXPECT_EQ(output.GetOutputPrecision(), 2147483647);
  // The refusal names the range that is tested: up to, not including, 2^31.
  output.SetOutputPrecision(2147483647.5);
  // 2147483647.5 lies below 2^31, so it is accepted and truncated to 2147483647.
  EXPECT_EQ(output.GetOutputPrecision(), 2147483647);

  // The range is checked before truncating, so 0.9 is refused rather than becoming 0. NaN and 2^31
  // are refused as well.
  for (const double value : {0.0, 0.5, 0.9, -2.5, 2147483648.0, 1e300, std::nan("")}) {
    ExpectFatal([value] { Output().SetOutputPrecision(value); },
                "Incorrect value for outputPrecision (must be in [1;2147483648[)");
  }
}

TEST(OutputSettings, CopyKeepsSettingsAndFirstWriteFlags) {
  const std::vector<Precipitate> phases = BetaThetaEta();
  Output source;
  source.DefineThermoOutputs({"savethermodynamics", "res", "coupling"});
  source.DefinePlotThermoOutputs({"plot_thermo", "1", "4", "eta"}, phases);
  source.SetHeavyOuputs(true);
  source.SetActivationOfMechanicalOutputs(true);
  source.SetMechanicalModelWritting(4);
  // The copy keeps all settings. Its first-write flags stay true and it has no open plot pipes.
  const Output copy = source;
  EXPECT_EQ(copy.GetThermoFileName(), "res");
  EXPECT_TRUE(copy.GetThermoCoupling());
  EXPECT_EQ(copy.GetPlotThermoPeriod(), 4);
  EXPECT_EQ(copy.GetPrecipitatesToPlotThermo(), (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(copy.GetHeavyOuputs());
  EXPECT_TRUE(copy.GetActivationOfMechanicalOutputs());
  EXPECT_EQ(copy.GetMechanicalModelWritting(), 4);
  EXPECT_TRUE(copy.GetFirstThermoWrite());
  EXPECT_TRUE(copy.GetFirstDistributionWrite());
  EXPECT_FALSE(copy.HasPlotPipesOpen());
}
