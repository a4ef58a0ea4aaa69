// One precipitate phase of a node: its definition from the data file, its
// solver and class-management settings, its size distribution (two parallel
// vectors, radius and number density) and the thermodynamic and nucleation
// state that the kinetics computes. A plain value class: copies are deep and
// independent, which the trial steps of the run control rely on.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "alloy/precipitateclass.h"
#include "foundation/error.h"
#include "foundation/mathematic.h"

class Element;
class Matrix;

class Precipitate {
public:
  // ---- Construction and definition ----

  // A phase for the node whose element list (matrix entry last) is elements:
  // elementNames copied from it, chemistry and atomicFraction zeros, no class,
  // every setting at its default.
  explicit Precipitate(std::vector<Element> const& elements);

  // Reads one `precipitate` line (keyword at index 0, at least ten tokens)
  // into a freshly constructed phase. Removes from tokens the optional ones
  // it consumed ("dormant", solProdC, the shape numbers, the heterogeneous
  // coefficient and site density). Fatal on the first bad token, the message
  // ended by AtLine (naming a refused value as written); line is the
  // data-file line of tokens, 0 when none.
  void DefinePrecipitate(std::vector<std::string>& tokens, std::size_t line = 0);

  // Takes the solver, class-management, nucleation, dissolution and
  // diffusion-boost settings and the node volume of other; the definition,
  // the classes and the state stay as they are.
  void CopySettings(Precipitate const& other);

  // Replaces the size classes by copies of radius (m) and number (per m3),
  // which the caller gives with equal lengths; no value is tested.
  void DefineInitialDistribution(std::vector<double> const& radius,
                                 std::vector<double> const& number);

  // ---- Size classes ----

  std::size_t GetNumberOfClass() const;
  // Number density of class i, per m3; 0 for i = 0 of an empty distribution.
  // Fatal "Index is larger than size of Number vector" when i names no class.
  double GetNumber(unsigned long const& i) const;
  // Radius of class i, m; 0 when there is no class, whatever i. With classes,
  // i must be below numberOfClass.
  double GetRadius(unsigned long const& i) const;
  // Sum of the number densities of all classes, per m3.
  double TotalNumberOfPrecipitates() const;

  // ---- Stoichiometry ----

  // Coefficient of the named element (exact name); fatal when the element
  // list holds no such name.
  double GetThisElementChemistry(std::string const& elementName) const;
  // chemistry[index]; fatal when index is not below elementCount.
  double GetThisElementChemistry(unsigned long const& index) const;
  // Sets the coefficient of the named element; atomsPerMolecule and
  // atomicFraction are left as they are. Fatal when the name is unknown.
  void SetThisElementChemistry(std::string const& elementName, double const& value);

  // ---- Plain accessors (no check) ----

  std::string GetName() const;
  double GetAtomicVolume() const;
  int GetShapeIndex() const;
  double GetAspectRatio() const;
  double GetAtomsPerMolecule() const;
  double GetRStar() const;
  bool IsDormant() const;
  double GetSurfaceEnergy() const;
  double GetSolProdA() const;
  double GetSolProdB() const;
  double GetSolProdC() const;
  double GetHeteroNucleation() const;
  double GetHeteroSites() const;
  std::string GetShape() const;
  double GetSolubilityFraction() const;
  double GetVolumeNode() const;

  void SetNonLinearAlgorithm(double& value);
  void SetDiffusionCoefficientRatio(double const& value);
  void SetLimitOfpreciInClassForDissolution(double const& value);
  void SetTargetClassNumber(unsigned int const& value);
  void SetChangeNumberInClass(double const& value);
  void SetUnstationnaryNucleation(bool const& value);
  void SetClassManagementType(double& value);
  void SetMinDissolutionLimit(double const& value);
  void SetMaxDissolutionLimit(double const& value);
  void SetVolumeNode(double const& value);
  void SetBoostPrecipitateDiffusion(double const& value);
  void SetName(std::string const& value);
  void SetAtomicVolume(double const& value);
  void SetSurfaceEnergy(double const& value);
  void SetSolProdA(double const& value);
  void SetSolProdB(double const& value);
  void SetSolProdC(double const& value);
  void SetHeteroNucleation(double const& value);
  void SetHeteroSites(double const& value);
  void SetShape(std::string const& value);
  void SetShapeIndex(int const& value);
  void SetAspectRatio(double const& value);

