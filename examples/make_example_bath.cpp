// Writes the example's depth grid "Model_Bath.dat" into the working directory: the synthetic slope
// FUNBATH(H1 = 0.3, H2 = 0.5) (3 km to 5 km deep, with its ripple) on the grid that the program derives
// from the "Input.ini" found there. Run it in examples/default.
#include <cstdint>
#include <cstdio>

#include "base/FatalError.hpp"
#include "base/MDCMN.hpp"
#include "base/Settings.hpp"
#include "base/Units.hpp"
#include "io/ReadFile.hpp"
#include "io/RecordGNU.hpp"
#include "model/Func.hpp"

int main() {
  try {
    MDCMN::Shared G;
    MREAD::READINI(G, "Input.ini", 9);
    // The grid and its box exactly as the program derives them.
    tsu::settings::toModelUnits(G);
    G.NX = static_cast<std::int32_t>(tsu::units::nodeQuotient(G.LX, G.DX));
    G.NY = static_cast<std::int32_t>(tsu::units::nodeQuotient(G.LY, G.DY));
    G.XMIN = 0.0;
    G.XMAX = G.LX;
    G.YMIN = 0.0;
    G.YMAX = G.LY;
    G.BATH.allocate(tsu::Bounds{0, G.NX}, tsu::Bounds{0, G.NY});
    MFUNC::FUNBATH(G.LX, G.LY, G.NX, G.NY, 0.3, 0.5, G.BATH);
    std::int32_t ierr = 0;
    MGNU::RECORDGNUFILESMALL(G, 1, "Model_Bath.dat", 14, ierr, G.BATH, G.NX, G.NY);
    if (ierr != 0) std::fprintf(stderr, "cannot write Model_Bath.dat (status %d)\n", ierr);
    return ierr;
  } catch (const tsu::FatalError& e) {
    std::fprintf(stderr, "severe (%d): %s\n", e.number(), e.what());
    return e.number();
  }
}
