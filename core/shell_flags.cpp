/*
 * Defines the process-wide `shell` switches and the `hostHooks` object.
 */
#include "core/shell_flags.h"

#include "core/host_hooks.h"

// Starts with the emulation thread parked, since RunningFlag begins paused.
ShellFlags shell;
HostHooks hostHooks;
