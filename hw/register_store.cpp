/*
 * Defines the global register store; resetting zeroes it, then sets two nonzero registers.
 */
#include "hw/register_store.h"

RegisterStore regs;

void ResetRegisterStore() {
  regs = RegisterStore{};
  regs.MI_VERSION_REG = 0x01010101;
  regs.DD64_NOT_EXIST_REG = 1;
}
