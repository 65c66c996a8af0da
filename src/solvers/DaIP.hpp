#pragma once
// Wave propagation solvers (module MDAIP): the direct problem and the two conjugate problems on the
// grid wave scheme. Each reads XMIN and YMIN from the run's shared data. The last argument is an
// optional workspace that a caller solving many times on one grid keeps alive across calls; without
// it each call allocates its own work arrays.
#include <cstdint>
#include <initializer_list>

#include "base/Array.hpp"
#include "base/MDCMN.hpp"
#include "solvers/Scheme.hpp"

namespace MDAIP {

using tsu::AdjointField;
using tsu::Field2D;
using tsu::StationCoords;
using tsu::StationSeries;
using tsu::StationWindows;

// Direct problem: propagates Q_ (zero initial velocity) over levels 0..NT and records the station
// windows ETA_ of every level, the final-time field ETAT_DIRICHLET inside the rectangle X1..X2 by
// Y1..Y2 (ZMAX elsewhere) and the series FS_ at every station cell. RWIN is not read.
// Needs NT >= 2 and every station window inside the grid; otherwise the run stops (status 1).
void SOLVEDIRPR(const MDCMN::Shared& G, double DX, double DY, double TAU, std::int32_t NX, std::int32_t NY,
                std::int32_t NT, std::int32_t NS, double RWIN, const Field2D& C_, double ZMAX, const Field2D& Q_,
                const StationCoords& XY_, std::int32_t MX, std::int32_t MY, StationWindows& ETA_, double X1,
                double Y1, double X2, double Y2, Field2D& ETAT_DIRICHLET, StationSeries& FS_, Workspace& W);
void SOLVEDIRPR(const MDCMN::Shared& G, double DX, double DY, double TAU, std::int32_t NX, std::int32_t NY,
                std::int32_t NT, std::int32_t NS, double RWIN, const Field2D& C_, double ZMAX, const Field2D& Q_,
                const StationCoords& XY_, std::int32_t MX, std::int32_t MY, StationWindows& ETA_, double X1,
                double Y1, double X2, double Y2, Field2D& ETAT_DIRICHLET, StationSeries& FS_);

// Conjugate problem for the station records F_EXACT: turns ETA_ (the windows of the latest direct
// solve) into residual windows and solves backward with them as sources. On return levels 0 and 1
// of PSI_ hold the solution at t = 0, level 2 at t = TAU. F_EXACT is not changed. A record with no
// sample different from ZMAX contributes nothing.
void SOLVECONJPR(const MDCMN::Shared& G, double DX, double DY, double TAU, std::int32_t NX, std::int32_t NY,
                 std::int32_t NT, std::int32_t NS, const Field2D& C_, double ZMAX, const StationSeries& F_EXACT,
                 const StationCoords& XY_, std::int32_t MX, std::int32_t MY, StationWindows& ETA_,
                 AdjointField& PSI_, Workspace& W);
void SOLVECONJPR(const MDCMN::Shared& G, double DX, double DY, double TAU, std::int32_t NX, std::int32_t NY,
                 std::int32_t NT, std::int32_t NS, const Field2D& C_, double ZMAX, const StationSeries& F_EXACT,
                 const StationCoords& XY_, std::int32_t MX, std::int32_t MY, StationWindows& ETA_,
                 AdjointField& PSI_);

// Conjugate problem for the final-time field F_EXACT against the model's ETA_ inside the rectangle:
// started from minus 2*TAU times their difference, solved backward without sources. Levels of PSI_
// on return as for SOLVECONJPR; no input is changed. ZMAX is not read.
void SOLVECONJPR4DIRICHLET(const MDCMN::Shared& G, double DX, double DY, double TAU, std::int32_t NX,
                           std::int32_t NY, std::int32_t NT, const Field2D& C_, double ZMAX, double X1, double Y1,
                           double X2, double Y2, const Field2D& F_EXACT, const Field2D& ETA_, AdjointField& PSI_,
                           Workspace& W);
void SOLVECONJPR4DIRICHLET(const MDCMN::Shared& G, double DX, double DY, double TAU, std::int32_t NX,
                           std::int32_t NY, std::int32_t NT, const Field2D& C_, double ZMAX, double X1, double Y1,
                           double X2, double Y2, const Field2D& F_EXACT, const Field2D& ETA_, AdjointField& PSI_);

// The solvers' limits for a procedure that solves many times, checked once before it opens a file, in two
// calls so that the procedure's own checks can stand between them. Each message begins with the name
// `proc` and names the arguments of its call. First the grid (NX, NY >= 1) and the time levels of the
// direct problem (NT >= 2), status 1.
void requireSolverSizes(const char* proc, std::int32_t NX, std::int32_t NY, std::int32_t NT);
// Then the arrays the procedure hands to the solvers against the shapes its sizes give (error 408):
// `fields` on the grid, `series` 0:NT by 1:NS, the station windows ETA_ when given and XY_; and every
// station window inside the grid (status 1). A negative NS counts as 0, as in the solvers.
void requireSolverArrays(const char* proc, const MDCMN::Shared& G, double DX, double DY, std::int32_t NX,
                         std::int32_t NY, std::int32_t NT, std::int32_t NS, std::int32_t MX, std::int32_t MY,
                         const StationCoords& XY_, std::initializer_list<const Field2D*> fields,
                         std::initializer_list<const StationSeries*> series, const StationWindows* ETA_);

}  // namespace MDAIP
