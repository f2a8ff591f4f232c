// Coprocessor 1: the floating-point registers' S, D, W and L operations.
// The moves, loads, stores and branches live in the interpreter loop.
#pragma once

#include <cstdint>

namespace Fpu {

// Each runs one instruction of its format. False when the instruction has
// no behaviour here (it has been reported) and PC must stay on it.
bool ExecuteS(uint32_t word);
bool ExecuteD(uint32_t word);
bool ExecuteW(uint32_t word);
bool ExecuteL(uint32_t word);

// The common operations, decoded by the interpreter (cpu/decoder.h): the
// same results as the words run through ExecuteS and ExecuteD.
void AddS(int fd, int fs, int ft);
void SubS(int fd, int fs, int ft);
void MulS(int fd, int fs, int ft);
void DivS(int fd, int fs, int ft);
void AddD(int fd, int fs, int ft);
void SubD(int fd, int fs, int ft);
void MulD(int fd, int fs, int ft);
void DivD(int fd, int fs, int ft);
// C.EQ (condition 1), C.LT (2) and C.LE (3).
void CompareS(int fs, int ft, int condition);
void CompareD(int fs, int ft, int condition);

// The register holding the upper word of a double that starts at `first`.
// Register 31 pairs with register 0 so a double never reaches past the
// register file.
inline int PairOf(int first) { return (first + 1) & 31; }

}  // namespace Fpu
