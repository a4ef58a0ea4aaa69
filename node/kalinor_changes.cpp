// Changes of one node made while a run with several nodes is set up: an
// element, a precipitate phase or a diffusion boost replaced by name, and the
// matrix replaced from a file of its own.
#include <fstream>
#include <set>

#include "node/kalinor.h"

namespace {

// A fresh entry takes over what the node's set-up gave the entry it
// replaces: its mass balance and the factor on its diffusion coefficient,
// which the exchange between nodes divides out again.
void KeepSettings(Element& fresh, Element const& replaced) {
  if (!replaced.GetSimplifiedMassBalance()) fresh.SetImprovedMassBalance();
  fresh.SetInflateDiffusionCoeff(replaced.GetInflateDiffusionCoeff());
}

std::string TokenOrEmpty(std::vector<std::string> const& line, std::size_t i) {
  return i < line.size() ? line[i] : std::string();
}

}  // namespace

void Kalinor::ChangeElement(std::vector<std::string> const& tokens, std::size_t line) {
  std::string const name = TokenOrEmpty(tokens, 1);
  std::size_t k = 0;
  while (k < elements.size() && elements[k].GetName() != name) ++k;
  if (k == elements.size())
    error.Fatal("name of Element for current node not defined in elements list." + AtLine(line, Quoted(name)));

  Element fresh(tokens, static_cast<int>(k), line);
  KeepSettings(fresh, elements[k]);
  elements[k] = fresh;

  if (elements.back().GetName() != matrix.GetName())
    error.Fatal("Incorrect position of the matrix in the list of elements.");
  // A line naming the matrix itself is only checked: the matrix entry
  // always follows from the other entries.
  Element const former = elements.back();
  elements.pop_back();
  Element entry = MatrixEntry(elements);
  KeepSettings(entry, former);
  elements.push_back(entry);
}

void Kalinor::ChangePrecipitate(std::vector<std::string>& tokens, std::size_t line) {
  std::string const name = TokenOrEmpty(tokens, 1);
  std::size_t k = 0;
  while (k < precipitates.size() && precipitates[k].GetName() != name) ++k;
  if (k == precipitates.size())
    error.Fatal("name of Precipitate for current node not defined in precipitates list." +
                AtLine(line, Quoted(name)));

  // Defined on the element list as it stands, so that an element changed
  // before is seen; the data file's settings of the phase carry over.
  Precipitate fresh(elements);
  fresh.DefinePrecipitate(tokens, line);
  fresh.CopySettings(precipitates[k]);
  precipitates[k] = fresh;
}

void Kalinor::ChangeBoostPrecipitateDiffusion(std::vector<std::string> const& tokens, std::size_t line) {
  std::string const name = TokenOrEmpty(tokens, 1);
  for (Precipitate& precipitate : precipitates) {
    if (precipitate.GetName() != name) continue;
    precipitate.SetBoostPrecipitateDiffusion(NumberOf("boostPrecipitateDiffusion", TokenOrEmpty(tokens, 2), line));
    return;
  }
  error.Fatal("name of Precipitate in boostPrecipitateDiffusion for current node not defined in "
              "precipitates list." + AtLine(line, Quoted(name)));
}

