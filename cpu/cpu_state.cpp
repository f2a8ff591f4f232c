#include "cpu/cpu_state.h"

CpuState cpu;
