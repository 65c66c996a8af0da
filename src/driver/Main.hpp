#pragma once
#include "base/MDCMN.hpp"

namespace tsu {

// One whole experiment in the working directory, from "Input.ini" to the end lines.
void MAIN(MDCMN::Shared& G);

// Runs MAIN and turns a fatal error into its message on standard error and its exit status.
int runProgram();

// The largest element, passing over NaN; the negative of the largest double when there is none.
double maxOf(const Array<double, 2>& a);
double maxOf(const Array<double, 1>& a);
double minOf(const Array<double, 2>& a);

}  // namespace tsu
