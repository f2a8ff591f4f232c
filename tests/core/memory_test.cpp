/*
 * Tests the emulated memory map. They cover word, half, byte and doubleword access from every
 * segment onto one physical backing kept in host word order, and register windows whose handlers
 * see a write after it is stored and run before a read takes its value. They also cover reports
 * for unmapped or refused ranges, block copy and fill, and faults outside committed memory. Each
 * test starts from fresh memory, an empty call log and a headless interface that records messages,
 * with stopping on unknown access switched on and the run gate set running, since a report clears
 * it.
 */
#include "core/memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/flags.h"
#include "core/run_control.h"
#include "cpu/cpu_state.h"
#include "platform/fault_guard.h"
#include "platform/user_interface.h"
#include "tests/support/test_support.h"

namespace {

using Memory::RegisterAccess;

// One handler call as the Record handlers see it; backingAtCall shows whether the store happened
// before the handler ran.
struct Call {
  bool write;
  RegisterAccess access;
  uint32_t backingAtCall;  // the register's word when the handler ran
};
// Shared by all handlers and cleared in SetUp; entries are in call order, so an index matches the
// order of the accesses.
std::vector<Call> calls;

// Reads the backing of the VI window the tests register; the call counts in the tests show that
// reading it here adds no entry to calls.
uint32_t ViWord() { return Memory::PeekWord(0x04400000); }

void RecordRead(const RegisterAccess& a) { calls.push_back({false, a, ViWord()}); }
void RecordWrite(const RegisterAccess& a) { calls.push_back({true, a, ViWord()}); }
// A read handler that prepares the value the read returns.
void PrepareRead(const RegisterAccess& a) {
  calls.push_back({false, a, ViWord()});
  // Overwrites the backing after recording, so the read returning 0xCAFEF00D proves the handler
  // ran before the value was taken.
  Memory::PokeWord(0x04400000, 0xCAFEF00D);
}

class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestSupport::FreshMemory();
    calls.clear();
    ui.Clear();
    TestSupport::SetUi(&ui);
    debug.stopOnUnknownMemoryAccess.store(true);
    // A report pauses the machine, so each test must start with the gate running to be able to see
    // that.
    Machine::gate.SetRunning(true);
  }
  void TearDown() override { TestSupport::SetUi(nullptr); }
  HeadlessUserInterface ui{false};
};

TEST_F(MemoryTest, WordsKeepHostOrderAndEverySegmentFoldsOntoOnePhysicalByte) {
  Memory::WriteWord(0x80001000, 0x11223344);
  EXPECT_EQ(Memory::ReadWord(0xA0001000), 0x11223344u);
  EXPECT_EQ(Memory::ReadWord(0x00001000), 0x11223344u);
  const uint32_t expectedBytes[] = {0x11, 0x22, 0x33, 0x44};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Memory::ReadByte(0x80001000 + i), expectedBytes[i]);
  EXPECT_EQ(Memory::ReadHalf(0x80001000), 0x1122u);
  EXPECT_EQ(Memory::ReadHalf(0x80001002), 0x3344u);
  // The host sees the word in its own order at the physical address.
  uint32_t host;
  // 0x80001000 folds onto physical 0x1000, so the backing holds the word at base plus 0x1000.
  std::memcpy(&host, Memory::base + 0x1000, 4);
  EXPECT_EQ(host, 0x11223344u);

  Memory::WriteDouble(0x80002000, 0x0102030405060708ull);
  EXPECT_EQ(Memory::ReadWord(0x80002000), 0x01020304u);
  EXPECT_EQ(Memory::ReadWord(0x80002004), 0x05060708u);
  EXPECT_EQ(Memory::ReadDouble(0x00002000), 0x0102030405060708ull);
  Memory::WriteHalf(0x80002002, 0xBEEF);
  Memory::WriteByte(0x80002000, 0xAA);
  // Trace: the doubleword leaves 0x01020304 at 0x80002000, the halfword at +2 makes it 0x0102BEEF,
  // and the byte at +0 makes it 0xAA02BEEF.
  EXPECT_EQ(Memory::ReadWord(0x80002000), 0xAA02BEEFu);
}

