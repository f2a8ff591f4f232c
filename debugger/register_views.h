// The register windows' contents: every register as a name and its text,
// grouped as the windows show them. Read while the machine holds still
// (inside Machine::RunWhileParked).
#pragma once

#include <string>
#include <vector>

namespace Debugger {

struct RegisterField {
  std::string group;  // the box it is shown in
  std::string label;  // as shown beside the value
  std::string name;   // unique over the window: the value's object name
  std::string value;
};

// "R4300i Registers": R0-R31 and F0-F31, PC, MultHI, MultLO, LLBit, the COP0
// registers, COP1's Rev and FCSR, the PI registers with both domains' Latn,
// Pulse, PgSz and Rel, and the MI's Mode, Version, Interrupt, Intr Mask.
// Everything "%08X" but LLBit ("%d") and Context, BadVAddr and XContext
// ("%08X%08X").
std::vector<RegisterField> CpuRegisterFields();

// "RSP Registers": the task's state, the scalar registers, the vector
// registers as eight elements, the accumulator lanes, the control words
// and the reciprocal's halves, and the SP and DP registers.
std::vector<RegisterField> RspRegisterFields();

}  // namespace Debugger
