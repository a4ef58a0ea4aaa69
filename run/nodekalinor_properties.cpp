// Per-node-range overrides: `nodeProperty first last sub-keyword arguments`
// lines give a range of nodes its own chemistry, phases, distributions,
// temperature profile, strain loading, hardening parameters and elastic
// tables. Every line is checked before any
// node changes; the lines are then applied sub-keyword by sub-keyword in a
// fixed order, whatever their order in the file, and every node that a line
// covers has its initial state set up again.
#include <cmath>
#include <iostream>
#include <limits>

#include "run/nodekalinor.h"

namespace {

using Line = std::vector<std::string>;

// Sub-keywords in the order in which a line's sub-keyword is looked up; the
// per-node counters follow the same order.
enum Row : std::size_t {
  matrixRow,
  elementRow,
  precipitateRow,
  temperatureRow,
  distributionRow,
  noPrecipitationRow,
  strainLoadRow,
  hardeningRow,
  youngRow,
  poissonRow,
  boostRow,
  rowCount
};

// Each sub-keyword, and the message when more lines of it cover one node
// than it allows (none: no limit). element and precipitate allow as many
// lines as the data file has elements and phases, the others one.
struct SubKeyword {
  char const* name;
  char const* beyondLimit;
};
SubKeyword const subKeywords[rowCount] = {
    {"matrix", nullptr},
    {"element", "Two many elements (re)defined for node "},
    {"precipitate", "Two many precipitates (re)defined for node "},
    {"temperatureProfile", "'temperatureProfile' redefined twice for node "},
    {"initialDistrib", "'InitialDistrib' redefined twice node "},
    {"noPrecipitation", nullptr},
    {"strainLoad", "'strainLoad' redefined twice node "},
    {"parametersForHardening", "'parametersForHardeningLines' redefined twice node "},
    {"young", "'youngLines' redefined twice node "},
    {"poisson", "'poissonLines' redefined twice node "},
    {"boostPrecipitateDiffusion", nullptr}};

// Elements come before the phases defined on them, phases before their
// distributions, and the boosts act on the phases as they end up.
Row const appliedOrder[] = {elementRow,   precipitateRow, distributionRow, noPrecipitationRow,
                            temperatureRow, strainLoadRow, hardeningRow,   youngRow,
                            poissonRow,   boostRow};

// An accepted line with its node range (indices, shift removed).
struct RangeLine {
  Line tokens;
  std::size_t first = 0;
  std::size_t last = 0;
  std::size_t number = 0;  // its line in the data file
};

// Two times closer than this are the same time.
double const timeTolerance = std::numeric_limits<double>::epsilon();

std::string Text(std::size_t value) { return std::to_string(value); }

}  // namespace

