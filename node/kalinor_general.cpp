/*
 * Reads the node's general keywords from the data file: output verbosity, the time-step criterion,
 * the matrix, the elements with the matrix appended as a last element, and the mass-balance and
 * diffusion-factor options. notVerbose is read first because every later message tests it. The
 * matrix entry is added before the duplicate-name check and the mass-balance switch, so both of
 * them reach it. MatrixEntry also serves whenever the element list is rebuilt, and
 * RefuseImmobileHeldSolutes checks the finished element and precipitate lists together.
 */
#include <iostream>
#include <sstream>

#include "node/kalinor.h"
#include "node/keyword_reader.h"

namespace {

// True when the data file sets timeStepManagement 1 as its reader will take
// it; any other line leaves mode 3 or is refused by that reader.
bool ModeOneGiven(KeywordReader& reader) {
  // Only a single line whose first argument reads as a finite number equal to 1 gives true; two
  // lines, a bare keyword or a non-numeric argument give false.
  std::vector<std::vector<std::string>> const lines = reader.Lines("timeStepManagement");
  double mode = 0.0;
  return lines.size() == 1 && lines[0].size() >= 2 && ReadFiniteNumber(lines[0][1], mode) && mode == 1.0;
}

}  // namespace

void Kalinor::RefuseImmobileHeldSolutes(bool withNode) const {
  // The matrix entry, last, has D0 = 0 by construction.
  for (std::size_t k = 0; k + 1 < elements.size(); ++k) {
    Element const& element = elements[k];
    // Only elements with a zero D0 are examined. The first precipitate found holding a positive
    // amount of such an element stops the run, and the message names the element, the phase and,
    // when withNode is set, the node.
    if (element.GetDiffusionD0() != 0.0) continue;
    for (Precipitate const& precipitate : precipitates) {
      if (!(precipitate.GetThisElementChemistry(element.GetName()) > 0.0)) continue;
      error.Fatal("Invalid diffusion D0 for element: " + element.GetName() +
                  (withNode ? " at node " + std::to_string(nodeIndex) : std::string()) +
                  " (element line: D0 = 0; it must be > 0 m2/s, as precipitate " + precipitate.GetName() +
                  " holds it)");
    }
  }
}

Element Kalinor::MatrixEntry(std::vector<Element> const& others) const {
  // Built like an element line, its two numbers written with a text
  // stream's default six significant digits.
  double content = 100.0;
  // The matrix takes the remainder to 100 wt%: with solutes at 1.2 and 0.5 wt% its content is
  // 98.3.
  for (Element const& element : others) content -= element.GetContentWtPc();
  std::ostringstream contentText;
  contentText << content;
  std::ostringstream molarMassText;
  molarMassText << matrix.GetMolarMass();
  std::vector<std::string> const line = {"element", matrix.GetName(), contentText.str(),
                                         molarMassText.str(), "0", "0"};
  // Its index is the number of other entries, so the entry is valid only when pushed after all of
  // them.
  return Element(line, static_cast<int>(others.size()));
}