TEST_F(MemoryTest, RegisterWriteStoresBeforeTheHandlerAndReadRunsTheHandlerFirst) {
  // The end address is inclusive, so the window is 0x38 bytes; the last argument zero-fills the
  // backing.
  Memory::AddMemoryRange(Memory::HostAddress(0x04400000), 0x04400000, 0x04400037, PrepareRead,
                         RecordWrite, true);
  Memory::WriteWord(0xA4400000, 0x12345678);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].write);
  EXPECT_EQ(calls[0].backingAtCall, 0x12345678u) << "the handler must see the stored value";
  EXPECT_EQ(calls[0].access.offset, 0u);
  EXPECT_EQ(calls[0].access.width, 4);
  EXPECT_EQ(calls[0].access.value, 0x12345678u);

  EXPECT_EQ(Memory::ReadWord(0xA4400000), 0xCAFEF00Du) << "the read returns what the handler left";
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].backingAtCall, 0x12345678u);

  // Byte, halfword and doubleword accesses reach the handler with their
  // offset, width and (for a doubleword) the more significant word.
  calls.clear();
  // Only the low byte of 0x1FF reaches the handler, as value 0xFF.
  Memory::WriteByte(0xA4400005, 0x1FF);
  Memory::WriteHalf(0xA440000A, 0xABCD);
  // The handler is called once for the doubleword, with width 8 and the upper word; the lower word
  // is still stored at offset 0x14.
  Memory::WriteDouble(0xA4400010, 0x1111111122222222ull);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].access.offset, 5u);
  EXPECT_EQ(calls[0].access.width, 1);
  EXPECT_EQ(calls[0].access.value, 0xFFu);
  EXPECT_EQ(calls[1].access.offset, 0xAu);
  EXPECT_EQ(calls[1].access.width, 2);
  EXPECT_EQ(calls[2].access.width, 8);
  EXPECT_EQ(calls[2].access.value, 0x11111111u);
  EXPECT_EQ(Memory::PeekWord(0x04400014), 0x22222222u) << "both words of a doubleword are stored";
}

TEST_F(MemoryTest, RegisterWindowBoundaries) {
  Memory::AddMemoryRange(Memory::HostAddress(0x04800000), 0x04800000, 0x0480001B, RecordRead,
                         RecordWrite, true);
  Memory::AddMemoryRange(Memory::HostAddress(0x04040000), 0x04040000, 0x0404001F, RecordRead,
                         RecordWrite, true);

  // A word at 0x04800018 is the last register in the window.
  Memory::ReadWord(0x04800018);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].access.offset, 0x18u);
  EXPECT_EQ(calls[0].access.width, 4);

  // From 0x0480001B on the CPU reads directly: no handler.
  calls.clear();
  Memory::ReadByte(0x0480001B);
  EXPECT_TRUE(calls.empty());

  // Just past the SP registers is committed memory with no range.
  cpu.PC = 0x80001234;
  // An unmapped read returns 0, and the report names the physical address and the current PC with
  // an empty caption.
  EXPECT_EQ(Memory::ReadWord(0xA4040020), 0u);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text,
            "Attempt to read from unmapped memory!\n\nAddress = 04040020\nPC = 80001234");
  EXPECT_EQ(ui.Messages()[0].caption, "");
  EXPECT_FALSE(Machine::gate.Running()) << "a report pauses the machine";

  Memory::WriteWord(0xA4040024, 0xDEADBEEF);
  ASSERT_EQ(ui.Messages().size(), 2u);
  EXPECT_EQ(ui.Messages()[1].text,
            "Attempt to write to unmapped memory!\n\nAddress = 04040024\nValue = DEADBEEF\nPC = 80001234");
  EXPECT_EQ(Memory::PeekWord(0x04040024), 0u) << "an unmapped write stores nothing";

  // With the option off nothing is reported and execution goes on.
  debug.stopOnUnknownMemoryAccess.store(false);
  // The earlier reports left the gate stopped, so it is set running again to check that no report
  // pauses it now.
  Machine::gate.SetRunning(true);
  Memory::ReadWord(0xA4040020);
  EXPECT_EQ(ui.Messages().size(), 2u);
  EXPECT_TRUE(Machine::gate.Running());
}

TEST_F(MemoryTest, RangeTableFullAndNullBackingAreReported) {
  // One-byte ranges fill every slot, so the next add is the one that overflows the table.
  for (int i = 0; i < Memory::kRangeSlots; ++i) {
    Memory::AddMemoryRange(Memory::HostAddress(0x04000000), 0x04000000 + i, 0x04000000 + i,
                           RecordRead, RecordWrite, false);
  }
  EXPECT_TRUE(ui.Messages().empty());
  Memory::AddMemoryRange(Memory::HostAddress(0x04400000), 0x04400000, 0x04400037, RecordRead,
                         RecordWrite, false);
  // A null backing is refused with its own message, even though the table is already full.
  Memory::AddMemoryRange(nullptr, 0x04500000, 0x04500017, RecordRead, RecordWrite, false);
  const auto messages = ui.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].text, "Uhoh!  Ran out of room to store a pointer in the memory map!");
  EXPECT_EQ(messages[0].owner, MessageOwner::MainWindow);
  EXPECT_EQ(messages[1].text,
            "Uhoh!  Tried to add a NULL pointer to the memory map!\n\nProbable cause: Out of memory!");
  // The refused range is not there: the VI address reports as unmapped.
  Memory::ReadWord(0xA4400000);
  // The third message comes from the unmapped read report.
  EXPECT_EQ(ui.Messages().size(), 3u);
}

