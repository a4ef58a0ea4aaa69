// Mechanical results file: one row of strength contributions (MPa) with every
// thermodynamic row of the node, and under strong coupling the hardening
// state. The values are read from the node's Mechanical through its getters.
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "alloy/element.h"
#include "alloy/precipitate.h"
#include "foundation/number_text.h"
#include "mechanical/mechanical.h"
#include "output/output.h"

namespace {

// Stresses are held in Pa and multiplied by this for the file; for example 250e6 Pa becomes 250
// MPa.
double const toMPa = 1e-6;

// A header value or a hardening value: six significant digits whatever the
// precision of the table.
std::string SixDigits(double value) {
  // A fresh stream has the default precision of 6 significant digits, so none is set; for example
  // 0.000123456789 prints as 0.000123457.
  std::ostringstream text;
  text << value;
  return text.str();
}

// Titles and current values of the hardening columns of a hardening model's
// family; false for a model outside 1 to 16.
bool HardeningColumns(Mechanical const& m, int model, std::string& titles,
                      std::vector<double>& values) {
  // The three model ranges are those of FamilyOf in output_hardening.cpp, so a model has hardening
  // columns here exactly when it has a hardening-curves layout.
  if (model >= 1 && model <= 8) {
    titles = "strain[] flowStress[MPa] isotropHard[MPa] kinematicHard[MPa]";
    // Four values for the four titles. Unlike the hardening-curves file, this family leads with
    // the strain and flow stress.
    values = {m.GetCurrentStrain(), m.GetCurrentStressMechanic() * toMPa,
              m.GetIsotropHardening() * toMPa, m.GetKinematicHardening_phenomeno() * toMPa};
  } else if (model >= 9 && model <= 15) {
    titles = "epsP[] epsPcum[] dislo[m^-2] disloPPT[m^-2] nG[] X_G[MPa] nPPT[] Xppt[MPa] R[MPa]";
    // Nine values in the order of the nine titles; the counts must stay equal or rows would no
    // longer line up under the header.
    values = {m.Get_epsP(),  m.Get_epsPcum(),          m.Get_dislo(),
              m.Get_disloPPT(), m.Get_nG(),            m.Get_X_G() * toMPa,
              m.Get_n_ppt(), m.Get_Xppt() * toMPa,     m.GetIsotropHardening() * toMPa};
  } else if (model == 16) {
    titles = "epsP[] epsPcum[] dislo[m^-2] nG[] X_G[MPa] R[MPa]";
    values = {m.Get_epsP(), m.Get_epsPcum(),       m.Get_dislo(),
              m.Get_nG(),   m.Get_X_G() * toMPa,   m.GetIsotropHardening() * toMPa};
  } else {
    // On an unknown model, titles and values are left as the caller passed them.
    return false;
  }
  return true;
}

}  // namespace