void Kalinor::ChangeMatrixAndAssiocedElemPreci(bool reportNoPrecipitation,
                                                std::string const& fileOfNewMatrix,
                                                std::size_t firstNode, std::size_t lastNode) {
  std::string const& file = fileOfNewMatrix;
  std::string const range = std::to_string(firstNode) + " : " + std::to_string(lastNode);
  std::vector<Element> const former = elements;
  elements.clear();
  precipitates.clear();

  // The lines of the file whose first token is one of keywords, in file
  // order; the reading stops after a line whose first token is stopAt.
  using Lines = std::vector<std::vector<std::string>>;
  auto collect = [&](std::string const& missing, std::set<std::string> const& keywords,
                     std::string const& stopAt) {
    std::ifstream stream(file);
    if (!stream.is_open()) error.Fatal(missing);
    Lines lines;
    std::string text;
    std::vector<std::string> tokens;
    while (std::getline(stream, text)) {
      input.Parse(text, tokens);
      if (tokens.empty() || keywords.count(tokens[0]) == 0) continue;
      lines.push_back(tokens);
      if (tokens[0] == stopAt) break;
    }
    return lines;
  };

  Lines const matrixLines = collect("File " + file + " not found", {"matrix"}, "");
  if (matrixLines.size() != 1)
    error.Fatal("We must have 1matrix in file '" + file + "' that redifined matrix '" + matrix.GetName() + "'");
  std::vector<std::string> const& matrixLine = matrixLines[0];
  if (matrixLine.size() != 5) error.Fatal("In file '" + file + "' matrix can have only 4arguments");
  std::string const newMatrix = matrixLine[1];
  if (newMatrix == matrix.GetName()) error.Fatal("Our new matrix must be different as current");
  bool known = false;
  for (Element const& element : former) known = known || element.GetName() == newMatrix;
  if (!known)
    error.Fatal("Our new matrix " + newMatrix + " in '" + file + "' isn't defined in the initialDataBase");
  // The solid-solution atomic volume, its switch and the node volume stay.
  matrix.SetName(newMatrix);
  matrix.SetLatticeParameter(NumberOf("matrix", matrixLine[2]));
  matrix.SetAtomicVolume(NumberOf("matrix", matrixLine[3]));
  matrix.SetMolarMass(NumberOf("matrix", matrixLine[4]));

  Lines const elementLines = collect("File '" + file + "' not found", {"element"}, "");
  if (elementLines.size() + 1 != former.size())
    error.Fatal("In file '" + file + "' we must have the same number of elements according to initial inputFile");
  std::set<std::string> listed;
  for (std::size_t i = 0; i < elementLines.size(); ++i) {
    std::vector<std::string> const& line = elementLines[i];
    std::string const name = TokenOrEmpty(line, 1);
    if (line.size() != 6)
      error.Fatal("In file '" + file + "' element '" + name + "' can have only 5arguments");
    bool found = false;
    for (Element const& element : former) found = found || element.GetName() == name;
    if (!found)
      error.Fatal("We haven't found this corresponding element '" + name + "' (compare 'input file' and '" +
                  file + "')");
    // A name twice, or the matrix among the solutes, would count one
    // element twice in every balance.
    if (name == newMatrix) error.Fatal("In file '" + file + "' element '" + name + "' is the new matrix");
    if (!listed.insert(name).second) error.Fatal("In file '" + file + "' element '" + name + "' defined twice");
    elements.push_back(Element(line, static_cast<int>(i)));
  }
  elements.push_back(MatrixEntry(elements));

  Lines const phaseLines =
      collect("File " + file + " not found", {"precipitate", "noPrecipitation"}, "noPrecipitation");
  if (!phaseLines.empty() && phaseLines.back()[0] == "noPrecipitation") {
    if (reportNoPrecipitation) error.Warning("No precitation at nodes " + range);
    return;
  }
  // The name reported is the first, in file order, that stands twice.
  std::multiset<std::string> names;
  for (std::vector<std::string> const& line : phaseLines) names.insert(TokenOrEmpty(line, 1));
  for (std::vector<std::string> const& line : phaseLines) {
    std::string const name = TokenOrEmpty(line, 1);
    if (names.count(name) > 1) error.Fatal("In file '" + file + "' precipitate '" + name + "' defined twice");
  }
  for (std::vector<std::string> line : phaseLines) {
    if (line.size() < 10)
      error.Fatal("In file '" + file + "' insufficient number of arguments for precipitate " +
                  TokenOrEmpty(line, 1));
    Precipitate precipitate(elements);
    precipitate.DefinePrecipitate(line);
    precipitates.push_back(precipitate);
  }
}
