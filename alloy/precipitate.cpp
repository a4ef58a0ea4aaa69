/*
 * Builds a phase from the node's element list and holds its size classes, its stoichiometry and
 * its settings. The element names are copied once at construction, so chemistry lookups by name or
 * by position follow the order of that list. The radius and number vectors stay parallel, and
 * numberOfClass is reset from radius after each change to them. The solver setters pass straight
 * to the phase's own Mathematic. CopySettings takes the run options of another phase and leaves
 * its definition and classes alone.
 */
#include "alloy/precipitate.h"

#include "alloy/element.h"

// The three vectors are sized from elements.size(), not from elementCount. elementCount is
// declared after them, so it is initialized later and would still hold its default here.
Precipitate::Precipitate(std::vector<Element> const& elements)
    : elementNames(elements.size()),
      chemistry(elements.size(), 0.0),
      atomicFraction(elements.size(), 0.0),
      elementCount(elements.size()) {
  // By this point elementCount has been set, so the loop covers every entry, the matrix entry
  // (last) included.
  for (std::size_t i = 0; i < elementCount; ++i) elementNames[i] = elements[i].GetName();
}

void Precipitate::CopySettings(Precipitate const& other) {
  // Copying the whole Mathematic carries over its tolerances and its Newton-Raphson count along
  // with the algorithm choices below.
  mathematic = other.mathematic;
  nonLinearAlgorithm = other.nonLinearAlgorithm;
  diffusionCoefficientRatio = other.diffusionCoefficientRatio;
  targetClassNumber = other.targetClassNumber;
  changeNumberInClass = other.changeNumberInClass;
  unstationnaryNucleation = other.unstationnaryNucleation;
  classManagementType = other.classManagementType;
  minDissolutionLimit = other.minDissolutionLimit;
  maxDissolutionLimit = other.maxDissolutionLimit;
  limitOfpreciInClassForDissolution = other.limitOfpreciInClassForDissolution;
  boostPrecipitateDiffusion = other.boostPrecipitateDiffusion;
  volumeNode = other.volumeNode;
}

void Precipitate::DefineInitialDistribution(std::vector<double> const& radius,
                                            std::vector<double> const& number) {
  // The old population labels are cleared because they belong to the classes just replaced. The
  // caller must give number the same length as radius, since only radius sets numberOfClass.
  this->radius = radius;
  this->number = number;
  population.clear();
  numberOfClass = this->radius.size();
}

void Precipitate::AppendClass(double r, double n) {
  // population is left as it is, so the new class lies past its end: a class with no population
  // yet.
  radius.push_back(r);
  number.push_back(n);
  numberOfClass = radius.size();
}

std::size_t Precipitate::GetNumberOfClass() const { return numberOfClass; }

double Precipitate::GetNumber(unsigned long const& i) const {
  // The checks run in this order so that i = 0 on an empty list returns 0 and any other index
  // fails. With 3 classes, i = 4 stops here and i = 3 stops below. With 0 classes, i = 0 passes
  // this test and returns at the next line.
  if (i > numberOfClass) error.Fatal("Index is larger than size of Number vector");
  if (numberOfClass == 0) return 0;
  if (i == numberOfClass) error.Fatal("Index is larger than size of Number vector");
  return number[i];
}

double Precipitate::GetRadius(unsigned long const& i) const {
  // Unlike GetNumber, an index past the end is not checked while classes exist.
  if (numberOfClass == 0) return 0;
  return radius[i];
}

double Precipitate::TotalNumberOfPrecipitates() const {
  double total = 0.0;
  for (std::size_t i = 0; i < numberOfClass; ++i) total += number[i];
  return total;
}

double Precipitate::GetThisElementChemistry(std::string const& elementName) const {
  // The whole list is scanned: with two equal names the later one wins.
  bool found = false;
  double value = 0;
  for (std::size_t i = 0; i < elementCount; ++i) {
    if (elementNames[i] == elementName) {
      found = true;
      value = chemistry[i];
    }
  }
  if (!found) error.Fatal("element unfound in element list.");
  return value;
}

double Precipitate::GetThisElementChemistry(unsigned long const& index) const {
  // The index form skips the name comparison; the balance residuals use it to find an element by
  // its place in the element list.
  if (index >= elementCount) error.Fatal("Element exceeds the maximum number of elements.");
  return chemistry[index];
}

