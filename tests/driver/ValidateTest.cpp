#include <gtest/gtest.h>

#include <string>

#include "base/FatalError.hpp"
#include "base/Platform.hpp"
#include "base/Settings.hpp"
#include "driver/Validate.hpp"

namespace {

// A small grid that holds the plot windows, settings as Input.ini gives them: 60 km by 100 km, 2 km
// steps, a station window of one step, one update of the reconstruction.
MDCMN::Shared smallGrid() {
  MDCMN::Shared G;
  G.LX = 60;
  G.LY = 100;
  G.DX = G.DY = 2000;
  G.TMAX = 100;
  G.RWIN = 2000;
  G.MAXITER = 1;
  return G;
}

// The refusal message of a checkpoint run as MAIN runs it, on the settings in model units, or "".
template <class Check>
std::string refusal(Check check, MDCMN::Shared G) {
  const MDCMN::Settings asRead = G;
  tsu::settings::toModelUnits(G);
  try {
    check(G, asRead);
  } catch (const tsu::FatalError& e) {
    EXPECT_EQ(e.number(), 1) << e.what();
    return e.what();
  }
  return "";
}

}  // namespace

TEST(Validate, StationCountThatNoRunCouldHoldIsRefusedBeforeTheGrid) {
  // FCOORD comes with the grid arrays; the station windows of even the shortest run (three time
  // levels) would need terabytes, so nothing may be allocated for this count.
  MDCMN::Shared G = smallGrid();
  EXPECT_EQ(refusal(tsu::validate::checkpointA, G), "");
  G.DART_X1 = 10;  // a station line inside the grid (km)
  G.DART_Y1 = 20;
  G.DART_X2 = 50;
  G.DART_Y2 = 80;
  G.NS = 3;
  EXPECT_EQ(refusal(tsu::validate::checkpointA, G), "");
  G.NS = 999999999;
  EXPECT_NE(refusal(tsu::validate::checkpointA, G).find("NS = 999999999 stations"), std::string::npos);
}

TEST(Validate, TimeLevelsMustLeaveRoomForTheLastIndex) {
  // NT + 1 time levels are counted in 32 bits by every time loop.
  MDCMN::Shared G = smallGrid();
  G.NX = 30;
  G.NY = 50;
  G.MX = G.MY = 4;
  G.TAU = 1.0;
  G.TMAX = 214748364650;  // s: TMAX/TAU = 2147483646.5 in model units
  G.NT = 2147483646;
  const auto checkB = [](const MDCMN::Shared& g, const MDCMN::Settings& f) { tsu::validate::checkpointB(g, f, 1.0); };
  if (tsu::sys::physicalMemory() > 17.3e9) {  // 17.2 GB of series
    EXPECT_EQ(refusal(checkB, G), "");
  }
  G.TMAX = 214748364750;
  G.NT = 2147483647;
  EXPECT_NE(refusal(checkB, G).find("no valid number of time levels"), std::string::npos);
}
