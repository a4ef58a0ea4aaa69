// The fatal messages over a node's state that its trial step and its
// acceptance test share.
#pragma once

#include <cstddef>
#include <sstream>
#include <string>

#include "foundation/error.h"
#include "foundation/number_text.h"

// "<quantity> <violation> (<value>)", the value in full: in six digits a
// content of 1.0000001 would read as 1, inside the range it is out of.
inline std::string Quantity(std::string const& quantity, std::string const& violation, double value) {
  return quantity + ' ' + violation + " (" + ExactNumber(value) + ")";
}

// Ends the run over the state of a node: "Node <i> at time <t> s: <what>".
[[noreturn]] inline void NodeFatal(Error const& error, std::size_t nodeIndex, double time,
                                   std::string const& what) {
  std::ostringstream message;
  message << "Node " << nodeIndex << " at time " << time << " s: " << what;
  error.Fatal(message.str());
}

// What usually drives a step out of the physical range: diffusion or
// interface energies off by the factor of a unit, or a huge diffusion boost.
inline constexpr char const* kKineticsHint =
    "check the units of the element and precipitate lines: Q in J/mol, D0 in m2/s, energies in J/m2, "
    "and the factors of boostPrecipitateDiffusion and inflateDiffusionCoeff";
