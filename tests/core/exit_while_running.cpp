// A program that ends with exit() while the machine runs, as a window
// system does when the display goes away: it must end, not hang joining an
// emulation thread that nobody told to stop.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/run_control.h"
#include "machine/lifecycle.h"
#include "shell/rom_loading.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: exit_while_running ROM\n");
    return 2;
  }
  std::string message;
  if (!Machine::InitMachine(&message)) return 3;
  if (!Shell::LoadRomImage(argv[1])) return 4;
  // Running, as far as anyone can tell: one count has passed.
  Machine::RunUntilCount(1000);
  Machine::Resume();
  std::exit(7);
}