  // ---- Solver settings, forwarded to the phase's own Mathematic ----

  void SetBrentDichoAlgorithmTolerance(double const& value);
  void SetNewtonRaphsonAlgorithmTolerance(double const& value);
  void SetNRmaximumCount(double const& value);

  // ---- Thermodynamics and geometry ----
  // The first three run together and in this order, each on the result of
  // the one before.

  // solubilityFraction = prod(Xss_i^chemistry_i) / Ks(T), logSuperSaturation
  // its natural log; list is the node's element list (matrix entry
  // included, at least elementCount entries); T in K.
  void SuperSaturationCalculation(std::vector<Element> const& list, double const& T);
  // atomsPerMolecule = sum of chemistry; drivingForce = -kT ln(S) /
  // (atomicVolume atomsPerMolecule), J/m3, negative when supersaturated.
  void DrivingForceCalculation(double const& T);
  // rStar (m) from surfaceEnergy, drivingForce and the shape family. T is
  // not used. Fatal for shape 5 and unknown shapes.
  void RStarCalculation(double const& T);
  // Critical radius (m) that the three calculations above would give for the
  // contents of list at T (K), with the phase's current surface energy; the
  // phase is not changed.
  double RStarAt(std::vector<Element> const& list, double T) const;
  // kT over the nucleation barrier (dimensionless, >= 0; the rate goes as
  // exp(-barrier / kT)) for the contents of list at T (K); 0 where ln S is
  // not > 0 and nothing nucleates. The phase is not changed.
  double ThermalOverBarrierAt(std::vector<Element> const& list, double T) const;
  // Solubility product at temperature T (K) in equilibrium with a precipitate
  // of radius R (m), Gibbs-Thomson corrected; 0 when R is exactly 0.
  double SolProdGibbsThomsonCalculation(double const& T, double const& R) const;
  // Volume fraction of the phase (dimensionless), over all classes.
  double VolumeFraction() const;
  // The same value, bit for bit, from the pass that also tells whether every
  // class radius is > 0 and every number density >= 0, all finite.
  double VolumeFraction(bool& classesInRange) const;
  // Sums over the classes that the checks of a written state need, taken in
  // one pass: sum N (per m3), sum N R (m per m3), sum R^3 N (m3 per m3) and
  // whether the classes are in range, as above.
  struct ClassSums {
    double number = 0.0;
    double numberRadius = 0.0;
    double cubedRadiusNumber = 0.0;
    bool inRange = true;
  };
  ClassSums SumOverClasses() const;
  // Volume fraction from sums of this phase, as VolumeFraction gives it.
  double VolumeFractionOf(ClassSums const& sums) const;
  // Number-weighted mean radius, m; 0 when the number densities sum to 0.
  double MeanRadius() const;
  // The same value, bit for bit, from the pass that also sums the number
  // densities (per m3) into totalNumber.
  double MeanRadius(double& totalNumber) const;
  // Name of the first quantity of the phase written to the result files that
  // is not finite (critical radius, a class radius or number density, total
  // number, volume fraction, mean radius), with value set to it; empty when
  // all are finite. One pass over the classes, no allocation then.
  std::string NonFiniteQuantity(double& value) const;
  // The same, from sums of this phase (SumOverClasses).
  std::string NonFiniteQuantity(ClassSums const& sums, double& value) const;
  // Name of the first quantity of the phase outside its physical range, with
  // value set to it and violation to how it fails ("is not finite", "is not
  // positive", "is negative", "out of [0, 1]"): a class radius (> 0), a class
  // number density (>= 0), then the volume fraction, given as fraction
  // (VolumeFraction, in [0, 1]). Empty when all hold. One pass over the
  // classes, no allocation then.
  std::string UnphysicalQuantity(double fraction, double& value, std::string& violation) const;
  // Aspect-ratio laws of cylinderFunction and RodFunction at radius r (m).
  double AspectRatioFromCylinderFunction(double const& r) const;
  double AspectRatioFromRodFunction(double const& r) const;
  // The mean radius (m) at which the aspect-ratio law of the last Growth
  // gave an aspect ratio that is not finite and > 0 (GetAspectRatio then
  // gives it); negative when the law gave a valid one or was not used.
  double GetLawFailureRadius() const;
  // The aspect ratio at or below which the shape has no volume: 2/3 for the
  // rod family, whose volume is pi R^3 (AR - 2/3), 0 for the others.
  double LeastAspectRatio() const;

