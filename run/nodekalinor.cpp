#include "run/nodekalinor.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <new>
#include <sstream>

#include <unistd.h>

#include "node/keyword_reader.h"

namespace {

using Lines = std::vector<std::vector<std::string>>;

// A node number is truncated toward zero to an int; outside this open range
// the truncation has no int value.
bool FitsInt(double value) {
  return std::isfinite(value) && value > static_cast<double>(std::numeric_limits<int>::min()) - 1.0 &&
         value < static_cast<double>(std::numeric_limits<int>::max()) + 1.0;
}

std::string CountMismatch(std::size_t lines, std::uint64_t numberOfNodes) {
  return "the number of described nodes (" + std::to_string(lines) +
         ") does not match the indicated number of nodes (" + std::to_string(numberOfNodes) + ").";
}

// line: the index of the node line among them; number: its data-file line.
std::string WrongNodeArguments(std::size_t arguments, std::size_t line, std::size_t number) {
  return "node command needs 5 arguments and " + std::to_string(arguments) +
         " were given for node " + std::to_string(line) + AtLine(number);
}

// The volume of a `node` line: it divides the node's lattice sites, of which
// the solute exchange counts the atoms.
double NodeVolume(Error const& error, std::string const& token, std::size_t number) {
  double const volume = NumberOf("node", token, number);
  if (!(volume > 0.0)) error.Fatal("Incorrect value for node (must be >0)" + AtLine(number, Quoted(token)));
  return volume;
}

}  // namespace

NodeKalinor::NodeKalinor() = default;

void NodeKalinor::WriteParameterLog() {
  // Default stream formatting on purpose: the log shows six significant digits.
  std::ostringstream epsilon;
  epsilon << "Max precision for double: " << std::numeric_limits<double>::epsilon();
  std::ostringstream gas;
  gas << "Gas constant: " << 8.314;
  std::ostringstream boltzmann;
  boltzmann << "Boltzman constant: " << 1.38e-23;
  error.Log("Constant parameters values");
  error.Log(epsilon.str());
  error.Log(gas.str());
  error.Log(boltzmann.str());
}

void NodeKalinor::Initialize(int const& argc, char const* const* argv) {
  std::string const dataFile = input.FileName(argc, argv);
  InitializeThreadCount();
  WriteParameterLog();
  WarnAboutMisspeltKeywords(dataFile);

  Lines lines;
  input.LinesStartingWithKeyword(dataFile, "notVerbose", lines, true);
  if (lines.size() > 1) error.Fatal("notVerbose defined twice.");
  notVerbose = lines.size() == 1;

  Kalinor::Initialize(dataFile);
  InitializeNumberOfNodes(dataFile);

  if (numberOfNodes == 1) {
    InitializeNodes(dataFile, true);
    InitializeOnlyMechanicOption(dataFile);
    mechanicalHardeningCoupling = nodes[0].mechanicalHardeningCoupling;
    mechanicalSemiHardeningCoupling = nodes[0].mechanicalSemiHardeningCoupling;
    hardeningComputation = nodes[0].hardeningComputation;
    input.LinesStartingWithKeyword(dataFile, "nodeProperty", lines, true);
    if (!lines.empty()) error.Fatal("With 1node you cannot have node property!");
    CheckBeforeRun();
    InitialMechanics(nodes[0]);
    CheckFilesCanBeWritten();
    InitialOutputs(nodes[0]);
    return;
  }

  InitializeNodes(dataFile, false);
  InitializeConnectivities(dataFile);
  InitializeNodeProperties(dataFile);
  InitializeOnlyMechanicOption(dataFile);
  InitializeRunControl(dataFile);
  hardeningComputation = nodes[0].hardeningComputation;
  mechanicalHardeningCoupling = nodes[0].mechanicalHardeningCoupling;
  mechanicalSemiHardeningCoupling = nodes[0].mechanicalSemiHardeningCoupling;
  CheckBeforeRun();
  // Every node's strength is computed before the first file is written: a
  // node that its strength model refuses then leaves no file touched.
  for (Kalinor& node : nodes) InitialMechanics(node);
  if (mechanicalHardeningCoupling && mechanicalSemiHardeningCoupling) {
    error.Fatal("You cannot have both 'mechanicalHardeningCoupling' and "
                "'mechanicalSemiHardeningCoupling' (nodeKalinor class)");
  }
  CheckFilesCanBeWritten();
  for (Kalinor& node : nodes) InitialOutputs(node);
}