void Output::TimeStepMechanicalResults(double const& time, double const& timeStep,
                                       double const& T, Mechanical const& mechanical,
                                       std::vector<Element> const& elements,
                                       std::vector<Precipitate> const& precipitates,
                                       std::size_t const& nodeIndex) {
  // For node 3 the name is thermoFileName followed by "Mechanic_3.dat", next to the thermodynamic
  // file of the same node.
  std::string const fileName = thermoFileName + "Mechanic_" + std::to_string(nodeIndex) + ".dat";
  bool const coupled = mechanical.GetMechanicalHardeningCoupling();
  int const hardeningModel = mechanical.GetHardeningModel();
  std::string hardeningTitles;
  std::vector<double> hardeningValues;
  // One message serves both the header and the row, which each check the model.
  auto refuseHardeningModel = [this]() {
    error.Fatal("hardening model not implemented in 'output.TimeStepMechanicalResults'");
  };

  // TimeStepOutput clears firstThermoWrite only after this call, so this header is written in the
  // same call as the thermodynamic header.
  if (firstThermoWrite) {
    std::ofstream header;
    OpenResultFile(header, fileName, false);
    header << "Initial yield='" << SixDigits(mechanical.GetInitialYield()) << "'" << std::endl;

    // Indices of the elements whose solid-solution constant counts; only these are named in the
    // header.
    std::vector<std::size_t> contributing;
    for (std::size_t j = 0; j < elements.size(); ++j) {
      // A constant not above the machine epsilon (or not a number) adds nothing.
      if (std::fabs(mechanical.GetSSconstantI(j)) > std::numeric_limits<double>::epsilon())
        contributing.push_back(j);
    }
    header << "Elements SS contribution: ";
    if (contributing.empty()) header << "no SS contribution";
    for (std::size_t j : contributing)
      header << elements[j].GetName() << " [" << mechanical.GetSSunitI(j) << "] ";
    // A non-empty list ends with two blanks before the line end.
    if (!contributing.empty()) header << " ";
    header << std::endl;

    if (!precipitates.empty()) {
      header << "Precipitates: ";
      // The last precipitate is written apart from the others, with the " Rc=" label and the "[m]"
      // unit.
      std::size_t const last = precipitates.size() - 1;
      for (std::size_t i = 0; i < last; ++i)
        header << precipitates[i].GetName() << " " << SixDigits(mechanical.GetTransitionRadiusI(i));
      header << precipitates[last].GetName() << " Rc=" << SixDigits(mechanical.GetTransitionRadiusI(last))
             << "[m]" << std::endl;
    }

    // The title order must match the row below: eight fixed columns, then one group per kind of
    // precipitate stress with one column per precipitate, then the hardening columns.
    header << "t[s] dt[s] T[K] SigmaDislo[MPa] SigmaSS[MPa] SigmaGrain[MPa] SigmaPreciTOT[MPa] "
              "sigmaFlowMicro[MPa] ";
    for (Precipitate const& precipitate : precipitates) header << "sigma" << precipitate.GetName() << "[MPa] ";
    for (Precipitate const& precipitate : precipitates) header << "sigma" << precipitate.GetName() << "_sh[MPa] ";
    for (Precipitate const& precipitate : precipitates) header << "sigma" << precipitate.GetName() << "_bp[MPa] ";
    // Here only the titles are used; the values are fetched again when the row is built.
    if (coupled) {
      if (!HardeningColumns(mechanical, hardeningModel, hardeningTitles, hardeningValues))
        refuseHardeningModel();
      header << hardeningTitles;
    }
    header << std::endl;
    CloseResultFile(header, fileName);
  }

  std::ofstream row;
  OpenResultFile(row, fileName, true);
  // The row is composed in a string and written at once; each value is
  // followed by a blank.
  std::string& text = rowText;
  // rowText is a member buffer reused from call to call, so it is emptied first or the previous
  // row would be written again.
  text.clear();
  int const precision = StreamPrecision();
  auto value = [&text](double number, int digits) {
    AppendNumber(text, number, digits);
    text += ' ';
  };
  // Same order as the eight fixed titles of the header.
  for (double number : {time, timeStep, T, mechanical.GetSigmaDislo() * toMPa, mechanical.GetSigmaSS() * toMPa,
                        mechanical.GetSigmaGrain() * toMPa, mechanical.GetSigmaPreci() * toMPa,
                        mechanical.GetsigmaFlowMicro() * toMPa}) {
    value(number, precision);
  }
  for (std::size_t i = 0; i < precipitates.size(); ++i) value(mechanical.GetSigmaPreciI(i) * toMPa, precision);
  for (std::size_t i = 0; i < precipitates.size(); ++i) value(mechanical.GetSigmaPreciIsh(i) * toMPa, precision);
  for (std::size_t i = 0; i < precipitates.size(); ++i) value(mechanical.GetSigmaPreciIbp(i) * toMPa, precision);
  if (coupled) {
    // The current hardening state of this time step, in the order of hardeningTitles.
    if (!HardeningColumns(mechanical, hardeningModel, hardeningTitles, hardeningValues))
      refuseHardeningModel();
    // Six significant digits, as SixDigits.
    for (double number : hardeningValues) value(number, 6);
  }
  text += '\n';
  // One write per row, so the file never holds half a composed row.
  row.write(text.data(), static_cast<std::streamsize>(text.size()));
  CloseResultFile(row, fileName);
}
