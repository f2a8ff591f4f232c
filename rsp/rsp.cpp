// Placeholder until the RSP interpreter lands.
#include "rsp/rsp.h"

#include "hw/register_store.h"

namespace Rsp {

void Create() {}
void Destroy() {}
void Reset() { regs.SP_STATUS_REG = 3; }
void Start() {}
void Halt() {}

}  // namespace Rsp