void NodeKalinor::CheckBeforeRun() const {
  for (Kalinor const& node : nodes) {
    node.RefuseImmobileHeldSolutes(nodes.size() > 1);
    if (node.mechanicModel) node.mechanical.CheckBeforeRun(node.precipitates);
  }
}

void NodeKalinor::CheckFilesCanBeWritten() const {
  RequireLog();
  // The marker of a complete run comes last: a folder that refuses it would
  // otherwise fail a run only after all its work.
  std::vector<std::string> names{"computation.end"};
  for (Kalinor const& node : nodes) {
    std::vector<std::string> const nodeNames = node.ResultFileNames();
    names.insert(names.end(), nodeNames.begin(), nodeNames.end());
  }
  for (std::string const& name : names) {
    int const refusal = WriteRefusal(name);
    if (refusal != 0) error.UnableToOpen(name, refusal);
  }
}

void NodeKalinor::InitializeNumberOfNodes(std::string const& dataFile) {
  Lines lines;
  std::vector<std::size_t> numbers;
  input.LinesStartingWithKeyword(dataFile, "nodes", lines, numbers, false);
  if (lines.size() > 1) error.Fatal("number of nodes defined more than once.");
  std::size_t const arguments = lines[0].size() - 1;
  if (arguments != 1) {
    error.Fatal("nodes command needs 1 argument and " + std::to_string(arguments) + " were given." +
                AtLine(numbers[0]));
  }
  double const value = IntegerOf("nodes", lines[0][1], numbers[0]);
  // Checked before any node is made: a count that cannot be converted, or
  // that no memory could hold, would otherwise crash the copy below; with
  // no node at all there would be nothing to run.
  if (!(value >= 1.0) || !std::isfinite(value)) {
    error.Fatal("Incorrect value for nodes (must be a finite number >= 1)" + AtLine(numbers[0], Quoted(lines[0][1])));
  }
  // The copies need at least their own size in memory; a count beyond the
  // machine's memory is refused before an allocation is even tried.
  long const pages = sysconf(_SC_PHYS_PAGES);
  long const pageSize = sysconf(_SC_PAGE_SIZE);
  bool const memoryKnown = pages > 0 && pageSize > 0;
  double const physicalMemory = static_cast<double>(pages) * static_cast<double>(pageSize);
  if (value >= static_cast<double>(nodes.max_size()) ||
      (memoryKnown && value * static_cast<double>(sizeof(Kalinor)) > physicalMemory)) {
    error.Fatal("Incorrect value for nodes (" + lines[0][1] + " nodes cannot be held in memory)");
  }
  numberOfNodes = static_cast<std::uint64_t>(value);
  try {
    nodes.reserve(static_cast<std::size_t>(numberOfNodes));
  } catch (std::bad_alloc const&) {
    error.Fatal("Incorrect value for nodes (" + lines[0][1] + " nodes cannot be held in memory)");
  }
  if (!notVerbose) {
    std::cout << numberOfNodes << (numberOfNodes == 1 ? " node in NodeKalinor: OK" : " nodes in NodeKalinor: OK")
              << '\n';
  }
  try {
    nodes.assign(static_cast<std::size_t>(numberOfNodes), static_cast<Kalinor const&>(*this));
  } catch (std::bad_alloc const&) {
    error.Fatal("Incorrect value for nodes (" + lines[0][1] + " nodes cannot be held in memory)");
  }
}

