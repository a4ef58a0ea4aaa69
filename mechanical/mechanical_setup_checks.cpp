// What the strength model and the hardening law would otherwise refuse only
// when they first run, some of it after the whole precipitation run: checked
// once every keyword (node properties included) is read, before any result
// file is opened, so that a refused run leaves earlier results untouched.
#include <cmath>
#include <sstream>
#include <string>

#include "alloy/precipitate.h"
#include "mechanical/mechanical.h"

namespace {

std::string Text(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// The phases a strength model takes, with the model's own messages.
struct ModelPhases {
  int shapes[2];      // accepted shape codes; 0 fills
  char const* taken;  // what the model takes, in data-file words
  char const* shapeMessage;
  char const* pathMessage;  // nullptr: both obstacle paths are accepted
};

ModelPhases const modelPhases[7] = {
    {{4, 0},
     "'cylinderFunction' plates",
     "Mechanical model Vesk is just implemented for plates",
     "Just 'triangularPath' is implemented in mechanical model n°0"},
    {{2, 6},
     "'rod' or 'RodFunction' rods",
     "Mechanical model 1 is just implemented for 'Rod' and 'RodFuction'",
     "Just 'triangularPath' is implemented in mechanical model 1"},
    {{2, 0},
     "'rod' rods",
     "Mechanical model n°2 is just implemented for rods",
     "Just 'triangularPath' is implemented in mechanical model n°2"},
    {{2, 0}, "'rod' rods", "Mechanical model n°3 is just implemented for rods", nullptr},
    {{2, 0}, "'rod' rods", "Mechanical model n°4 is just implemented for rods", nullptr},
    {{4, 0}, "'cylinderFunction' plates", "Mechanical model n°5 is just implemented for plates", nullptr},
    {{1, 0},
     "'sphere' phases",
     "Mechanical model VeskModel for spheres is just implemented for spheres",
     "Just 'triangularPath' is implemented in mechanical model n°6"},
};

// The strength models that take a shape, for the advice of a refusal.
std::string ModelsForShape(int shape) {
  switch (shape) {
    case 1: return "a sphere takes 'mechanicModel 6'";
    case 2: return "a 'rod' takes 'mechanicModel' 1, 2, 3 or 4";
    case 4: return "a 'cylinderFunction' plate takes 'mechanicModel' 0 or 5";
    case 6: return "a 'RodFunction' rod takes 'mechanicModel 1'";
    default: return "no strength model takes this shape";
  }
}

}  // namespace

void Mechanical::CheckBeforeRun(std::vector<Precipitate> const& precipitates) const {
  int const model = activedMicrostructuralModel;
  std::string const strength = "'mechanicModel " + std::to_string(model) + "'";
  if (model >= 0 && model <= 6) {
    ModelPhases const& rule = modelPhases[model];
    for (std::size_t i = 0; i < precipitates.size(); ++i) {
      Precipitate const& phase = precipitates[i];
      int const shape = phase.GetShapeIndex();
      if (shape != rule.shapes[0] && shape != rule.shapes[1]) {
        error.Fatal(std::string(rule.shapeMessage) + ": " + strength + " takes " + rule.taken +
                    ", and precipitate " + phase.GetName() + " is a '" + phase.GetShape() + "' (" +
                    ModelsForShape(shape) + ")");
      }
      if (rule.pathMessage && i < precipitatePath.size() && precipitatePath[i] != 2) {
        error.Fatal(std::string(rule.pathMessage) + ": precipitate " + phase.GetName() +
                    " is on the regular path; write 'triangularPath' in its 'precipitateConstants' line");
      }
    }
  }

  if (GrainSizeLoaded) {
    // A grain narrower than one Burgers vector has no meaning, and the
    // Hall-Petch and grain-boundary loop stresses divide by it.
    RequireValue(grainSize >= burgersVector, "grainSize",
                 "grain size >= the Burgers vector of 'cristalloConstant', " + Text(burgersVector) + " m");
    RequireValue(std::isfinite(ComputeGrainContribution()), "grainSize",
                 "a Hall-Petch coefficient whose stress k / sqrt(d) is finite");
  }

  if (!hardeningComputation) return;
  int const law = hardeningModelChosen;
  if (law < 9 || law > 16) return;
  std::string const hardening = "'hardeningModel " + std::to_string(law) + "'";
  if (!DislocationsConstantsLoaded || !PrecipitateConstantsLoaded)
    error.Fatal("DislocationsConstants and PrecipitateConstants must be loaded for physical hardening model");
  bool const uncoupled = !mechanicalHardeningCoupling && !mechanicalSemiHardeningCoupling;
  if (uncoupled && numberOfPrecipitates > 1)
    error.Fatal("Physical model not adapted when number of preciptiates > 1.");
  if (law == 16 && !GrainSizeLoaded) error.Fatal("Grainsize must be loaded for model 16");
  bool const grainLoops = law == 11 || law == 12 || law == 15 || law == 16;
  if (grainLoops && law != 16 && !GrainSizeLoaded)
    error.Fatal("Grainsize must be loaded for model 11,12 and 15");
  if (model != 1) {
    std::string const text =
        law == 16 ? "If 'activedMicrostructuralModel' is not one the physical hardening 16 is not usable"
                  : "If 'activedMicrostructuralModel' is not one the physical hardening 9-15 are not usable";
    error.Fatal(text + ": " + hardening + " needs 'mechanicModel 1' (rods), and the data file gives " +
                strength);
  }
  if (law >= 13 && law <= 15 && !nPPT_star.empty() && nPPT_star[0] == 0.0)
    error.Fatal("If 'nPPT_star=0' model " + std::to_string(law) + " have singularities");
  if (grainLoops) RequireGrainLoops();
  if (GrainSizeLoaded) {
    // Loops piled up across a grain stand at least one Burgers vector apart.
    double const most = grainSize / burgersVector;
    RequireValue(
        std::fabs(nG) <= most && std::fabs(nG_star) <= most, "grainSize",
        "numbers of grain-boundary loops within +-" + Text(most) + ", the grain size over the Burgers vector");
  }
  if (law == 16 && distance_SS) error.Fatal("distance_SS for SS reversibility is not implemented");
}
