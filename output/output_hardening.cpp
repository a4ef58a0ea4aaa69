// Hardening-curves file: the stress-strain curve of a node's hardening
// integration with the hardening variables of its model, one line per
// strain-load point. Values have 6 significant digits whatever
// outputPrecision says; stresses are written in MPa.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mechanical/mechanical.h"
#include "output/output.h"

namespace {

double const toMPa = 1e-6;

// The three column layouts of the file, by hardening model.
struct CurveFamily {
  char const* labels;              // after "time[s] eps[] sig[MPa] "
  std::size_t tableLength;         // values of a table row
  std::vector<std::size_t> stressColumns;  // columns (from 0) of a table row in Pa
  char const* lengthMessage;       // a table row of another length
};

CurveFamily const phenomenological = {
    "yield[MPa] R[MPa] X[MPa] ", 6, {2, 3, 4, 5},
    "In 'ouput.HardeningResults', for this 'hardeningModelChosen' the nb of results must be 6"};
CurveFamily const dislocation = {
    "epsP[] epsPcum[] dislo[m^-2] disloPPT[m^-2] nG[] X_G[MPa] nPPT[] Xppt[MPa] R[MPa] 'fv_bp[0]' "
    "'meanL_bp[0]' 'distanceBetweenPPT[0]'",
    15, {2, 8, 10, 11},
    "In 'ouput.HardeningResults', for this 'hardeningModelChosen' the nb of results must be 15"};
CurveFamily const reversible = {
    "epsP[] epsPcum[] dislo[m^-2] nG[] X_G[MPa] R[MPa] 'fv_bp[0]'", 10, {2, 7, 8},
    "In 'ouput.HardeningResults', for this 'hardeningModelChosen' the nb of results must be 10"};

// Family of a hardening model; none outside 1 to 16.
CurveFamily const* FamilyOf(int model) {
  if (model >= 1 && model <= 8) return &phenomenological;
  if (model >= 9 && model <= 15) return &dislocation;
  if (model == 16) return &reversible;
  return nullptr;
}

// The current state of the model as one line, without its line end: every
// value followed by a blank, two after X_G in the layout of model 16.
std::string CurrentStateLine(CurveFamily const& family, double time, Mechanical const& m) {
  std::ostringstream line;
  auto put = [&line](double value) { line << value << ' '; };
  put(time);
  put(m.GetCurrentStrain());
  put(m.GetCurrentStressMechanic() * toMPa);
  if (&family == &phenomenological) {
    put(m.GetsigmaFlowMicro() * toMPa);
    put(m.GetIsotropHardening() * toMPa);
    put(m.GetKinematicHardening_phenomeno() * toMPa);
  } else if (&family == &dislocation) {
    put(m.Get_epsP());
    put(m.Get_epsPcum());
    put(m.Get_dislo());
    put(m.Get_disloPPT());
    put(m.Get_nG());
    put(m.Get_X_G() * toMPa);
    put(m.Get_n_ppt());
    put(m.Get_Xppt() * toMPa);
    put(m.GetIsotropHardening() * toMPa);
  } else {
    put(m.Get_epsP());
    put(m.Get_epsPcum());
    put(m.Get_dislo());
    put(m.Get_nG());
    put(m.Get_X_G() * toMPa);
    line << ' ';
    put(m.GetIsotropHardening() * toMPa);
  }
  return line.str();
}

}  // namespace

void Output::HardeningResults(bool first, bool final, double const& time,
                              Mechanical const& mechanical, std::size_t const& nodeIndex,
                              std::vector<std::vector<double>> const& rows) {
  std::string const fileName = HardeningFileName(mechanical, nodeIndex);
  int const model = mechanical.GetHardeningModel();
  CurveFamily const* family = FamilyOf(model);
  // Six digits whatever the precision of the tables.
  auto open = [&](std::ofstream& file, bool append) {
    OpenResultFile(file, fileName, append);
    file.precision(6);
  };

  if (first) {
    std::ofstream file;
    open(file, false);
    if (family == nullptr) error.Fatal("hardening model not implemented in 'output.HardeningResults'");
    file << "time[s] eps[] sig[MPa] " << family->labels << std::endl;
    CloseResultFile(file, fileName);
  }

  if (!final) {
    std::ofstream file;
    open(file, true);
    if (family == nullptr) error.Fatal("hardening model not implemented in 'output.HardeningResults'");
    file << CurrentStateLine(*family, time, mechanical) << std::endl;
    CloseResultFile(file, fileName);
  }

  if (final && !first) {
    std::ofstream file;
    open(file, true);
    if (rows.empty()) error.Fatal("In 'Output.HardeningResults': 'nbOfTimesResults' must be >0");
    std::size_t const length = rows[0].size();
    if (length == 0) error.Fatal("In 'Output.HardeningResults': 'nbOfResults' must be >0");
    if (family == nullptr) error.Fatal("This hardening model is not implemented in 'output.HardeningResults'");
    if (length != family->tableLength) error.Fatal(family->lengthMessage);
    // A row shorter than the first would be read past its end.
    for (std::size_t i = 1; i < rows.size(); ++i) {
      if (rows[i].size() != length) {
        error.Fatal("In 'Output.HardeningResults': row " + std::to_string(i) + " holds " +
                    std::to_string(rows[i].size()) + " values instead of " + std::to_string(length));
      }
    }
    for (std::vector<double> const& row : rows) {
      std::vector<double> values = row;
      for (std::size_t column : family->stressColumns) values[column] *= toMPa;
      for (double value : values) file << value << ' ';
      file << std::endl;
    }
    CloseResultFile(file, fileName);
  }
}
