#pragma once
// The shared model data of one run: settings, derived sizes, grid box, status values, times and the
// shared arrays, all zero or unallocated at the start. MAIN owns one and hands it to what needs it.
#include <cstdint>

#include "base/Array.hpp"

namespace MDCMN {

using tsu::Field2D;
using tsu::IntArray1;
using tsu::Profile1D;
using tsu::SingularValueTable;
using tsu::StationCoords;
using tsu::StationSeries;
using tsu::StationWindows;

// The scalar settings of Input.ini (the K values are the shared array K_IND): file units as read,
// model units once MAIN has converted them.
struct Settings {
  double LX = 0, LY = 0, TMAX = 0, DX = 0, DY = 0;
  double SRC_AMP_UP = 0, SRC_AMP_DOWN = 0, SRC_WIDTH_UP = 0, SRC_WIDTH_DOWN = 0;
  double SRC_Y_SOUTH = 0, SRC_Y_NORTH = 0, SRC_Y_TAPER = 0;
  std::int32_t SMOOTH_FLAG = 0, DART_FLAG = 0, DIRICHLET_FLAG = 0, COMMON_FLAG = 0, NS = 0;
  double RWIN = 0;
  double DART_X1 = 0, DART_Y1 = 0, DART_X2 = 0, DART_Y2 = 0;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::int32_t NOISE_PCT = 0;
  double APP_AMP_UP = 0, APP_AMP_DOWN = 0, APP_WIDTH_UP = 0, APP_WIDTH_DOWN = 0;
  double APP_Y_SOUTH = 0, APP_Y_NORTH = 0, APP_Y_TAPER = 0;
  std::int32_t MAXITER = 0, NK = 0;
};

struct Shared : Settings {
  // Derived sizes, grid box and steps.
  std::int32_t NX = 0, NY = 0, NT = 0, MX = 0, MY = 0, NSV = 0, MDIR = 0;
  double XMIN = 0, XMAX = 0, YMIN = 0, YMAX = 0, ZMIN = 0, ZMAX = 0;
  double TAU = 0;

  // Status values, times and work values.
  std::int32_t INFO = 0, IERR1 = 0, IERR2 = 0;
  std::int32_t START_TIME[4] = {0, 0, 0, 0};
  std::int32_t END_TIME[4] = {0, 0, 0, 0};
  double SCRATCH = 0;

  // Shared arrays.
  IntArray1 K_IND{"K_IND"};
  Field2D BATH{"BATH"}, C{"C"};
  Profile1D C1D{"C1D"};
  Field2D Q_EXACT{"Q_EXACT"}, Q_APPROX{"Q_APPROX"};
  Profile1D Q1D{"Q1D"};
  StationCoords FCOORD{"FCOORD"};
  StationSeries F_EXACT{"F_EXACT"};
  Profile1D F_EXACTHELP{"F_EXACTHELP"};
  StationSeries FREAL{"FREAL"};
  StationWindows ETA{"ETA"};
  Field2D ETAT_DIRICHLET{"ETAT_DIRICHLET"}, F_EXACT_DIRICHLET{"F_EXACT_DIRICHLET"};
  SingularValueTable SV_DART{"SV_DART"}, SV_DIR{"SV_DIR"}, SV_COMMON{"SV_COMMON"};
};

}  // namespace MDCMN
