// Whether the physical invariants of the nodes' states are checked: always,
// but in the build with which the benchmark measures what the checks cost.
#pragma once

#ifdef KALINOR_NO_INVARIANT_CHECKS
inline constexpr bool kInvariantChecks = false;
#else
inline constexpr bool kInvariantChecks = true;
#endif
