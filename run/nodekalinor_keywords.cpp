// The keywords of the data file, and the hint given when the first word of a
// line comes close to one of them without being it: such a line is ignored
// like a comment, and a misspelt optional keyword would otherwise leave its
// default in place without a word.
#include "run/nodekalinor.h"

std::vector<std::string> const& NodeKalinor::DataFileKeywords() {
  static std::vector<std::string> const keywords = {
      // The node: matrix, elements and general options.
      "notVerbose", "criterion", "matrix", "noVatSS", "element", "improvedMassBalance",
      "inflateDiffusionCoeff",
      // Precipitates, their solver and class-management settings.
      "noPrecipitation", "precipitate", "boostPrecipitateDiffusion", "tol_Brent_Dicho",
      "tol_divideResidu_NR", "NR_maximumCount", "nonLinearAlgorithm", "diffusionCoefficientRatio",
      "targetClassNumber", "limitOfpreciInClassForDissolution", "changeNumberInClass",
      "unstationnaryNucleation", "classManagementType", "minDissolutionLimit",
      "maxDissolutionLimit",
      // Temperature profile and time step.
      "temperatureProfile", "increaseDT", "initialDT", "maxCriterionIncrease",
      "timeStepManagement",
      // Outputs and initial distributions.
      "savethermodynamics", "savedistribution", "plot_distrib", "plot_thermo", "plot_final",
      "outputPrecision", "heavyOuputs", "initialDistrib",
      // Mechanical model.
      "mechanicModel", "hardeningModel", "parametersForHardening", "SSconstant", "grainSize",
      "young", "poisson", "dislocations", "cristalloConstant", "precipitateConstants", "strainLoad",
      "couplingHardening", "onlyMechanic",
      // Nodes and the run.
      "nodes", "node", "connect", "nodeProperty", "reduceDT", "coeffCFLcondition",
      "smallestTimeStep"};
  return keywords;
}

void NodeKalinor::WarnAboutMisspeltKeywords(std::string const& dataFile) {
  for (KeywordTypo const& typo : input.KeywordTypos(dataFile, DataFileKeywords())) {
    error.WarningOnConsole("Line " + std::to_string(typo.line) + ": '" + typo.word +
                           "' is not a keyword (did you mean '" + typo.keyword +
                           "'?); the line is ignored.");
  }
}
