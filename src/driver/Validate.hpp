#pragma once
// Settings that would make a run impossible or undefined are refused here, before any work starts,
// with a message naming the settings and the limit (exit status 1). Two checkpoints: one once the
// settings are read, one once the time step is known.
// G holds the settings in model units; F holds them as Input.ini gave them, for the messages that quote
// a setting as written (a value converted there and back may differ in its last digit).

#include "base/MDCMN.hpp"

namespace tsu::validate {

// Once the settings are in model units, before the grid arrays are allocated. Every quotient that
// MAIN truncates to an integer is checked here first.
void checkpointA(const MDCMN::Shared& G, const MDCMN::Settings& F);

// Once TAU and NT are known (NT has been printed), before the time-dependent arrays are allocated.
// MAXC is the largest wave speed.
void checkpointB(const MDCMN::Shared& G, const MDCMN::Settings& F, double MAXC);

}  // namespace tsu::validate
