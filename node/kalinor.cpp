#include "node/kalinor.h"

Kalinor::Kalinor() = default;

void Kalinor::Initialize(std::string const& dataFile) {
  // The order carries the dependencies: notVerbose first (it mutes every
  // later confirmation), the complete element list before the precipitates,
  // the precipitates before the distributions and output selections that
  // name them, and every input before the initial state.
  InitializeMatrixAndElementsAndGeneral(dataFile);
  InitializePrecipitates(dataFile);
  InitializeTemperature(dataFile);
  InitializeDistribution(dataFile);
  InitializeOutputsData(dataFile);
  InitializeOptions(dataFile);
  InitializeThermodynamicData();
  InitializeMechanical(dataFile);
}

void Kalinor::setNodeIndex(std::size_t const& index) { nodeIndex = index; }
void Kalinor::setXPos(double const& x) { xPos = x; }
void Kalinor::setYPos(double const& y) { yPos = y; }
void Kalinor::setZPos(double const& z) { zPos = z; }

void Kalinor::setVolume(double const& value) {
  volume = value;
  for (Precipitate& precipitate : precipitates) precipitate.SetVolumeNode(value);
  matrix.SetVolumeNode(value);
}

double Kalinor::getVolume() const { return volume; }
