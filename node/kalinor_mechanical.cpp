#include <iostream>

#include "node/kalinor.h"
#include "node/keyword_reader.h"

void Kalinor::InitializeMechanical(std::string const& dataFile) {
  // The strength and hardening models are not available yet. A data file
  // that asks for them is refused rather than run with part of it ignored.
  static char const* const keywords[] = {
      "mechanicModel", "hardeningModel", "parametersForHardening", "SSconstant",
      "grainSize",     "young",          "poisson",                "dislocations",
      "cristalloConstant", "precipitateConstants", "strainLoad",  "couplingHardening"};
  KeywordReader reader(input, error, dataFile, notVerbose);
  for (char const* keyword : keywords) {
    if (!reader.Lines(keyword).empty())
      error.Fatal(std::string("Mechanical keyword '") + keyword + "' is not available yet");
  }
  if (!notVerbose) std::cout << "Load mechanical data: OK" << std::endl;
}

void Kalinor::checkVectorOfHardeningCoupling() {
  // Without coupling there is nothing to compare. The coupling flags are
  // set only by the mechanical keywords, which are refused for now.
  if (!mechanicalHardeningCoupling && !mechanicalSemiHardeningCoupling) return;
  error.Fatal("Hardening coupling is not available yet");
}