void Kalinor::InitializeMatrixAndElementsAndGeneral(std::string const& dataFile) {
  KeywordReader reader(input, error, dataFile, notVerbose);

  // A bare notVerbose line silences the OK messages below; a second line is refused.
  std::vector<std::vector<std::string>> lines = reader.Lines("notVerbose");
  if (lines.size() > 1) error.Fatal("notVerbose defined twice.");
  notVerbose = (lines.size() == 1);

  lines = reader.Lines("criterion");
  if (lines.size() > 1) error.Fatal("criterion defined twice.");
  if (lines.size() == 1) {
    if (lines[0].size() != 2) error.Fatal("criterion must have 1 argument." + AtLine(reader.LineNumber(0)));
    // Only these four spellings are accepted: Rstar gives criterion 1 and solContent gives
    // criterion 2.
    std::string const& word = lines[0][1];
    if (word == "Rstar" || word == "rstar")
      criterion = 1;
    else if (word == "solContent" || word == "solcontent")
      criterion = 2;
    else
      error.Fatal("This criterion is not active (valid: Rstar, rstar, solContent, solcontent)" +
                  AtLine(reader.LineNumber(0), Quoted(word)));
    // Printed whatever notVerbose says. Mode 1 judges the steps by the
    // critical radii whatever this line says, and the echo tells what the
    // run uses.
    std::size_t const number = reader.LineNumber(0);
    if (criterion == 2 && ModeOneGiven(reader)) {
      std::cout << "criterion is:Rstar" << '\n';
      error.WarningOnConsole("timeStepManagement 1 judges the steps by the critical radii, so the run uses "
                             "criterion Rstar, not " + word + AtLine(number));
    } else {
      std::cout << "criterion is:" << word << '\n';
    }
  }

  lines = reader.Lines("matrix", false);
  if (lines.size() > 1) error.Fatal("More than one matrix information given");
  // The line holds the keyword and four values, so it has five tokens.
  if (lines[0].size() != 5)
    error.Fatal("matrix command needs 4 arguments and " + std::to_string(lines[0].size() - 1) +
                " were given." + AtLine(reader.LineNumber(0)));
  matrix.DefineMatrix(lines[0], reader.LineNumber(0));

  lines = reader.Lines("noVatSS");
  if (lines.size() > 1) error.Fatal("noVatSS defined twice.");
  if (lines.size() == 1) {
    if (lines[0].size() > 1)
      error.Warning("No arguments necessary for noVatSS, extra arguments are neglected.");
    matrix.setVatSSbool(false);
    if (!notVerbose) std::cout << "No computation of VatSS the choice is always VatSS=VatM" << '\n';
  }
  if (!notVerbose) std::cout << "Matrix: OK" << '\n';

  lines = reader.Lines("element", false);
  if (!notVerbose) std::cout << lines.size() << " elements defined in the data file." << '\n';
  elements.clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> const& line = lines[i];
    if (line.size() != 6)
      error.Fatal("element command needs 5 arguments and " + std::to_string(line.size() - 1) +
                  " were given for element " + (line.size() > 1 ? line[1] : std::string()) +
                  AtLine(reader.LineNumber(i)));
    // Each element keeps its position among the element lines as its index and its data-file line
    // for messages.
    elements.push_back(Element(line, static_cast<int>(i), reader.LineNumber(i)));
    if (!notVerbose) std::cout << "Element " << elements.back().GetName() << ": OK" << '\n';
  }

  // Appended after all element lines, so that its content subtracts every solute and its index
  // follows theirs.
  elements.push_back(MatrixEntry(elements));
  if (!notVerbose) std::cout << "Matrix added to list of Elements" << '\n';

  // The check runs over the matrix entry too, so an element line naming the matrix is refused
  // here.
  for (std::size_t i = 0; i + 1 < elements.size(); ++i)
    for (std::size_t j = i + 1; j < elements.size(); ++j)
      if (elements[i].GetName() == elements[j].GetName())
        error.Fatal("element " + elements[i].GetName() + " defined twice.");

  lines = reader.Lines("improvedMassBalance");
  if (lines.size() > 1) error.Fatal("improvedMassBalance defined twice.");
  if (lines.size() == 1) {
    if (lines[0].size() > 1)
      error.Warning("No arguements necessary for improvedMassBalance, extra arguments are neglected.");
    // Applied after the matrix entry exists, so it switches the matrix as well;
    // simplifiedMassBalance keeps the node-wide setting.
    for (Element& element : elements) element.SetImprovedMassBalance();
    if (!notVerbose) std::cout << "Use of improved mass balance." << '\n';
    simplifiedMassBalance = false;
  }

  lines = reader.Lines("inflateDiffusionCoeff");
  // The limit counts the matrix entry, so one line per element plus one is allowed.
  if (lines.size() > elements.size())
    error.Fatal("nb of inflateDiffusionCoeff cannot be greather than nbOfElement.");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> const& line = lines[i];
    std::size_t const number = reader.LineNumber(i);
    // A line without its factor cannot be applied.
    if (line.size() < 3)
      error.Fatal("Too low nb of arguments defined for inflateDiffusionCoeff (2 required)." + AtLine(number));
    std::string const& name = line[1];
    if (line.size() > 3)
      error.Warning("Too many arguments defined for inflateDiffusionCoeff (element " + name +
                    " only the 2 first are taken into account.");
    double const factor = NumberOf("inflateDiffusionCoeff", line[2], number);
    // The solute exchange between nodes divides the coefficient by it again.
    if (!(factor > 0.0))
      error.Fatal("Incorrect value for inflateDiffusionCoeff (must be >0)" + AtLine(number, Quoted(line[2])));
    bool found = false;
    // Names are unique by now, so at most one entry, possibly the matrix, gets the factor; a
    // repeated line for the same element leaves the last factor.
    for (Element& element : elements) {
      if (element.GetName() == name) {
        element.SetInflateDiffusionCoeff(factor);
        found = true;
      }
    }
    if (!found) error.Fatal("inflateDiffusionCoeff: this element " + name + " was not found" + AtLine(number));
    if (!notVerbose)
      std::cout << "inflateDiffusionCoeff changed to: " << line[2] << " for element " << name
                << '\n';
  }
}
