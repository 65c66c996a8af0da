#pragma once
// The radial test source, the zeros of J0 and the small congruential generator of the solver studies
// (module MFUNC).
#include <cstdint>

namespace MFUNC {

// Raised-cosine cap of amplitude AMP and radius R0 centred at (LX/2, LY/2); ZMAX is not read.
double MODELINITSURF_NOISELEVXY(double LX, double LY, double ZMAX, double AMP, double R0, double X, double Y);
// The same cap at distance RDIST from its centre; ZMAX is not read.
double MODELINITSURF_NOISELEVR(double ZMAX, double AMP, double R0, double RDIST);

// Zero number K+1 of J0 (K = 0 the first), the midpoint of the 0.001 step in which J0 changes sign.
// K = -1 gives -0.0005; K below -1 stops the run (the search would never end).
double GETROOTJ0(std::int32_t K);

// Next value of the generator, in (-1, 1). Its state lives for the whole process.
double RANDOM(std::int32_t SEED);

namespace testonly {
// Puts the generator back to its start state. For tests only: no part of the program calls it.
void resetRandom();
}  // namespace testonly

}  // namespace MFUNC
