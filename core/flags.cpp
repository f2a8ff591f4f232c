/*
 * Holds the single definitions of the switch sets flags.h declares.
 */
#include "core/flags.h"

DebugOptions debug;
ShellState shell;
