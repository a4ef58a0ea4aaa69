// Connections between nodes, and the explicit diffusion of solute between
// connected nodes over one common step.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "foundation/content_range.h"
#include "foundation/number_text.h"
#include "run/nodekalinor.h"

namespace {

// An exchange of no more atoms than this is no exchange.
double const negligibleAtoms = std::numeric_limits<double>::epsilon();

double Distance(Kalinor const& a, Kalinor const& b) {
  double const dx = b.xPos - a.xPos;
  double const dy = b.yPos - a.yPos;
  double const dz = b.zPos - a.zPos;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Interstitial atoms sit between the lattice sites, so one that moves takes
// no site with it; any other solute atom swaps places with a matrix atom.
bool Interstitial(std::string const& name) { return name == "C" || name == "N" || name == "H"; }

// Volume per atom of a node of the given matrix and element list (m3): a
// lattice site less the share of the interstitial atoms, which sit between
// the sites. All of them count, in solid solution or in precipitates, as the
// nominal fractions count them: an exchange moves interstitials with no
// site, and the next exchange must find in the node the atoms this one left.
double VolumePerAtom(Matrix const& matrix, std::vector<Element> const& elements) {
  double interstitials = 0.0;
  for (std::size_t k = 0; k + 1 < elements.size(); ++k) {
    if (Interstitial(elements[k].GetName())) interstitials += elements[k].GetContentAtFrac();
  }
  return (1.0 - interstitials) * matrix.GetAtomicVolume();
}

}  // namespace

void NodeKalinor::InitializeConnectivities(std::string const& dataFile) {
  std::vector<std::vector<std::string>> lines;
  std::vector<std::size_t> numbers;
  input.LinesStartingWithKeyword(dataFile, "connect", lines, numbers, true);
  numberOfConnections = lines.size();
  if (!notVerbose) std::cout << numberOfConnections << " connections" << '\n';
  connectivities.clear();
  connectionCoefficients.clear();

  double const shift = static_cast<double>(nodeNumberShift);
  for (std::size_t j = 0; j < lines.size(); ++j) {
    std::vector<std::string> const& line = lines[j];
    std::size_t const arguments = line.size() - 1;
    if (arguments != 3) {
      error.Fatal("connect command needs 3 arguments and " + std::to_string(arguments) +
                  " were given for the " + std::to_string(j) + "th connection.");
    }
    // In double, so that no node number can overflow the shift.
    double const a = IntegerOf("connect", line[1], numbers[j]) - shift;
    double const b = IntegerOf("connect", line[2], numbers[j]) - shift;
    double const first = std::min(a, b);
    double const second = std::max(a, b);
    if (first < 0.0 || second >= static_cast<double>(numberOfNodes)) {
      error.Fatal("incorrect node number in connection " + std::to_string(j));
    }
    connectivities.push_back({static_cast<int>(first), static_cast<int>(second)});
    double const area = NumberOf("connect", line[3], numbers[j]);
    if (!(area >= 0.0)) error.Fatal("Incorrect value for connect (must be >=0)");
    connectionCoefficients.push_back(area);
    if (!notVerbose) std::cout << "Connection " << j << " in NodeKalinor: OK" << '\n';
  }

  // The pair named is the first, in file order, of the pairs given twice.
  std::map<std::pair<int, int>, std::size_t> occurrences;
  for (std::vector<int> const& pair : connectivities) ++occurrences[{pair[0], pair[1]}];
  for (std::vector<int> const& pair : connectivities) {
    if (occurrences[{pair[0], pair[1]}] > 1) {
      error.Fatal("Connection defined twice " + std::to_string(pair[0]) + " " + std::to_string(pair[1]));
    }
  }

  for (std::vector<int> const& pair : connectivities) {
    if (Distance(nodes[static_cast<std::size_t>(pair[0])], nodes[static_cast<std::size_t>(pair[1])]) == 0.0) {
      error.Fatal("If you have connections, distance between nodes (here " + std::to_string(pair[0]) +
                  " and " + std::to_string(pair[1]) + ") can't be NULL");
    }
  }
}

double NodeKalinor::meanVatNodeI(std::vector<Kalinor>& runNodes, std::size_t i) const {
  return VolumePerAtom(runNodes[i].matrix, runNodes[i].elements);
}

bool NodeKalinor::validFluxManagement(std::vector<Kalinor>& runNodes,
                                      std::vector<std::vector<Element>>& workElements,
                                      std::vector<Matrix>& workMatrices,
                                      std::vector<std::vector<Precipitate>>& workPrecipitates,
                                      std::vector<double>& temperatures, bool rebalance) {
  if (onlyMechanic) return true;
  soluteExchanged = false;
  std::size_t const count = runNodes.size();
  if (count == 0) return true;
  std::size_t const entries = runNodes[0].elements.size();
  std::size_t const matrixEntry = entries - 1;
  // Every node takes the common step after an attempt, but the first
  // attempt runs on the nodes' own first step.
  double const dt = runNodes[0].timeStep;
  bool const aboveSmallest = dt > smallestTimeStep;
  // Beyond the stable limit an explicit step carries a node's content past
  // its neighbours': a larger coeffCFLcondition bounds both tests as the
  // limit does.
  double const factor = std::min(coeffCFLcondition, largestStableCFL);

  // Atoms per node (total) and per node and entry (atoms[i * entries + k]),
  // counted on the node's lattice sites, so that sum_i V_i X0_i is what the
  // exchange conserves.
  std::vector<double> total(count);
  std::vector<double> atoms(count * entries);
  for (std::size_t i = 0; i < count; ++i) {
    total[i] = runNodes[i].volume / meanVatNodeI(runNodes, i);
    double solute = 0.0;
    for (std::size_t k = 0; k < matrixEntry; ++k) {
      atoms[i * entries + k] = workElements[i][k].GetContentAtFrac() * total[i];
      solute += atoms[i * entries + k];
    }
    atoms[i * entries + matrixEntry] = total[i] - solute;
  }

  // All connections read the trial state, none sees another's exchange: a
  // simultaneous explicit step. relaxation[i * entries + k] sums, over node
  // i's connections, the rate D s / (V_i d) at which they pull its content
  // of entry k towards its neighbours'.
  std::vector<double> relaxation(count * entries, 0.0);
  std::vector<char> moved(count * entries, 0);
  bool exchanged = false;
  for (std::size_t c = 0; c < connectivities.size(); ++c) {
    std::size_t const a = static_cast<std::size_t>(connectivities[c][0]);
    std::size_t const b = static_cast<std::size_t>(connectivities[c][1]);
    double const atomicVolumeA = workMatrices[a].GetAtomicVolumeSS();
    double const atomicVolumeB = workMatrices[b].GetAtomicVolumeSS();
    double const d = Distance(runNodes[a], runNodes[b]);
    double const area = connectionCoefficients[c];
    for (std::size_t k = 0; k < entries; ++k) {
      Element const& elementA = workElements[a][k];
      Element const& elementB = workElements[b][k];
      double const concentrationA = elementA.GetSolidSolContent() / atomicVolumeA;
      double const concentrationB = elementB.GetSolidSolContent() / atomicVolumeB;
      // The inflation factor speeds up a node's own kinetics only; each
      // node's coefficient is taken without its own factor.
      double const diffusionA =
          elementA.GetDiffusionCoefficient(temperatures[a]) / elementA.GetInflateDiffusionCoeff();
      double const diffusionB =
          elementB.GetDiffusionCoefficient(temperatures[b]) / elementB.GetInflateDiffusionCoeff();
      double const D = diffusionB > diffusionA ? diffusionA : diffusionB;
      // Atoms leaving node a for node b, down the concentration difference.
      double const J = ((-D) * ((concentrationB - concentrationA) / d)) * area * dt;
      double const rateA = D * area / (runNodes[a].volume * d);
      double const rateB = D * area / (runNodes[b].volume * d);
      if (std::fabs(J) > negligibleAtoms) {
        if (aboveSmallest && dt >= factor * d * d / 2.0 / D) {
          fluxLimitingNode = a;
          return false;
        }
        // The pair alone takes the difference of its contents to
        // (1 - dt (rateA + rateB)) times itself: past 1 it changes sign.
        // Each node's sum bounds each rate below 1 only, and where the
        // volumes are s d this bound is d^2 / (2 D), the one above.
        if (aboveSmallest && dt * (rateA + rateB) >= factor) {
          fluxLimitingNode = rateB > rateA ? b : a;
          return false;
        }
        exchanged = true;
        moved[a * entries + k] = 1;
        moved[b * entries + k] = 1;
      }
      relaxation[a * entries + k] += rateA;
      relaxation[b * entries + k] += rateB;
      atoms[a * entries + k] -= J;
      atoms[b * entries + k] += J;
      if (Interstitial(elementA.GetName())) {
        total[a] -= J;
        total[b] += J;
      } else {
        atoms[a * entries + matrixEntry] += J;
        atoms[b * entries + matrixEntry] -= J;
      }
    }
  }

  // Without interstitials the trial step leaves every atomic volume as
  // committed and equal in all nodes, so node i's new content is
  // X_i (1 - dt relaxation_i) + dt sum_j (D s / (V_i d)) X_j: between the old
  // contents of the node and its neighbours while dt relaxation_i <= 1, and
  // overshooting beyond.
  if (aboveSmallest) {
    for (std::size_t i = 0; i < count * entries; ++i) {
      if (moved[i] && dt * relaxation[i] >= factor) {
        fluxLimitingNode = i / entries;
        return false;
      }
    }
  }
  if (!exchanged) return true;

  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t k = 0; k < entries; ++k) {
      double const fraction = SettledContent(atoms[i * entries + k] / total[i]);
      if (!ContentInRange(fraction)) {
        fluxLimitingNode = i;
        return false;
      }
      workElements[i][k].SetContentAtFrac(fraction);
    }
  }
  if (rebalance) {
    for (std::size_t i = 0; i < count; ++i) {
      RebalanceAfterExchange(workMatrices[i], workElements[i], workPrecipitates[i]);
    }
  }
  soluteExchanged = true;
  return true;
}

