// Strain-load history (file, interpolation, indexed access) and the
// hardening state (reset, getters, state-vector layout).
#include <fstream>
#include <optional>
#include <sstream>

#include "foundation/bracket.h"
#include "foundation/input.h"
#include "mechanical/mechanical.h"

namespace {

// Matches when the first three characters of word equal prefix. Every prefix passed in this file
// has three characters, and a word shorter than three never matches. So 'ti' is refused while
// 'timing' passes as a time column.
bool BeginsWith(std::string const& word, char const* prefix) {
  return word.compare(0, 3, prefix) == 0;
}

std::string Text(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

}  // namespace

// ---- Strain-load history ----------------------------------------------------

void Mechanical::loadStrainLoading(std::string const& name, std::string const& extension) {
  // The hardening model must already be set when this keyword is read. The last step of this
  // method resets the hardening state, and that reset refuses to run without a hardening
  // computation.
  if (!hardeningComputation)
    error.Fatal("If the 'hardeningModelChosen' have not been chosen we can't have the keyword "
                "'strainLoad': a 'strainLoad' line needs a 'hardeningModel' line with its model number");
  nameHardeningFile = name;
  extensionHardeningFile = extension;
  // Both series are emptied so that a second 'strainLoad' replaces the first loading instead of
  // appending to it.
  mechanicalTime.clear();
  strain.clear();

  // Name and extension are joined with nothing between them, so any separator must be part of one
  // of them.
  std::string const path = name + extension;
  std::ifstream file(path);
  if (!file.is_open())
    error.Fatal("File '" + path + "' not found for the command 'strainLoad'" + WhereRelativeFilesAreLooked(path));
  // Skipped before the legend is read so that a byte-order mark does not stick to the first legend
  // word and fail the time-column test.
  SkipByteOrderMark(file);

  std::string text;
  std::vector<std::string> words;
  // Only the first line is the legend; an empty file leaves words empty and is refused just below.
  if (std::getline(file, text)) Parse(text, words);
  if (words.size() < 2) error.Fatal("The file '" + name + "' must have in first line the legend");
  // The first legend word must start with 'tim' or 'tem', e.g. 'time' or 'temps'.
  if (!BeginsWith(words[0], "tim") && !BeginsWith(words[0], "tem"))
    error.Fatal("The first column of '" + name +
                "' must be 'time' or 'temps' (begin by 'temp' or 'tim')");
  // The second must start with 'eps', 'def' or 'str', e.g. 'epsilon', 'deformation' or 'strain'.
  if (!BeginsWith(words[1], "eps") && !BeginsWith(words[1], "def") && !BeginsWith(words[1], "str"))
    error.Fatal("The second column of '" + name + "' is '" + words[1] +
                "': it must be the strain (begin by 'eps', 'def' or 'str')");

  std::string const numberName = "strainLoad file " + path;
  while (std::getline(file, text)) {
    Parse(text, words);
    // Lines with fewer than two words, such as blank lines, are skipped; columns after the second
    // are ignored.
    if (words.size() < 2) continue;
    double const t = NumberOf(numberName, words[0]);
    double const eps = NumberOf(numberName, words[1]);
    // The drivers divide by the difference of consecutive times.
    if (!mechanicalTime.empty() && !(t > mechanicalTime.back()))
      error.Fatal("The times of '" + path + "' must be strictly increasing (" + Text(t) +
                  " after " + Text(mechanicalTime.back()) + ")");
    // The two series grow together, so index k of one always pairs with index k of the other.
    mechanicalTime.push_back(t);
    strain.push_back(eps);
  }
  // At least one data line is required, so strain[0] below exists.
  if (mechanicalTime.empty())
    error.Fatal("The file '" + path + "' of 'strainLoad' has no line 'time strain' after its legend");

  numberOfMechanicalTime = mechanicalTime.size();
  // The loading starts at the strain of its first point, and the hardening state is then reset to
  // its initial values for the new history.
  currentStrain = strain[0];
  SetInitialHardeningValues();
}

// Takes the line by value and delegates the splitting to a temporary Input object.
void Mechanical::Parse(std::string line, std::vector<std::string>& words) const {
  Input().Parse(line, words);
}

std::size_t Mechanical::GetNumberOfMechanicalTime() const { return numberOfMechanicalTime; }

// Refuses any index at or past the number of points; for an empty history the message quotes time
// 0.
double Mechanical::GetMechanicalTimeWithIndex(std::size_t const& index) const {
  if (index >= numberOfMechanicalTime) {
    // The point before the index, or the last point when the index lies
    // further out.
    double const before = numberOfMechanicalTime == 0 ? 0.0 : mechanicalTime.back();
    error.Fatal("Time index '" + std::to_string(index) + "' just after the time'" + Text(before) +
                "' is out of range for 'GetMechanicalTimeWithIndex'");
  }
  return mechanicalTime[index];
}

double Mechanical::GetStrainWithIndex(std::size_t const& index) const {
  if (index >= numberOfMechanicalTime) error.Fatal("Strain index out of range in 'GetStrainWithIndex'");
  return strain[index];
}

double Mechanical::GetStrain(double const& t) const {
  std::size_t const n = numberOfMechanicalTime;
  // Accepts t from the first to the last time, endpoints included. n is tested first so that an
  // empty history never reads mechanicalTime[0].
  if (n == 0 || t < mechanicalTime[0] || t > mechanicalTime[n - 1])
    error.Fatal("time out of range for 'strain'");
  // Read at every coupled step of a loading that may hold thousands of points.
  std::optional<double> const value = Interpolate(mechanicalTime, strain, t);
  // Interpolate gives no value when it fails, and that is fatal here.
  if (!value) error.Fatal("Bad interpolation in GetStrain");
  return *value;
}

// Both ends read 0 before any history is loaded.
double Mechanical::GetFirstMechanicalTime() const {
  return mechanicalTime.empty() ? 0.0 : mechanicalTime.front();
}

double Mechanical::GetEndMechanicalTime() const {
  return mechanicalTime.empty() ? 0.0 : mechanicalTime.back();
}

// Returns exactly two entries: the name, then the extension, as last given to loadStrainLoading.
std::vector<std::string> Mechanical::GetNameExtensionHardeningFile() const {
  return {nameHardeningFile, extensionHardeningFile};
}

// ---- Hardening state --------------------------------------------------------

void Mechanical::SetInitialHardeningValues() {
  if (!hardeningComputation)
    error.Fatal("Hardening computation is not activated in function 'SetInitialHardeningValues'");
  // Every model from 1 to 16 starts from the initial plastic strain, cumulated plastic strain and
  // isotropic hardening; any other number is fatal.
  if (hardeningModelChosen >= 1 && hardeningModelChosen <= 16) {
    epsP = initialEpsP;
    epsPcum = initialEpsPcum;
    isotropHardening = initialIsotropHardening;
    // Models 9 to 16 have no phenomenological back stress.
    if (hardeningModelChosen <= 8) kinematicHardening_phenomeno = initialKinematicHardening;
  } else {
    error.Fatal("This hardening model is not implemented in 'SetInitialHardeningValues'" +
                HardeningModelAdvice());
  }
  currentStressMechanic = initialStressMechanic;
}

// E.g. hardeningModelChosen 20 gives ": 'hardeningModel 20' is not a hardening model; write a
// number from 1 to 16", appended to the caller's message.
std::string Mechanical::HardeningModelAdvice() const {
  return ": 'hardeningModel " + std::to_string(hardeningModelChosen) +
         "' is not a hardening model; write a number from 1 to 16";
}

double Mechanical::GetCurrentStrain() const { return currentStrain; }
double Mechanical::GetCurrentStressMechanic() const { return currentStressMechanic; }
double Mechanical::Get_epsP() const { return epsP; }
double Mechanical::Get_epsPcum() const { return epsPcum; }
double Mechanical::GetIsotropHardening() const { return isotropHardening; }
double Mechanical::GetKinematicHardening_phenomeno() const { return kinematicHardening_phenomeno; }
// Without a Burgers vector there is no density to speak of.
double Mechanical::Get_dislo() const { return burgersVector > 0.0 ? dislo / burgersVector : 0.0; }
// Divided by the Burgers vector like Get_dislo, with 0 when it is not positive.
double Mechanical::Get_disloPPT() const {
  return burgersVector > 0.0 ? disloPPT / burgersVector : 0.0;
}
double Mechanical::Get_nG() const { return nG; }
double Mechanical::Get_X_G() const { return X_G; }
double Mechanical::Get_n_ppt() const { return n_ppt; }
double Mechanical::Get_Xppt() const { return Xppt; }

// Each layout is a static table of pointers to members, built on the first call and returned by
// reference. Get, InDomain and Set all read it, so the order of the state vector is defined here
// alone. A model outside 1 to 16 gets the empty layout.
Mechanical::HardeningLayout const& Mechanical::HardeningStateLayout(int model) {
  using M = Mechanical;
  // Component order of the state vector of each model family:
  //   models        0     1        2                      3                             4                             5       6     7    8
  //   1, 4          epsP  epsPcum  currentStressMechanic  isotropHardening
  //   2, 5, 6       epsP  epsPcum  currentStressMechanic  kinematicHardening_phenomeno
  //   3, 7, 8       epsP  epsPcum  currentStressMechanic  isotropHardening              kinematicHardening_phenomeno
  //   9, 10         epsP  epsPcum  currentStressMechanic  isotropHardening              dislo
  //   11, 12, 16    epsP  epsPcum  currentStressMechanic  isotropHardening              dislo                         nG      X_G
  //   13, 14        epsP  epsPcum  currentStressMechanic  isotropHardening              dislo                         n_ppt   Xppt
  //   15            epsP  epsPcum  currentStressMechanic  isotropHardening              dislo                         n_ppt   Xppt  nG   X_G
  static HardeningLayout const isotropic = {
      4, {&M::epsP, &M::epsPcum, &M::currentStressMechanic, &M::isotropHardening}};
  static HardeningLayout const kinematic = {
      4, {&M::epsP, &M::epsPcum, &M::currentStressMechanic, &M::kinematicHardening_phenomeno}};
  static HardeningLayout const combined = {
      5, {&M::epsP, &M::epsPcum, &M::currentStressMechanic, &M::isotropHardening,
          &M::kinematicHardening_phenomeno}};
  static HardeningLayout const density = {
      5, {&M::epsP, &M::epsPcum, &M::currentStressMechanic, &M::isotropHardening, &M::dislo}};
  static HardeningLayout const grainLoops = {
      7, {&M::epsP, &M::epsPcum, &M::currentStressMechanic, &M::isotropHardening, &M::dislo,
          &M::nG, &M::X_G}};
  static HardeningLayout const precipitateLoops = {
      7, {&M::epsP, &M::epsPcum, &M::currentStressMechanic, &M::isotropHardening, &M::dislo,
          &M::n_ppt, &M::Xppt}};
  static HardeningLayout const bothLoops = {
      9, {&M::epsP, &M::epsPcum, &M::currentStressMechanic, &M::isotropHardening, &M::dislo,
          &M::n_ppt, &M::Xppt, &M::nG, &M::X_G}};
  static HardeningLayout const none = {0, {}};
  switch (model) {
    case 1: case 4: return isotropic;
    case 2: case 5: case 6: return kinematic;
    case 3: case 7: case 8: return combined;
    case 9: case 10: return density;
    case 11: case 12: case 16: return grainLoops;
    case 13: case 14: return precipitateLoops;
    case 15: return bothLoops;
    default: return none;
  }
}

// Copies the members in layout order. E.g. model 13 gives seven values with n_ppt at index 5 and
// Xppt at index 6, and an unknown model gives an empty vector.
std::vector<double> Mechanical::GetHardeningState() const {
  HardeningLayout const& layout = HardeningStateLayout(hardeningModelChosen);
  std::vector<double> state(layout.size);
  for (std::size_t k = 0; k < layout.size; ++k) state[k] = this->*layout.component[k];
  return state;
}

// Only the dislo component is bounded: it must be 0 or more, and the negated test also refuses
// NaN. A state shorter than the layout is checked over its own length.
bool Mechanical::HardeningStateInDomain(std::vector<double> const& state) const {
  HardeningLayout const& layout = HardeningStateLayout(hardeningModelChosen);
  for (std::size_t k = 0; k < layout.size && k < state.size(); ++k) {
    if (layout.component[k] == &Mechanical::dislo && !(state[k] >= 0.0)) return false;
  }
  return true;
}

// Inverse of GetHardeningState for the same model: a shorter vector leaves the later members
// unchanged and extra entries are ignored.
void Mechanical::SetHardeningState(std::vector<double> const& state) {
  HardeningLayout const& layout = HardeningStateLayout(hardeningModelChosen);
  for (std::size_t k = 0; k < layout.size && k < state.size(); ++k)
    this->*layout.component[k] = state[k];
}