  // ---- Kinetics of one trial step ----

  // Updates the thermodynamic state at T (K), computes the nucleation rate
  // and, when enough nucleates over dt (s), appends one class just above
  // rStar; sets or clears classManagementAllowed. time, initialTime in s;
  // timeStepManagement 1 or 3. A non-stationary nucleation that cannot be
  // integrated over dt (more than maximumTransientSteps, or an incubation
  // time below the resolution of time) nucleates nothing and leaves its
  // state; GetUnresolvedIncubationTime then tells.
  void Nucleation(std::vector<Element> const& elements, Matrix const& matrix,
                  double const& time, double const& dt, double const& T,
                  double const& initialTime, int const& timeStepManagement);
  // Number density (per m3) of the nuclei that earlier steps carried and
  // the last Nucleation made part of its new class (the last one), 0 if
  // none, and the radius (m) that class was made at.
  double GetCarriedIntoClass() const { return carriedIntoClass; }
  double GetCarriedIntoClassRadius() const { return carriedIntoClassRadius; }
  // Appends a class of radius (m) and number (per m3) to the list.
  void AppendClass(double radius, double number);
  // Integration steps of the non-stationary nucleation over one time step:
  // far more than any physical incubation time needs, few enough that the
  // path of one step stays within a few MB.
  static constexpr std::size_t maximumTransientSteps = 100000;
  // Incubation time (s) of the last Nucleation when its non-stationary
  // integration did not reach the end of the step; 0 otherwise.
  double GetUnresolvedIncubationTime() const;
  // Moves every class radius over dt (s) at T (K), choosing the law from the
  // rate-limiting elements of the phase. When the interface equation of a
  // class has no root, stops there (the classes are then unusable) and
  // GetGrowthFailure tells why; so it does when an aspect-ratio law gives no
  // valid aspect ratio at the new mean radius (GetLawFailureRadius).
  void Growth(std::vector<Element> const& elements, Matrix const& matrix, double const& dt,
              double const& T);
  // The root finder's text of the last Growth's failure; null when it grew
  // every class.
  RootFailure GetGrowthFailure() const;
  // Growth laws; alpha = atomic volume of the solid solution / atomicVolume.
  // limiting: the rate-limiting elements; equilibrium: the matrix element
  // when in the phase, and the fast elements; both point into the element
  // list that Growth was given.
  void GrowthOneElement(double alpha, double const& dt, double const& T,
                        std::vector<Element const*> const& limiting,
                        std::vector<Element const*> const& equilibrium);
  // Two elements: the interface contents are the root of the equal-velocity
  // equation that keeps both below their levels in the phase (alpha x).
  void GrowthTwoElementNumeric(double alpha, double const& dt, double const& T,
                               std::vector<Element const*> const& limiting,
                               std::vector<Element const*> const& equilibrium);
  // Ends the run: more than two rate-limiting elements are not handled.
  void GrowthGeneral(double alpha, double const& dt, double const& T,
                     std::vector<Element const*> const& limiting,
                     std::vector<Element const*> const& equilibrium);
  // Removes the classes below minDissolutionLimit or limitOfpreciInClassFor-
  // Dissolution and damps the number of those below maxDissolutionLimit.
  void Dissolution();

  // ---- Class management ----