std::vector<double> const& NodeKalinor::RebalanceAfterExchange(Matrix& matrix, std::vector<Element>& elements,
                                                               std::vector<Precipitate>& precipitates) {
  // Scratch kept between steps, so that a step allocates nothing.
  static thread_local std::vector<double> fractions;
  fractions.resize(precipitates.size());
  for (std::size_t p = 0; p < precipitates.size(); ++p) fractions[p] = precipitates[p].VolumeFraction();
  for (Element& element : elements) element.MassBalance(matrix, precipitates, elements, fractions);
  matrix.SetAtomicVolumeSS(elements, false);
  return fractions;
}

void NodeKalinor::SoluteAmounts(std::vector<std::vector<Element>> const& elements,
                                std::vector<Matrix> const& matrices, std::vector<double>& amounts) const {
  std::size_t const solutes = elements.empty() ? 0 : elements[0].size() - 1;
  amounts.assign(solutes, 0.0);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    double const atoms = nodes[i].volume / VolumePerAtom(matrices[i], elements[i]);
    for (std::size_t k = 0; k < solutes; ++k) amounts[k] += elements[i][k].GetContentAtFrac() * atoms;
  }
}

std::string NodeKalinor::LostSolute(std::vector<std::vector<Element>> const& elements,
                                    std::vector<Matrix> const& matrices) const {
  // Scratch kept between steps, so that a step allocates nothing.
  static thread_local std::vector<double> amounts;
  SoluteAmounts(elements, matrices, amounts);
  for (std::size_t k = 0; k < amounts.size() && k < soluteAtStart.size(); ++k) {
    double const start = soluteAtStart[k];
    double const change = start == 0.0 ? std::fabs(amounts[k]) : std::fabs(amounts[k] - start) / start;
    // Written so that a change that is not a number fails too.
    if (change <= soluteAmountTolerance) continue;
    std::ostringstream what;
    what << "the amount of " << elements[0][k].GetName() << " over the " << elements.size()
         << " connected nodes differs from its amount at the start of the run by a relative "
         << ExactNumber(change);
    return what.str();
  }
  return std::string();
}