void Precipitate::SetThisElementChemistry(std::string const& elementName, double const& value) {
  // Every entry with the name is set, so with duplicate names the getter's later-wins result is
  // still the value just set.
  bool found = false;
  for (std::size_t i = 0; i < elementCount; ++i) {
    if (elementNames[i] == elementName) {
      found = true;
      chemistry[i] = value;
    }
  }
  if (!found) error.Fatal("element unfound in element list.");
}

std::string Precipitate::GetName() const { return name; }
double Precipitate::GetAtomicVolume() const { return atomicVolume; }
int Precipitate::GetShapeIndex() const { return shapeIndex; }
double Precipitate::GetAspectRatio() const { return aspectRatio; }
double Precipitate::GetAtomsPerMolecule() const { return atomsPerMolecule; }
double Precipitate::GetRStar() const { return rStar; }
bool Precipitate::IsDormant() const { return dormant; }
double Precipitate::GetSurfaceEnergy() const { return surfaceEnergy; }
double Precipitate::GetSolProdA() const { return solProdA; }
double Precipitate::GetSolProdB() const { return solProdB; }
double Precipitate::GetSolProdC() const { return solProdC; }
double Precipitate::GetHeteroNucleation() const { return heteroNucleation; }
double Precipitate::GetHeteroSites() const { return heteroSites; }
std::string Precipitate::GetShape() const { return shape; }
double Precipitate::GetSolubilityFraction() const { return solubilityFraction; }
double Precipitate::GetVolumeNode() const { return volumeNode; }
double Precipitate::GetUnresolvedIncubationTime() const { return unresolvedIncubationTime; }
RootFailure Precipitate::GetGrowthFailure() const { return growthFailure; }
double Precipitate::GetLawFailureRadius() const { return lawFailureRadius; }

// Shape indices 2 (rod) and 6 (RodFunction) have volume pi R^3 (AR - 2/3), which is 0 at AR = 2/3;
// the other shapes keep volume down to 0.
double Precipitate::LeastAspectRatio() const { return shapeIndex == 2 || shapeIndex == 6 ? 2.0 / 3.0 : 0.0; }

void Precipitate::SetNonLinearAlgorithm(double& value) { nonLinearAlgorithm = value; }
void Precipitate::SetDiffusionCoefficientRatio(double const& value) {
  diffusionCoefficientRatio = value;
}
void Precipitate::SetLimitOfpreciInClassForDissolution(double const& value) {
  limitOfpreciInClassForDissolution = value;
}
void Precipitate::SetTargetClassNumber(unsigned int const& value) { targetClassNumber = value; }
void Precipitate::SetChangeNumberInClass(double const& value) { changeNumberInClass = value; }
void Precipitate::SetUnstationnaryNucleation(bool const& value) {
  unstationnaryNucleation = value;
}
void Precipitate::SetClassManagementType(double& value) { classManagementType = value; }
void Precipitate::SetMinDissolutionLimit(double const& value) { minDissolutionLimit = value; }
void Precipitate::SetMaxDissolutionLimit(double const& value) { maxDissolutionLimit = value; }
void Precipitate::SetVolumeNode(double const& value) { volumeNode = value; }
void Precipitate::SetBoostPrecipitateDiffusion(double const& value) {
  boostPrecipitateDiffusion = value;
}
void Precipitate::SetName(std::string const& value) { name = value; }
void Precipitate::SetAtomicVolume(double const& value) { atomicVolume = value; }
void Precipitate::SetSurfaceEnergy(double const& value) { surfaceEnergy = value; }
void Precipitate::SetSolProdA(double const& value) { solProdA = value; }
void Precipitate::SetSolProdB(double const& value) { solProdB = value; }
void Precipitate::SetSolProdC(double const& value) { solProdC = value; }
void Precipitate::SetHeteroNucleation(double const& value) { heteroNucleation = value; }
void Precipitate::SetHeteroSites(double const& value) { heteroSites = value; }
void Precipitate::SetShape(std::string const& value) { shape = value; }
void Precipitate::SetShapeIndex(int const& value) { shapeIndex = value; }
void Precipitate::SetAspectRatio(double const& value) { aspectRatio = value; }

void Precipitate::SetBrentDichoAlgorithmTolerance(double const& value) {
  mathematic.SetTolerance_Brent_Dicho(value);
}
void Precipitate::SetNewtonRaphsonAlgorithmTolerance(double const& value) {
  mathematic.SetTolerance_NewtonRaphson(value);
}
void Precipitate::SetNRmaximumCount(double const& value) { mathematic.SetNRmaximumCount(value); }