void NodeKalinor::InitializeNodeProperties(std::string const& dataFile) {
  std::vector<Line> lines;
  std::vector<std::size_t> numbers;
  input.LinesStartingWithKeyword(dataFile, "nodeProperty", lines, numbers, true);
  if (lines.empty()) return;

  std::size_t const count = nodes.size();
  std::vector<std::size_t> counters(count * rowCount, 0);
  auto counter = [&](std::size_t node, Row row) -> std::size_t& { return counters[node * rowCount + row]; };
  std::vector<std::string> phaseNames;
  for (Precipitate const& precipitate : nodes[0].precipitates) phaseNames.push_back(precipitate.GetName());
  std::size_t const elementLimit = Kalinor::elements.size() - 1;
  std::size_t const phaseLimit = Kalinor::precipitates.size();
  std::vector<RangeLine> accepted[rowCount];

  // Node index of a node number; a number below the shift or past the last
  // node is refused by the caller's range test.
  double const shift = static_cast<double>(nodeNumberShift);
  auto index = [&](std::string const& token, std::size_t number, bool& inRange) {
    double const value = IntegerOf("nodeProperty", token, number) - shift;
    inRange = value >= 0.0 && value < static_cast<double>(count);
    return inRange ? static_cast<std::size_t>(value) : 0;
  };

  // ---- Checking pass: no node changes --------------------------------------
  for (std::size_t l = 0; l < lines.size(); ++l) {
    Line const& line = lines[l];
    std::string const at = AtLine(numbers[l]);
    if (line.size() < 3) error.Fatal("For nodeProperty we must have at least 3 arguments" + at);
    bool firstInRange = false;
    bool lastInRange = false;
    std::size_t const first = index(line[1], numbers[l], firstInRange);
    std::size_t const last = index(line[2], numbers[l], lastInRange);
    if (!firstInRange)
      error.Fatal("Incorrect first node number in node property." + AtLine(numbers[l], Quoted(line[1])));
    if (!lastInRange)
      error.Fatal("Incorrect second node number in node property." + AtLine(numbers[l], Quoted(line[2])));
    if (last < first) error.Fatal("Second nodeNumber must be greater than the first." + at);
    if (line.size() < 4) error.Fatal("For nodeProperty we must have at least 3 arguments" + at);

    std::size_t row = 0;
    while (row < rowCount && line[3] != subKeywords[row].name) ++row;
    if (row == rowCount) error.Fatal("incorrect keyword for node property." + AtLine(numbers[l], Quoted(line[3])));
    std::size_t const arguments = line.size() - 4;
    std::string const range = line[1] + " : " + line[2];
    switch (row) {
      case matrixRow:
        // A node keeps the matrix of the data file: the exchange between
        // nodes counts every node's atoms on one lattice.
        error.Fatal("In InitializeNodeProperties : we desactived this option and different matrix is "
                    "commented in diffusion");
        break;
      case elementRow:
        if (arguments != 5)
          error.Fatal("Element command needs 5 arguments and " + Text(arguments) + " were given for nodes " + range +
                      at);
        break;
      case precipitateRow:
        if (arguments < 9) error.Fatal("insufficient number of arguments for precipitates for nodes " + range + at);
        for (std::string const& name : phaseNames) {
          if (name == line[4]) {
            error.Warning("If we change precipitate (for nodes " + range +
                          ") we must load an initial distribution to don't lose the current!");
            break;
          }
        }
        break;
      case temperatureRow: {
        if (arguments == 0 || arguments % 2 != 0)
          error.Fatal("Incorrect number of arguments for temperature at nodes " + range + at);
        Line const profile(line.begin() + 3, line.end());
        double const firstTime = TokenNumber(profile, 1, numbers[l]);
        double const lastTime = TokenNumber(profile, profile.size() - 2, numbers[l]);
        if (std::fabs(firstTime - Kalinor::temperature.GetAndCheckInitialTime()) > timeTolerance) {
          if (numberOfConnections > 0)
            error.Fatal("nodeProperty: initial time must be same as time[0] in temperatureProfil for nodes " + range +
                        AtLine(numbers[l], Quoted(profile[1])));
          error.Warning("Here 'numberOfConnections<=0' and we have warning nodeProperty: initial time is not "
                        "same as time[0] in temperatureProfil for nodes " + range);
        }
        if (std::fabs(lastTime - Kalinor::temperature.GetTotalTime()) > timeTolerance) {
          if (numberOfConnections > 0)
            error.Fatal("nodeProperty: final time must be same as time[end] in temperatureProfil for nodes " + range +
                        AtLine(numbers[l], Quoted(profile[profile.size() - 2])));
          error.Warning("Here 'numberOfConnections<=0' and we have warning nodeProperty: final time is not "
                        "same as time[end] in temperatureProfil for nodes " + range);
        }
        break;
      }
      case distributionRow:
        if (arguments == 0 || arguments % 2 != 0)
          error.Fatal("Incorrect number of arguments for 'initialDistrib' at nodes " + range + at);
        break;
      case noPrecipitationRow:
        if (arguments != 0) error.Fatal("Incorrect number of arguments for noPrecipitation" + at);
        break;
      case strainLoadRow:
        if (arguments != 2) error.Fatal("Incorrect number of arguments for 'strainLoad' at nodes " + range + at);
        break;
      case boostRow:
        if (arguments != 2)
          error.Fatal("boostPrecipitateDiffusion command needs 2 arguments and " + Text(arguments) +
                      " were given for nodes " + range + at);
        break;
      default:
        // parametersForHardening, young and poisson: counted when applied.
        break;
    }
    accepted[row].push_back({line, first, last, numbers[l]});

    Row const kind = static_cast<Row>(row);
    std::size_t const limit = kind == elementRow ? elementLimit : kind == precipitateRow ? phaseLimit : 1;
    std::string const canNot =
        "Can't define a new precipitation property if 'noPrecipitation' is actived for this node : ";
    for (std::size_t k = first; k <= last; ++k) {
      std::size_t const n = ++counter(k, kind);
      // A phase given to a node that has none would never be computed,
      // whichever of the two lines comes first.
      if (kind == precipitateRow && (!nodes[k].precipitation || counter(k, noPrecipitationRow) > 0))
        error.Fatal(canNot + Text(k));
      if (kind == noPrecipitationRow && counter(k, precipitateRow) > 0) error.Fatal(canNot + Text(k));
      if (subKeywords[kind].beyondLimit != nullptr && n > limit)
        error.Fatal(subKeywords[kind].beyondLimit + Text(k));
    }
  }

  // ---- Applying pass -------------------------------------------------------
  for (Row const row : appliedOrder) {
    for (RangeLine const& entry : accepted[row]) {
      Line const& line = entry.tokens;
      Line const arguments(line.begin() + 3, line.end());
      std::string const range = Text(entry.first) + " : " + Text(entry.last);
      std::string report;
      for (std::size_t k = entry.first; k <= entry.last; ++k) {
        Kalinor& node = nodes[k];
        switch (row) {
          case elementRow:
            node.ChangeElement(arguments, entry.number);
            report = "Element " + line[4] + " redefined in Kalinor nodes ";
            break;
          case precipitateRow: {
            // The definition removes the optional tokens it reads: each node
            // gets a list of its own.
            Line own = arguments;
            node.ChangePrecipitate(own, entry.number);
            report = "Precipitates " + line[4] + " redefined in Kalinor nodes ";
            break;
          }
          case distributionRow: {
            Line own = arguments;
            node.LoadInitialDistrib(own, entry.number);
            report = "initialDistribLines redefined in Kalinor nodes ";
            break;
          }
          case noPrecipitationRow:
            node.precipitation = false;
            node.precipitates.clear();
            break;
          case temperatureRow:
            node.temperature.DefineTemperature(arguments, entry.number);
            node.initialTime = node.temperature.GetInitialTime();
            report = "Temperature profile redefined for nodes ";
            break;
          case strainLoadRow:
            node.mechanical.loadStrainLoading(line[4], line[5]);
            report = "'strainLoad' for nodes ";
            break;
          case hardeningRow:
            node.mechanical.DefineCoefficientsForHardeningModel(arguments, entry.number);
            report = "'parametersForHardening' for nodes ";
            break;
          case youngRow:
          case poissonRow: {
            bool const young = row == youngRow;
            std::size_t const values = arguments.size() - 1;
            if (values == 0 || values % 2 != 0)
              error.Fatal("Nodes " + range + "-you must have for each temperature a " +
                          (young ? "young modulus" : "Poisson coeff") + " (pair arguments)" + AtLine(entry.number));
            if (young) {
              node.mechanical.DefineYoungModulus(arguments, entry.number);
            } else {
              node.mechanical.DefinePoissonCoeff(arguments, entry.number);
            }
            report = young ? "'young' for nodes " : "'poisson' for nodes ";
            break;
          }
          case boostRow:
            node.ChangeBoostPrecipitateDiffusion(arguments, entry.number);
            report = "boostPrecipitateDiffusionLines " + line[4] + " redefined in Kalinor nodes ";
            break;
          default:
            break;
        }
      }
      if (row == noPrecipitationRow) error.Warning("No precipitation at nodes " + range);
      if (!notVerbose && !report.empty()) std::cout << report << range << std::endl;
    }
  }

  // ---- Initial state of every node that a line covers ----------------------
  for (std::size_t k = 0; k < count; ++k) {
    bool covered = false;
    for (std::size_t row = 0; row < rowCount; ++row) covered = covered || counters[k * rowCount + row] > 0;
    if (!covered) continue;
    nodes[k].InitializeThermodynamicData();
    nodes[k].checkVectorOfHardeningCoupling();
  }
}
