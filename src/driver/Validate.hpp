#pragma once
// Settings that would make a run impossible or undefined are refused here, before any work starts,
// with a message naming the settings and the limit (exit status 1). One checkpoint per stage of MAIN.
#include <cstdint>
#include <string>

#include "base/MDCMN.hpp"

namespace tsu::validate {

// After the conversions of LX, LY, TMAX, DX, DY and RWIN, before the grid arrays are allocated.
// Every quotient that MAIN truncates to an integer is checked here first.
void checkpointA(const MDCMN::Shared& G);

// Once TAU and NT are known (NT has been printed), before the time-dependent arrays are allocated.
// MAXC is the largest wave speed.
void checkpointB(const MDCMN::Shared& G, double MAXC);


}  // namespace tsu::validate
