/*
 * Holds the single processor state. Reset clears it and then sets the boot values; Serialize hands
 * each field, by name, to the visitor for save states.
 */
#include "cpu/cpu_state.h"

#include <cstring>

CpuState cpu;

void CpuState::Reset() {
  // Zeroing first leaves every register, TLB entry and pending branch not named below at zero.
  std::memset(this, 0, sizeof *this);
  GPR[20] = 1;           // S4
  GPR[22] = 0x3F;        // S6
  GPR[29] = 0x00400000;  // SP
  PC = Cpu::kResetPc;
  COP0[Cop0Reg::Random] = Cpu::kRandomTop;
  COP0[Cop0Reg::Status] = 0x70400004;
  COP0[Cop0Reg::PRevID] = 0x00000B00;
  COP0[Cop0Reg::Config] = 0x00066463;
  FCR[0] = 0x00000511;
}

void CpuState::Serialize(StateVisitor& visitor) {
  visitor("GPR", GPR);
  visitor("GPRUpper", GPRUpper);
  visitor("HI", HI);
  visitor("LO", LO);
  visitor("HIUpper", HIUpper);
  visitor("LOUpper", LOUpper);
  visitor("PC", PC);
  visitor("FPR", FPR);
  visitor("FCR", FCR);
  visitor("COP0", COP0);
  visitor("TLB", TLB);
  visitor("branchTarget", branchTarget);
  visitor("delayState", delayState);
  visitor("timerBuffered", timerBuffered);
}