void NodeKalinor::InitializeNodes(std::string const& dataFile, bool oneNode) {
  Lines lines;
  std::vector<std::size_t> numbers;
  if (oneNode) {
    input.LinesStartingWithKeyword(dataFile, "node", lines, numbers, true);
    if (lines.empty()) return;
    if (lines.size() > numberOfNodes) error.Fatal(CountMismatch(lines.size(), numberOfNodes));
    std::size_t const arguments = lines[0].size() - 1;
    if (arguments != 5) error.Fatal(WrongNodeArguments(arguments, 0, numbers[0]));
    // Only the volume is used; index and position of a lone node stay 0.
    nodes[0].setVolume(NodeVolume(error, lines[0][5], numbers[0]));
    nodes[0].InitializeThermodynamicData();
    return;
  }

  input.LinesStartingWithKeyword(dataFile, "node", lines, numbers, false);
  if (lines.size() != numberOfNodes) error.Fatal(CountMismatch(lines.size(), numberOfNodes));

  if (lines[0].size() < 2) error.Fatal(WrongNodeArguments(0, 0, numbers[0]));
  double const firstNumber = IntegerOf("node", lines[0][1], numbers[0]);
  if (!FitsInt(firstNumber)) {
    error.Fatal("node number " + lines[0][1] + " of node line 0 does not fit an int.");
  }
  if (firstNumber != 0.0) {
    error.Warning("first node number is not 0, the nodes number are shifted.");
    nodeNumberShift = static_cast<int>(firstNumber);
  }

  std::vector<bool> alreadySet(nodes.size(), false);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> const& line = lines[i];
    std::size_t const arguments = line.size() - 1;
    if (arguments != 5) error.Fatal(WrongNodeArguments(arguments, i, numbers[i]));
    double const number = IntegerOf("node", line[1], numbers[i]);
    if (!FitsInt(number)) {
      error.Fatal("node number " + line[1] + " of node line " + std::to_string(i) +
                  " does not fit an int.");
    }
    // Truncated toward zero, as the int conversion of the index does.
    double const index = std::trunc(number - static_cast<double>(nodeNumberShift));
    if (index < 0.0) {
      error.Fatal("negative node index. An incorrect shift due to the index of the first described "
                  "node might be the reason." + AtLine(numbers[i], Quoted(line[1])));
    }
    if (index >= static_cast<double>(numberOfNodes)) {
      error.Fatal("node number too high. An incorrect shift due to the index of the first "
                  "described node might be the reason." + AtLine(numbers[i], Quoted(line[1])));
    }
    std::size_t const position = static_cast<std::size_t>(index);
    if (alreadySet[position]) error.Fatal("node " + std::to_string(position) + " defined twice.");
    Kalinor& node = nodes[position];
    node.setNodeIndex(position);
    node.setXPos(NumberOf("node", line[2], numbers[i]));
    node.setYPos(NumberOf("node", line[3], numbers[i]));
    node.setZPos(NumberOf("node", line[4], numbers[i]));
    node.setVolume(NodeVolume(error, line[5], numbers[i]));
    alreadySet[position] = true;
    if (!notVerbose) std::cout << "Node " << position << " in NodeKalinor: OK" << '\n';
  }
  commonTimeStep = nodes[0].initialDT;
}

void NodeKalinor::InitializeRunControl(std::string const& dataFile) {
  KeywordReader reader(input, error, dataFile, notVerbose);
  reader.SingleValue({"reduceDT", "reduceDT", "reduceDT"}, ToDouble,
                     MustBe("reduceDT", "]0;1[", [](double v) { return v > 0.0 && v < 1.0; }),
                     [this](double v) { reduceDT = v; });
  ValueRule positiveCoefficient;
  positiveCoefficient.accept = [](double v, std::string const&) { return v > 0.0; };
  positiveCoefficient.refusal = "Incorrect value for 'coeffCFLcondition' (must be>0)";
  reader.SingleValue({"coeffCFLcondition", "coeffCFLcondition", "coeffCFLcondition"}, ToDouble,
                     positiveCoefficient, [this](double v) { coeffCFLcondition = v; });
  if (numberOfConnections > 0 && !onlyMechanic && coeffCFLcondition > largestStableCFL) {
    std::ostringstream message;
    message << "coeffCFLcondition (" << coeffCFLcondition
            << ") is above the stable limit of the exchange between connected nodes (" << largestStableCFL
            << "): the common step is bounded as with " << largestStableCFL << ".";
    error.WarningOnConsole(message.str());
  }
  // A bound that is not > 0 would let a failing step be retried forever.
  reader.SingleValue({"smallestTimeStep", "smallestTimeStep", "smallestTimeStep"}, ToDouble,
                     MustBe("smallestTimeStep", ">0", [](double v) { return v > 0.0; }),
                     [this](double v) { smallestTimeStep = v; });
  for (Kalinor& node : nodes) node.setSmallestTimeStep(smallestTimeStep);

  Lines const lines = reader.Lines("unstationnaryNucleation");
  if (lines.size() > 1) error.Fatal("unstationnaryNucleation defined twice.");
  if (lines.size() == 1) {
    error.Warning("'unstationnaryNucleation' changed to true in nodeKalinor");
    for (Kalinor& node : nodes) {
      for (Precipitate& precipitate : node.precipitates) precipitate.SetUnstationnaryNucleation(true);
    }
  }
}

void NodeKalinor::InitialMechanics(Kalinor& node) {
  double const T = node.temperature.GetTemperature(node.time);
  // Every node starts its mechanics from its own microstructure (a node
  // property may have given it other phases or distributions), at its own
  // temperature and time.
  node.mechanicalComputation(true, false, 0, node.matrix, node.elements, node.precipitates, T);
}

void NodeKalinor::InitialOutputs(Kalinor& node) {
  node.WriteInitialOutputs();
  node.WriteMechanicalHardeningResults(true, false);
}
