// Placeholder until the RDP interpreter lands.
#include "rsp/rdp.h"

namespace Rdp {

std::atomic<bool> dumpEnabled{true};
void ProcessEndWrite() {}
void Reset() {}

}  // namespace Rdp
