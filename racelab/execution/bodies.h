#pragma once

// The workers' bodies that mutu and galmee run, instantiated on the traced
// types with the traced twin of each program's own guard (arraydemo/
// guards.h), so that what racelab shows of a program is what it does.

#include "execution/traced.h"

namespace racelab {

Bodies UnguardedBodies();  // galmee's
Bodies GuardedBodies();    // mutu's

}  // namespace racelab
