#include "debugger/state.h"

namespace Debugger {

DebuggerState state;

}  // namespace Debugger
