// Coprocessor 0: interrupts end to end through the event queue, and the
// exception, register, interrupt-line and TLB operations called directly.
#include "cpu/cop0.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "machine/lifecycle.h"
#include "core/memory.h"
#include "cpu/cpu_state.h"
#include "core/scheduler.h"
#include "core/interrupts.h"
#include "hw/vi.h"
#include "platform/user_interface.h"
#include "tests/cpu/program.h"

namespace {

using CpuTest::Result;

// kVector is the general exception vector used while BEV is clear; with BEV set the table expects
// 0xBFC00380 instead.
constexpr uint32_t kVector = 0x80000180;
// The tests expect cpu.PC to hold kPc after FreshProcessor; TakeException cases also set it
// explicitly.
constexpr uint32_t kPc = 0x80001000;

// Tests write COP0 registers through this reference to set up state without WriteRegister's side
// effects.
uint32_t& Cop0Register(int number) { return cpu.COP0[number]; }

// --- interrupts in a running program ------------------------------------------

class InterruptProgramTest : public ::testing::Test {
 protected:
  // The program runs in full for each test. A nonzero word at 4 means it reached code it should
  // not, and no UI message may appear.
  void SetUp() override {
    TestSupport::SetUi(&ui);
    ASSERT_TRUE(CpuTest::RunProgram("cpu_interrupts")) << "the program did not finish";
    ASSERT_EQ(Result(4), 0u) << "execution went somewhere it must not";
    ASSERT_TRUE(ui.Messages().empty());
  }
  void TearDown() override {
    // The emulation thread the program started is stopped before the next test runs another
    // program.
    Machine::StopEmulationThread();
    TestSupport::SetUi(nullptr);
  }
  // Interrupt record n: Count, EPC, Cause, Status, MI_INTR_REG.
  static uint32_t Count(int n) { return Result(0x20 + 0x20 * n); }
  static uint32_t Epc(int n) { return Result(0x24 + 0x20 * n); }
  static uint32_t Cause(int n) { return Result(0x28 + 0x20 * n); }
  static uint32_t Status(int n) { return Result(0x2C + 0x20 * n); }
  static uint32_t MiIntr(int n) { return Result(0x30 + 0x20 * n); }
  // Addresses the program recorded.
  static uint32_t IdleJ() { return Result(0x130); }
  static uint32_t IdleBeq() { return Result(0x134); }
  static uint32_t AfterMaskWrite() { return Result(0x138); }
  static uint32_t DmaStart() { return Result(0x13C); }
  static uint32_t BranchBeforeSlot() { return Result(0x140); }
  static uint32_t CompareWrite() { return Result(0x144); }
  static uint32_t CountWrite() { return Result(0x148); }
  HeadlessUserInterface ui{false};
};

// The handler reads Count three counts after the event's time.
constexpr uint32_t kHandlerDelay = 3;
// kPeriod is the count between two retrace events, as the VI line test below checks.
constexpr uint32_t kPeriod = 625000;

TEST_F(InterruptProgramTest, BufferedLinesAtTheSameCountAreAllDelivered) {
  // Both bits appear in one recorded MI_INTR_REG value, so neither line was lost when the two were
  // raised close together.
  EXPECT_EQ(Result(0x14), MiIntr::VI | MiIntr::PI)
      << "VI and PI, both let through by one mask write, raised on consecutive passes";
}

TEST_F(InterruptProgramTest, RetraceInterruptsAndIdleLoops) {
  // Stage 2: the mask write of stage 1 delivered the buffered retrace one
  // count after the MFC0 before it, and restarted the period there.
  EXPECT_EQ(Count(0), Result(0x10) + 1 + kPeriod + kHandlerDelay);
  EXPECT_EQ(Epc(0), IdleJ()) << "EPC names the idle J, which has not run again";
  EXPECT_EQ(Cause(0), CauseBit::IP2) << "code 0, IP2, no BD";
  EXPECT_EQ(Status(0), StatusBit::IE | StatusBit::IM2 | StatusBit::EXL);
  EXPECT_EQ(MiIntr(0), MiIntr::VI);
  EXPECT_EQ(Result(0x18), 0u) << "an idle J skips time and never runs its slot";
  // Stage 3.
  EXPECT_EQ(Count(1) - Count(0), kPeriod);
  EXPECT_EQ(Epc(1), IdleBeq());
  EXPECT_EQ(MiIntr(1), MiIntr::VI);
  EXPECT_EQ(Result(0x1C), 0u) << "an idle BEQ $0,$0,-1 never runs its slot";
}

TEST_F(InterruptProgramTest, UnmaskingABufferedRetraceDeliversItAndRestartsThePeriod) {
  EXPECT_EQ(Epc(2), AfterMaskWrite()) << "delivered before the instruction after the write";
  // The late retrace is delivered one count after the value recorded at 0x120, and the handler
  // reads Count three counts later.
  EXPECT_EQ(Count(2), Result(0x120) + 1 + kHandlerDelay);
  EXPECT_EQ(MiIntr(2), MiIntr::VI);
  EXPECT_EQ(Count(3) - Count(2), kPeriod) << "the next retrace counts from the late one";
}

TEST_F(InterruptProgramTest, CartridgeDmaInterruptComesBeforeTheSecondInstruction) {
  // The start write is at DmaStart and the instruction at +4 runs, so the interrupt is taken
  // before +8.
  EXPECT_EQ(Epc(4), DmaStart() + 8);
  EXPECT_EQ(Result(0x124), 1u) << "only the first instruction after the start ran";
  EXPECT_EQ(MiIntr(4), MiIntr::PI);
  // The first word, the last word and the words on either side of 0xA400 must match between
  // destination and source.
  for (uint32_t offset : {0x0u, 0xA3FCu, 0xA400u, 0xFFFCu}) {
    EXPECT_EQ(Memory::PeekWord(0x80200000 + offset), Memory::PeekWord(0xB0000000 + offset))
        << "copied word at +" << std::hex << offset;
  }
}

TEST_F(InterruptProgramTest, TimerInterrupts) {
  // Due when the delay slot of a taken branch is next.
  EXPECT_EQ(Epc(5), BranchBeforeSlot());
  // 0x7C is the exception-code field, so these checks also require code 0, an interrupt.
  EXPECT_EQ(Cause(5) & (CauseBit::BD | CauseBit::IP7 | 0x7C), CauseBit::BD | CauseBit::IP7);
  EXPECT_EQ(Status(5), StatusBit::IE | StatusBit::IM7 | StatusBit::EXL);
  // Compare 0 clears IP7 and nothing else.
  EXPECT_EQ(Result(0x128), Cause(5) & ~CauseBit::IP7);
  // Compare below Count interrupts before the next instruction.
  EXPECT_EQ(Epc(6), CompareWrite() + 4);
  EXPECT_EQ(Cause(6) & (CauseBit::BD | CauseBit::IP7 | 0x7C), CauseBit::IP7);
  // MTC0 Count past a queued Compare event delivers it at once.
  EXPECT_EQ(Epc(7), CountWrite() + 4);
  EXPECT_NE(Cause(7) & CauseBit::IP7, 0u);
}

// --- exception entry and return -------------------------------------------------

class Cop0Test : public ::testing::Test {
 protected:
  // Each direct-call test starts from a freshly reset processor and queue.
  void SetUp() override { CpuTest::FreshProcessor(); }
};

// Each case sets Status, Cause, EPC, the delay state and PC, calls TakeException, and checks the
// result or that nothing changed. The code is written into Cause bits 2-6: 12 gives 0x30 and 13
// gives 0x34. From 0x1000047C only 0x400 survives, since bit 28 and the old code are cleared. In a
// delay slot EPC points 4 back at the branch and BD is set, unless EXL was already set; then EPC
// and BD stay as they were.
TEST_F(Cop0Test, TakeException) {
  struct Case {
    const char* what;
    uint32_t code, status, cause;
    uint32_t delayState;
    // Expected; `taken` false means nothing at all changes.
    bool taken;
    uint32_t wantCause, wantEpc, wantPc;
  };
  constexpr uint32_t kOldEpc = 0x0BADBAD0;
  constexpr uint32_t IE = StatusBit::IE, EXL = StatusBit::EXL, ERL = StatusBit::ERL;
  constexpr uint32_t BD = CauseBit::BD;
  const Case cases[] = {
      {"interrupt", 0, IE, 0x1000047C, 0, true, 0x400, kPc, kVector},
      {"interrupt with IE clear", 0, 0, 0x400, 0, false, 0, 0, 0},
      {"interrupt with EXL set", 0, IE | EXL, 0x400, 0, false, 0, 0, 0},
      {"interrupt with ERL set", 0, IE | ERL, 0x400, 0, false, 0, 0, 0},
      {"interrupt in a delay slot", 0, IE, 0x8000, 1, true, BD | 0x8000, kPc - 4, kVector},
      {"overflow with IE clear", 12, 0, 0, 0, true, 0x30, kPc, kVector},
      {"trap in a delay slot", 13, 0, 0, 1, true, BD | 0x34, kPc - 4, kVector},
      {"overflow with EXL: EPC and BD kept", 12, EXL, BD | 0x400 | 0x34, 0, true,
       BD | 0x400 | 0x30, kOldEpc, kVector},
      {"overflow with EXL in a slot: BD not set", 12, EXL, 0x400, 1, true, 0x430, kOldEpc,
       kVector},
      {"bootstrap vectors", 12, StatusBit::BEV, 0, 0, true, 0x30, kPc, 0xBFC00380},
      {"other codes are ignored", 8, IE, 0, 0, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Cop0Register(Cop0Reg::Status) = c.status;
    Cop0Register(Cop0Reg::Cause) = c.cause;
    Cop0Register(Cop0Reg::EPC) = kOldEpc;
    cpu.delayState = c.delayState;
    cpu.PC = kPc;
    Cop0::TakeException(c.code);
    // A refused interrupt and an unhandled code must leave all five values as they were.
    if (!c.taken) {
      EXPECT_EQ(Cop0Register(Cop0Reg::Status), c.status);
      EXPECT_EQ(Cop0Register(Cop0Reg::Cause), c.cause);
      EXPECT_EQ(Cop0Register(Cop0Reg::EPC), kOldEpc);
      EXPECT_EQ(cpu.PC, kPc);
      EXPECT_EQ(cpu.delayState, c.delayState);
      continue;
    }
    EXPECT_EQ(Cop0Register(Cop0Reg::Cause), c.wantCause);
    EXPECT_EQ(Cop0Register(Cop0Reg::EPC), c.wantEpc);
    EXPECT_EQ(cpu.PC, c.wantPc);
    // Status gains only EXL on entry.
    EXPECT_EQ(Cop0Register(Cop0Reg::Status), c.status | EXL);
    EXPECT_EQ(cpu.delayState, 0u) << "the branch target is dropped: the vector runs next";
  }
}

// With ERL set, ERET clears only ERL and returns to ErrorEPC; otherwise it clears EXL and returns
// to EPC.
TEST_F(Cop0Test, ReturnFromException) {
  struct Case {
    uint32_t status, wantStatus, wantPc;
  };
  const Case cases[] = {
      {StatusBit::ERL | StatusBit::EXL | StatusBit::IE, StatusBit::EXL | StatusBit::IE, 0x80002000},
      {StatusBit::EXL | StatusBit::IE, StatusBit::IE, 0x80003000},
  };
  for (const Case& c : cases) {
    Cop0Register(Cop0Reg::ErrorEPC) = 0x80002000;
    Cop0Register(Cop0Reg::EPC) = 0x80003000;
    Cop0Register(Cop0Reg::Status) = c.status;
    Cop0::ReturnFromException();
    EXPECT_EQ(Cop0Register(Cop0Reg::Status), c.wantStatus);
    EXPECT_EQ(cpu.PC, c.wantPc);
  }
}

// --- MTC0 and MFC0 ------------------------------------------------------------------

TEST_F(Cop0Test, WhatEachRegisterKeepsOfAWrite) {
  struct Case {
    int number;
    uint32_t before, written, readBack;
  };
  // Index keeps 0x3F of a write. Random, PRevID and Config ignore writes, while Context, BadVAddr
  // and register 7 read 0 afterwards. In Cause only bits 0x300 take the write: 0x8000847C | 0x300
  // = 0x8000877C.
  const Case cases[] = {
      {Cop0Reg::Index, 0, 0xFFFFFFFF, 0x3F},
      {Cop0Reg::Random, 47, 3, 47},
      {Cop0Reg::EntryLo0, 0, 0xFFFFFFFF, 0xFFFFFFFF},
      {Cop0Reg::EntryLo1, 0, 0x12345678, 0x12345678},
      {Cop0Reg::Context, 0, 0x12345678, 0},
      {Cop0Reg::PageMask, 0, 0x01FFE000, 0x01FFE000},
      {7, 0, 0x12345678, 0},
      {Cop0Reg::BadVAddr, 0, 0x12345678, 0},
      {Cop0Reg::EntryHi, 0, 0xFFFFFFFF, 0xFFFFFFFF},
      {Cop0Reg::EPC, 0, 0x80001234, 0x80001234},
      {Cop0Reg::PRevID, 0x0B00, 0, 0x0B00},
      {Cop0Reg::Config, 0x00066463, 0, 0x00066463},
      {Cop0Reg::ErrorEPC, 0, 0x80005678, 0x80005678},
      // Only the software interrupt bits IP0-IP1 take a write.
      {Cop0Reg::Cause, 0x8000847C, 0xFFFFFFFF, 0x8000877C},
      {Cop0Reg::Cause, 0x8000877C, 0x00000000, 0x8000847C},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "register " << c.number);
    Cop0Register(c.number) = c.before;
    Cop0::WriteRegister(c.number, c.written);
    EXPECT_EQ(Cop0::ReadRegister(c.number), c.readBack);
  }
}

TEST_F(Cop0Test, WiredRestartsRandomAndCountKeepsItsUpperWord) {
  Cop0Register(Cop0Reg::Random) = 10;
  // A Wired write restarts Random at 47, the top entry, whatever Random held.
  Cop0::WriteRegister(Cop0Reg::Wired, 0x45);
  EXPECT_EQ(Cop0::ReadRegister(Cop0Reg::Wired), 0x05u);
  EXPECT_EQ(Cop0::ReadRegister(Cop0Reg::Random), 47u);

  // The Count write replaces the low 32 bits of the 64-bit count and keeps the upper word:
  // 0x5FFFFFFFF becomes 0x512345678.
  Events::count = 0x00000005FFFFFFFFull;
  Cop0::WriteRegister(Cop0Reg::Count, 0x12345678);
  EXPECT_EQ(Events::count, 0x0000000512345678ull);
  EXPECT_EQ(Cop0::ReadRegister(Cop0Reg::Count), 0x12345678u);

  Cop0::WriteRegister(Cop0Reg::Index, 9);
  // Register 31 is read here after an Index write, and both give 9.
  EXPECT_EQ(Cop0::ReadRegister(31), 9u) << "register 31 reads Index";
}

// --- Count/Compare ------------------------------------------------------------------

TEST_F(Cop0Test, CompareInThePastIsDueNowAndRewritingReplacesTheEvent) {
  // A Compare below the current count is scheduled at the current count, here 1000. Rewriting
  // Compare cancels the previous Compare event.
  Events::count = 1000;
  Cop0::WriteRegister(Cop0Reg::Compare, 5000);
  Cop0::WriteRegister(Cop0Reg::Compare, 10);
  ASSERT_EQ(Events::PendingEventCount(), 1u) << "the earlier Compare event was cancelled";
  EXPECT_EQ(Events::EarliestEvent()->time, 1000u);
  EXPECT_EQ(Events::EarliestEvent()->event, Events::Event::CompareInterrupt);

  // IE and IM7 are set directly so that delivery takes the exception.
  Cop0Register(Cop0Reg::Status) = StatusBit::IE | StatusBit::IM7;
  Events::DeliverNextEvent();
  EXPECT_NE(Cop0Register(Cop0Reg::Cause) & CauseBit::IP7, 0u);
  EXPECT_EQ(cpu.PC, kVector);
  EXPECT_EQ(Events::PendingEventCount(), 0u) << "the timer is one-shot";
}

// A Compare of 0 clears only IP7 in Cause and does not cancel a pending Compare event.
TEST_F(Cop0Test, CompareZeroClearsIp7AndLeavesAQueuedEvent) {
  Events::count = 100;
  Cop0::WriteRegister(Cop0Reg::Compare, 500);
  Cop0Register(Cop0Reg::Cause) = CauseBit::IP7 | CauseBit::IP2;
  Cop0::WriteRegister(Cop0Reg::Compare, 0);
  EXPECT_EQ(Cop0Register(Cop0Reg::Cause), CauseBit::IP2);
  EXPECT_TRUE(Events::IsQueued(Events::Event::CompareInterrupt));
}

// With IM7 clear, delivery only marks the timer as buffered; IP7 is not set and no exception is
// taken.
TEST_F(Cop0Test, MaskedTimerWaitsForIm7) {
  Events::count = 700;
  Cop0Register(Cop0Reg::Status) = StatusBit::IE;
  Events::ScheduleEvent(700, Events::Event::CompareInterrupt);
  Events::DeliverNextEvent();
  EXPECT_TRUE(cpu.timerBuffered);
  EXPECT_EQ(Cop0Register(Cop0Reg::Cause) & CauseBit::IP7, 0u);
  EXPECT_EQ(cpu.PC, kPc);

  Events::count = 900;
  // Unmasking IM7 queues the buffered timer at the current count, 900.
  Cop0::WriteRegister(Cop0Reg::Status, StatusBit::IE | StatusBit::IM7);
  ASSERT_TRUE(Events::IsQueued(Events::Event::CompareInterrupt));
  EXPECT_EQ(Events::EarliestEvent()->time, 900u);
  // A second write before the delivery queues it no second time.
  Cop0::WriteRegister(Cop0Reg::Status, StatusBit::IE | StatusBit::IM7);
  EXPECT_EQ(Events::PendingEventCount(), 1u);
  Events::DeliverNextEvent();
  EXPECT_FALSE(cpu.timerBuffered);
  EXPECT_NE(Cop0Register(Cop0Reg::Cause) & CauseBit::IP7, 0u);
  EXPECT_EQ(cpu.PC, kVector);
}

// --- device lines --------------------------------------------------------------------

struct LineCase {
  const char* name;
  Events::Event event;
  uint32_t miBit;
};

const LineCase kLines[] = {
    {"SP", Events::Event::SpInterrupt, MiIntr::SP},
    {"SI", Events::Event::SiInterrupt, MiIntr::SI},
    {"AI", Events::Event::AiInterrupt, MiIntr::AI},
    {"VI", Events::Event::ViInterrupt, MiIntr::VI},
    {"PI", Events::Event::PiInterrupt, MiIntr::PI},
    {"DP", Events::Event::DpInterrupt, MiIntr::DP},
};

// A line is buffered when its MI bit is set in MI::state.buffered.
bool Buffered(const LineCase& line) { return (MI::state.buffered & line.miBit) != 0; }

TEST_F(Cop0Test, EachLineIsRaisedOrBuffered) {
  struct Mode {
    const char* what;
    uint32_t status;
    bool masked;  // MI_INTR_MASK_REG without the line
    bool raised, buffered, exception;
  };
  // With IE clear the line still reaches MI_INTR_REG and IP2, but nothing is taken and nothing is
  // buffered; the other two masks buffer the line instead of raising it.
  const Mode modes[] = {
      {"enabled", StatusBit::IE | StatusBit::IM2, false, true, false, true},
      {"MI mask clear", StatusBit::IE | StatusBit::IM2, true, false, true, false},
      {"IM2 clear", StatusBit::IE, false, false, true, false},
      // Raised but not taken, and not buffered either.
      {"IE clear", StatusBit::IM2, false, true, false, false},
  };
  for (const LineCase& line : kLines) {
    for (const Mode& mode : modes) {
      SCOPED_TRACE(testing::Message() << line.name << ", " << mode.what);
      CpuTest::FreshProcessor();
      Events::count = 5000;
      Cop0Register(Cop0Reg::Status) = mode.status;
      // The masked mode sets every other bit of the six-bit mask; the unmasked mode sets the
      // line's bit alone.
      MI::state.MI_INTR_MASK_REG = mode.masked ? (0x3F & ~line.miBit) : line.miBit;
      Events::ScheduleEvent(5000, line.event);
      Events::DeliverNextEvent();
      EXPECT_EQ(MI::state.MI_INTR_REG, mode.raised ? line.miBit : 0u);
      EXPECT_EQ(Cop0Register(Cop0Reg::Cause), mode.raised ? CauseBit::IP2 : 0u);
      EXPECT_EQ(Buffered(line), mode.buffered);
      EXPECT_EQ(cpu.PC, mode.exception ? kVector : kPc);
      EXPECT_EQ(Cop0Register(Cop0Reg::EPC), mode.exception ? kPc : 0u);
      // Only the retrace queues its successor, raised or not.
      if (line.event == Events::Event::ViInterrupt) {
        ASSERT_EQ(Events::PendingEventCount(), 1u);
        // The next retrace is queued one period after the delivery count, which is also kept as
        // lastRetraceCount.
        EXPECT_EQ(Events::EarliestEvent()->time, 5000u + 625000u);
        EXPECT_EQ(VI::state.lastRetraceCount, 5000u);
      } else {
        EXPECT_EQ(Events::PendingEventCount(), 0u);
      }
    }
  }
}

// A buffered line is requeued at the current count only once both IM2 and its MI mask bit allow
// it.
TEST_F(Cop0Test, BufferedLinesComeBackOnlyWhenBothMasksAllowThem) {
  for (const LineCase& line : kLines) {
    SCOPED_TRACE(line.name);
    CpuTest::FreshProcessor();
    Events::count = 2000;
    Cop0Register(Cop0Reg::Status) = StatusBit::IE | StatusBit::IM2;
    Events::ScheduleEvent(2000, line.event);
    Events::DeliverNextEvent();
    ASSERT_TRUE(Buffered(line));
    const size_t queued = Events::PendingEventCount();  // the next retrace, for VI

    Events::count = 3000;
    MI::state.MI_INTR_MASK_REG = line.miBit;
    Cop0::WriteRegister(Cop0Reg::Status, StatusBit::IE);  // IM2 clear: stays buffered
    EXPECT_EQ(Events::PendingEventCount(), queued);

    Events::count = 4000;
    Cop0::WriteRegister(Cop0Reg::Status, StatusBit::IE | StatusBit::IM2);
    ASSERT_TRUE(Events::IsQueued(line.event));
    EXPECT_EQ(Events::EarliestEvent()->time, 4000u);
    EXPECT_EQ(Events::EarliestEvent()->event, line.event);
    // For VI the buffered retrace takes the place of the queued next retrace, so the count is
    // unchanged; other lines add one, for example SP goes from 0 to 1.
    const size_t afterStatus = queued + (line.event == Events::Event::ViInterrupt ? 0 : 1);
    EXPECT_EQ(Events::PendingEventCount(), afterStatus)
        << "a buffered retrace replaces the queued one";
    // An MI_INTR_MASK_REG write before the delivery lets the lines through
    // again: the line is not queued a second time.
    MI::PerformBufferedInterrupts();
    EXPECT_EQ(Events::PendingEventCount(), afterStatus);

    // Delivery clears the buffered bit, raises the line and takes the exception.
    Events::DeliverNextEvent();
    EXPECT_FALSE(Buffered(line));
    EXPECT_EQ(MI::state.MI_INTR_REG, line.miBit);
    EXPECT_EQ(cpu.PC, kVector);
    if (line.event == Events::Event::ViInterrupt) {
      EXPECT_EQ(Events::EarliestEvent()->time, 4000u + 625000u) << "the period restarts";
    }
  }
}

// --- TLB ---------------------------------------------------------------------------

TEST_F(Cop0Test, TlbIndexesPastTheTableTouchNothing) {
  // Every word of the 48 entries gets a distinct value, so any write to the table would show in
  // the comparison.
  for (uint32_t i = 0; i < 48; ++i) {
    for (uint32_t w = 0; w < 4; ++w) cpu.TLB[i][w] = 0xA0000000 | (i << 4) | w;
  }
  const CpuState before = cpu;
  Cop0::WriteRegister(Cop0Reg::PageMask, 0x6000);
  Cop0::WriteRegister(Cop0Reg::EntryHi, 0xFFFFFFFF);
  Cop0::WriteRegister(Cop0Reg::EntryLo0, 0xFFFFFFFF);
  Cop0::WriteRegister(Cop0Reg::EntryLo1, 0xFFFFFFFF);
  // Indexes 48-63 fit in Index's 0x3F field but lie past the table; TLBWI and TLBR must change
  // neither the table nor the registers or branch state.
  for (uint32_t index = 48; index < 64; ++index) {
    SCOPED_TRACE(index);
    Cop0::WriteRegister(Cop0Reg::Index, index);
    Cop0::TlbWriteIndexed();
    Cop0::TlbRead();
    EXPECT_EQ(std::memcmp(cpu.TLB, before.TLB, sizeof cpu.TLB), 0);
    EXPECT_EQ(cpu.branchTarget, before.branchTarget);
    EXPECT_EQ(cpu.delayState, before.delayState);
    EXPECT_EQ(Cop0::ReadRegister(Cop0Reg::EntryHi), 0xFFFFFFFFu) << "TLBR leaves the registers";
    EXPECT_EQ(Cop0::ReadRegister(Cop0Reg::PageMask), 0x6000u);
  }
}

}  // namespace