TEST_F(MemoryTest, ZeroFillClearsOnlyTheRange) {
  Memory::PokeWord(0x04400000, 0xFFFFFFFF);
  Memory::PokeWord(0x04400038, 0xFFFFFFFF);
  Memory::AddMemoryRange(Memory::HostAddress(0x04400000), 0x04400000, 0x04400037, RecordRead,
                         RecordWrite, true);
  // Only 0x04400000 through 0x04400037 is cleared; 0x04400038 lies one past the inclusive end and
  // keeps its word.
  EXPECT_EQ(Memory::PeekWord(0x04400000), 0u);
  EXPECT_EQ(Memory::PeekWord(0x04400038), 0xFFFFFFFFu);
}

TEST_F(MemoryTest, BlockCopyKeepsWordsAndCopiesTrailingBytesInHostOrder) {
  for (uint32_t i = 0; i < 8; ++i) Memory::PokeWord(0x80000100 + 4 * i, 0x01010101u * (i + 1));
  // Ten bytes are two whole words and two trailing bytes.
  Memory::CopyBlock(0x80000200, 0x80000100, 10);
  EXPECT_EQ(Memory::PeekWord(0x80000200), 0x01010101u);
  EXPECT_EQ(Memory::PeekWord(0x80000204), 0x02020202u);
  // Two trailing host bytes: the two least significant bytes of the word.
  EXPECT_EQ(Memory::PeekWord(0x80000208), 0x00000303u);
  // The transfer state is cleared once the copy is done.
  EXPECT_FALSE(Memory::CurrentTransfer().copyActive);

  // Six bytes are one whole word and the two low host bytes of the next word, giving 0x00005A5A.
  Memory::FillBlock(0x80000300, 0x5A, 6);
  EXPECT_EQ(Memory::PeekWord(0x80000300), 0x5A5A5A5Au);
  EXPECT_EQ(Memory::PeekWord(0x80000304), 0x00005A5Au);
}

TEST_F(MemoryTest, FaultsOutsideCommittedMemoryNameTheirAddress) {
  cpu.PC = 0x80000ABC;
  struct Case {
    const char* what;
    std::function<void()> access;
    std::string message;
  };
  // The store message names the physical address 00800000, while the DMA and fill messages name
  // the address as passed, 80700000 and 80600000.
  const Case cases[] = {
      {"store past 4 MB of RDRAM", [] { Memory::WriteWord(0x80800000, 1); },
       "Attempt to access unmapped memory! Address = 00800000, PC = 80000ABC\n\n"
       "Emulation has been terminated."},
      {"DMA into uncommitted RDRAM", [] { Memory::CopyBlock(0x80700000, 0x80000000, 16); },
       "Attempt to DMA to unmapped memory! Address = 80700000, PC = 80000ABC\n\n"
       "Emulation has been terminated."},
      {"fill of uncommitted RDRAM", [] { Memory::FillBlock(0x80600000, 0, 16); },
       "Attempt to MemSet unmapped memory! Address = 80600000, PC = 80000ABC\n\n"
       "Emulation has been terminated."},
  };
  for (const Case& c : cases) {
    FaultGuard::FaultRecord record;
    // Run returns false when the access faulted and fills the record with the faulting host
    // address.
    ASSERT_FALSE(FaultGuard::Run(c.access, &record)) << c.what;
    EXPECT_EQ(Memory::FaultMessage(record.address, cpu.PC, ""), c.message) << c.what;
    EXPECT_FALSE(Memory::CurrentTransfer().copyActive);
  }
  int outside = 0;
  // A host address outside emulated memory gets the generic message.
  EXPECT_EQ(Memory::FaultMessage(&outside, cpu.PC, ""),
            "Unhandled access violation, emulation has been terminated.");

  bool bad = false;
  // A guarded read of uncommitted RDRAM returns 0 and sets the flag instead of faulting.
  EXPECT_EQ(Memory::GuardedReadWord(0x80900000, &bad), 0u);
  EXPECT_TRUE(bad);
  Memory::PokeWord(0x80000010, 0x12345678);
  // 0x34 is the second byte of 0x12345678 in the console's order; a good read also clears the flag
  // again.
  EXPECT_EQ(Memory::GuardedReadByte(0x80000011, &bad), 0x34u);
  EXPECT_FALSE(bad);
}

TEST(MemoryHelpers, InstructionBytesAndFormat64) {
  TestSupport::FreshMemory();
  Memory::PokeWord(0x80000040, 0x8FBF0014);
  const auto bytes = Memory::InstructionBytes(0x80000040);
  EXPECT_EQ(bytes[0], 0x8F);
  EXPECT_EQ(bytes[3], 0x14);
  // The result is 16 uppercase hex digits, zero-padded.
  EXPECT_EQ(Memory::Format64(0x00000001FFFFFFFEull), "00000001FFFFFFFE");
}

}  // namespace
