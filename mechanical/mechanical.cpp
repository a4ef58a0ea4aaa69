#include "mechanical/mechanical.h"

Mechanical::Mechanical() = default;
