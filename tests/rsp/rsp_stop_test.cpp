// Stopping the machine while the RSP is inside an instruction: the halt
// that stopping (and resetting, and loading a ROM) does must wait for the
// RSP thread, whatever state the emulation thread is in.
#include <atomic>
#include <chrono>
#include <thread>

#include "machine/lifecycle.h"
#include "tests/rsp/rsp_fixture.h"

namespace {

// Holds the RSP thread inside an instruction for a while: the "OPCODE" box
// of an unimplemented vector load is shown from within it.
class SlowUserInterface : public HeadlessUserInterface {
 public:
  SlowUserInterface() : HeadlessUserInterface(false) {}
  void ShowMessage(const std::string& text, const std::string& caption,
                   MessageOwner owner) override {
    entered.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    HeadlessUserInterface::ShowMessage(text, caption, owner);
    finished.store(true);
  }
  std::atomic<bool> entered{false};
  std::atomic<bool> finished{false};
};

TEST_F(RspFixture, HaltWhileStoppingWaitsForTheInstructionInProgress) {
  using namespace RspAsm;
  Load({VLoad(5, 0, 0, 0, 0), kBreak});  // LRV, then BREAK
  SlowUserInterface slow;
  TestSupport::SetUi(&slow);
  SP::state.SP_PC_REG = kImem;
  std::thread starter([] { SP::setters[4](0x5); });
  while (!slow.entered.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  Machine::quit.store(true);  // as while the emulation thread is being stopped
  Rsp::Halt();
  EXPECT_TRUE(slow.finished.load()) << "the halt returned while the RSP was still executing";
  EXPECT_FALSE(Rsp::Running());
  Machine::quit.store(false);
  starter.join();
  TestSupport::SetUi(&ui);
}

}  // namespace
