// The hardening rows of a node pass the finite guard of the result rows: a
// value that is not finite ends the run, naming the node, the time and the
// quantity, before the row is written.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "mechanical/mechanical_test_access.h"
#include "node_test_fixture.h"

using namespace nodetest;
using Access = MechanicalTestAccess;

namespace {

std::string const kHardening =
    "notVerbose\nmechanicModel 6\nSSconstant Sc MPa_Wpct 20\ngrainSize 5e-5 0 10 4e4\nyoung 300 7e10\n"
    "poisson 300 0.33\ndislocations 1e12 0.3 0.5\ncristalloConstant 1e7 3.06 2.86e-10 cfc\n"
    "precipitateConstants Al3Sc 2e-9 triangular 1.7e11 0.25 0 10 1 0\n"
    "hardeningModel 4\nparametersForHardening 6e7 15\nstrainLoad load .txt\n";

TEST_F(NodeTest, HardeningRowWithANonFiniteValueIsNotWritten) {
  double const inf = std::numeric_limits<double>::infinity();
  struct Case {
    double& (*member)(Mechanical&);
    double value;
    std::string message;
  };
  Case const cases[] = {
      {Access::isotropHardening, inf, "Node 0 at time 0 s: isotropic hardening R is not finite (inf)"},
      {Access::currentStressMechanic, std::numeric_limits<double>::quiet_NaN(),
       "Node 0 at time 0 s: stress is not finite (nan)"},
      {Access::X_G, -inf, "Node 0 at time 0 s: grain-boundary back stress X_G is not finite (-inf)"},
  };
  testsupport::writeFile("load.txt", "time eps\n0 0\n100 0.01\n");
  testsupport::writeFile("data", kBase + kHardening);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.message);
    testsupport::writeFile("log.log", "");
    testsupport::ProcessResult const result = testsupport::runInChild([&c] {
      Kalinor node;
      node.Initialize("data");
      c.member(node.mechanical) = c.value;
      node.WriteMechanicalHardeningResults(true, false);
    });
    ExpectRefused({result.exitStatus, result.console, testsupport::readFile("log.log")}, c.message);
    EXPECT_FALSE(testsupport::fileExists("load_node0.dat"));
  }
}

}  // namespace
