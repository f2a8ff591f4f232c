// The SP and DP command registers' write effects: one setter per register,
// shared by CPU stores (after their log line) and the RSP's coprocessor 0
// moves, in the RSP's register order (0-7 SP, 8-15 DPC).
#pragma once

#include <cstdint>

namespace SP {

using Setter = void (*)(uint32_t value);
extern const Setter setters[16];

}  // namespace SP
