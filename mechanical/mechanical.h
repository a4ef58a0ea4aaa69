// Mechanical model of one node. The strength and hardening models are not
// available yet: the node refuses every mechanical keyword of the data file,
// so this class carries no data beyond its diagnostics object. It is held by
// value in every node and copied with it.
#pragma once

#include "foundation/error.h"

class Mechanical {
public:
  // An empty model; cannot fail.
  Mechanical();

  Error error;  // receives the fatal errors of the model
};