  // Runs the scheme chosen by classManagementType while
  // classManagementAllowed is set; fatal for an unknown code.
  void ClassManagement();
  // Orders the classes by increasing radius.
  void SortDistribution();
  void OldClassManagement();               // code 2
  void OldClassManagementWithLessClass();  // code 6
  void LinClassManagement();               // code 3
  void DistribClassManagement();           // code 4
  void QuadClassManagement();              // code 5

private:
  // Fatal, naming the law as written (law) and the line, when value, the
  // law's aspect ratio at radius 0, is not finite and above
  // LeastAspectRatio.
  void RequireValidLawAtSmallestRadii(double value, std::string const& law, std::size_t line) const;
  // LeastAspectRatio as the messages write it.
  std::string LeastAspectRatioText() const;
  // Volume fraction per unit sum of R^3 N, by shape family.
  double VolumeShapeFactor() const;
  // Pure forms of the thermodynamic chain, shared by the calculations that
  // store their results and by RStarAt: prod(Xss_i^chemistry_i) / Ks(T),
  // sum of chemistry, dGv (J/m3) from ln S, T (K) and the atoms per formula
  // unit, and rStar (m) from dGv.
  double SolubilityRatio(std::vector<Element> const& list, double T) const;
  double AtomsPerFormulaUnit() const;
  double DrivingForceOf(double logS, double T, double n) const;
  double RStarOf(double dGv) const;
  // Nucleation barrier (J) of the shape at driving force dGv (J/m3) and
  // surface energy gamma (J/m2), with the phase's heterogeneous factor.
  double BarrierOf(double dGv, double gamma) const;
  // How lin or quad sets the grid classes 1 to T-2 of an even grid of step
  // dR (m), its radii already laid, from the m old radii oldR (m, sorted)
  // and their densities per unit radius f (per m3 per m).
  using FillInterior = void (Precipitate::*)(std::vector<double> const& oldR, std::vector<double> const& f,
                                              std::size_t m, unsigned int T, double dR);
  void FillLinInterior(std::vector<double> const& oldR, std::vector<double> const& f, std::size_t m,
                       unsigned int T, double dR);
  void FillQuadInterior(std::vector<double> const& oldR, std::vector<double> const& f, std::size_t m,
                        unsigned int T, double dR);
  // Shared frame of LinClassManagement and QuadClassManagement: lays each
  // population of the classes (AssignPopulations) on an even grid of
  // targetClassNumber classes of its own (LayEvenGrid).
  void RegridOnEvenGrid(FillInterior fillInterior);
  // Lays the classes, sorted first where they are out of order, on an even
  // grid of T classes whose interior fillInterior sets. A re-grid that would
  // put more than the phase into a grid class, or whose rescaling to the
  // mean radius would lift the grid above the largest class by more than the
  // grid resolves, shares the old classes instead.
  void LayEvenGrid(FillInterior fillInterior, unsigned int T);
  // Lays the grid of LayEvenGrid (T classes) again by sharing the old
  // classes between the grid radii that bracket them; then restores the
  // mean radius M0 (m) and the volume fraction V0, setting radiusFactor to
  // the rescaling of the radii and number to the phase's number after it
  // (per m3).
  void ShareOldClasses(double M0, double V0, double& radiusFactor, double& number, unsigned int T);
  // Gives each of the n classes the population it belongs to (labels, 0 to
  // the count returned - 1, in increasing order of mean radius): classes laid
  // on a grid keep theirs, nuclei since join one or start their own, and
  // populations that meet become one.
  std::size_t AssignPopulations(std::vector<std::uint8_t>& labels);
  // Says in the log, once per phase, that it holds count populations laid
  // on grids of their own, the smallest nucleus at radius nucleus (m).
  void LogPopulationsApart(std::size_t count, double nucleus);
  // Gibbs-Thomson solubility product at one temperature for any radius:
  // Ks exp(numerator / (factor R kT)). Ks and the shape terms are taken once
  // for all the classes of a growth step instead of once per class.
  struct GibbsThomson {
    double Ks;         // flat-interface solubility product
    double numerator;  // J: capillary term of the shape family
    double factor;     // dimensionless shape factor of the radius
    double kT;         // J
    // 0 when R is exactly 0, as SolProdGibbsThomsonCalculation.
    double At(double R) const {
      if (R == 0) return 0;
      return Ks * std::exp(numerator / (factor * R * kT));
    }
    // ln of At(R), finite where At overflows; R > 0.
    double LogAt(double R) const { return std::log(Ks) + numerator / (factor * R * kT); }
  };
  // The terms above at T (K); fatal for shape 5 and unknown shapes.
  GibbsThomson GibbsThomsonAt(double T) const;
  // Lets a unit test (which defines this struct itself) set up and inspect
  // states that only a whole run would otherwise reach.
  friend struct PrecipitateTestAccess;

