/*
 * Entry point: hands the whole run to tsu::runProgram and returns its status.
 */
#include "driver/Main.hpp"

int main() { return tsu::runProgram(); }