  Error error;
  Mathematic mathematic;                 // the phase's solvers and their settings
  std::string name;                      // token 1 of the line
  double atomicVolume = 0;               // m3 per atom, >= 0
  double surfaceEnergy = 0;              // J/m2, copied from meanSurfaceEnergy by Nucleation
  double meanSurfaceEnergy = 0;          // J/m2, >= 0, as read from the line
  double solProdA = 0;                   // K; log10 Ks = B - A/T + C/T^2
  double solProdB = 0;                   // dimensionless
  double solProdC = 0;                   // K^2; 0 when the line gives none
  std::string nucleationType;            // "homogeneous" or "heterogeneous"
  int nucleationTypeIndex = 1;           // 1 homogeneous, 2 heterogeneous
  double heteroNucleation = 0;           // ]0, 1]; 1 for homogeneous nucleation
  double heteroSites = 0;                // per m3, >= 0; 0 for homogeneous nucleation
  std::string shape;                     // shape word of the line
  int shapeIndex = 1;                    // 1 sphere, 2 rod, 3 cylinder, 4 cylinderFunction,
                                         // 5 TolmCylinder (never held), 6 RodFunction
  double aspectRatio = 0;                // dimensionless; 1 for a sphere
  std::array<double, 7> shapeCoefficients{};  // c0..c6 of the aspect-ratio laws
  std::vector<std::string> elementNames; // names of the node's element list, in order
  std::vector<double> chemistry;         // atoms per formula unit, per element, >= 0
  std::vector<double> atomicFraction;    // chemistry / atomsPerMolecule
  std::vector<double> radius;            // m, per class
  std::vector<double> number;            // per m3, per class, parallel to radius
  // Population of each class that lin or quad laid on a grid, parallel to
  // the first classes; the classes past its end (nuclei since) have none yet.
  std::vector<std::uint8_t> population;
  double transientNucleationState = 0;   // state of the non-stationary nucleation
  // s, end of the last step over which the phase could not nucleate: the
  // incubation counts from there (or from the start).
  double incubationStart = -std::numeric_limits<double>::infinity();
  // Nucleated by the steps since the last new class, too few for a class of
  // their own yet: number density (per m3) and its mean radius at
  // nucleation (m).
  double pendingNucleated = 0;
  double pendingRadius = 0;
  // Radii (m) that the damping of Dissolution measures from: those before
  // the step's growth. Damping by the radius reached, not once per step,
  // keeps the number left independent of how many steps the band takes.
  std::vector<double> radiusBeforeGrowth;
  double carriedIntoClass = 0;        // per m3, see GetCarriedIntoClass
  double carriedIntoClassRadius = 0;  // m
  double unresolvedIncubationTime = 0;   // s, > 0 when the last step's transient was not integrated
  RootFailure growthFailure = nullptr;   // set when the last Growth found no interface content
  double lawFailureRadius = -1.0;        // m, >= 0 when the last Growth's law gave no valid aspect ratio
  double logSuperSaturation = 0;         // ln(solubilityFraction)
  double drivingForce = 0;               // J/m3, negative when precipitation is favoured
  double rStar = 0;                      // m, critical radius
  double atomsPerMolecule = 0;           // sum of chemistry
  double nucleatedNumber = 0;            // per m3, nucleated since the phase last had no particles
  bool classManagementAllowed = false;   // gate of ClassManagement, set by Nucleation
  bool populationsLogged = false;        // populations laid on grids of their own have been logged
  double diffusionCoefficientRatio = 10000.0;  // ratio above which an element is fast
  unsigned int targetClassNumber = 500;  // classes aimed at by the re-gridding
  double changeNumberInClass = 0.01;     // stored only
  bool unstationnaryNucleation = false;  // non-stationary nucleation on
  double classManagementType = 1.0;      // 1 no, 2 old, 3 lin, 4 distrib, 5 quad, 6 oldWithLess
  double minDissolutionLimit = 1e-10;    // m
  double maxDissolutionLimit = 2e-10;    // m
  double limitOfpreciInClassForDissolution = 0;  // per m3
  std::size_t numberOfClass = 0;         // == radius.size() == number.size()
  std::size_t elementCount = 0;          // entries of the element list
  double nonLinearAlgorithm = 1.0;       // 1 NR, 2 constrained NR, 3 Brent, 4 dichotomy
  double solubilityFraction = 0;         // supersaturation ratio, dimensionless
  double volumeNode = 1.0;               // m3, stored only
  double boostPrecipitateDiffusion = 1.0;  // factor on diffusion in nucleation and growth
  bool dormant = false;                  // no nucleation, growth, dissolution
};
