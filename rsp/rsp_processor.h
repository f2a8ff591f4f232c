// The RSP interpreter object: scalar and vector registers, the dispatch
// tables, and the thread that runs microcode out of IMEM. There is one, made
// by Rsp::Create(); the rest of the machine reaches it through rsp/rsp.h.
//
// DMEM and IMEM are the 8 KB of the flat memory space at 0x04000000, so the
// CPU and the RSP see the same bytes. Every RSP data address is reduced to
// 12 bits and added to the DMEM base; every fetch to a word-aligned 12-bit
// offset added to the IMEM base.
//
// The RSP and the thread that started it take turns: the starter hands the
// RSP a slice of at most kSlice instructions and waits until the RSP hands
// the turn back (it halted, broke, was reported, or used up the slice).
// Between slices of a task that runs on, the CPU runs its own slice (an
// RspTurn event). So the two never run at once, every run of a program
// interleaves them the same way, and the state they share (DMEM, IMEM, the
// SP and DP registers, the RDP) always has one owner: whoever has the turn.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/serialize.h"
#include "rsp/sp_dp.h"

class Thread;

// The processor's registers, in the console's terms.
struct RspRegisters {
  uint32_t gpr[32];
  // Element i of register r is vr[r][i ^ 1]: the bytes of the register as
  // words in host order, word k holding element 2k in its upper half, the
  // same bytes the flat memory's words hold (core/memory.h). Use the
  // accessors of RspProcessor.
  uint16_t vr[32][8];
  uint32_t flag[4];        // CFC2/CTC2 control words; flag[0] is the borrow mask
  uint16_t scratch[8];     // working vector of VSUB and VSUBC
  uint16_t accHi[8];
  uint16_t accLo[8];
  uint16_t divOut;
  uint16_t divIn;
  uint32_t instruction;    // the word the next iteration executes
  uint32_t pc;             // while the word at A executes, pc is A + 4

  void Serialize(StateVisitor& visitor);
};

class RspProcessor : public RspRegisters {
 public:
  using Operation = void (RspProcessor::*)();

  static constexpr uint32_t kDmemBase = 0x04000000;
  static constexpr uint32_t kImemBase = 0x04001000;
  static constexpr uint32_t kOffsetMask = 0xFFF;
  static constexpr uint32_t kFetchMask = 0xFFC;
  // Instructions per turn of the RSP, and CPU counts between turns while a
  // task runs on (the RSP runs about 1.6 times as many instructions as the
  // CPU in the same time).
  static constexpr uint64_t kSlice = 100000;
  static constexpr uint64_t kCpuSlice = 60000;

  // Fills the tables, resets, and starts the idle thread.
  RspProcessor();
  // Shutdown().
  ~RspProcessor();
  RspProcessor(const RspProcessor&) = delete;
  RspProcessor& operator=(const RspProcessor&) = delete;

  // SP and DPC registers, scalar and vector state. A thread ended by a
  // memory fault is replaced by a fresh idle one.
  void Reset();
  // Starts at SP_PC_REG unless already running. On the emulation thread the
  // RSP takes one turn now and the rest through RspTurn events; any other
  // thread (a test) gives it turns until it stops.
  void Start();
  // Stops a running RSP and marks it halted and broke. From another thread
  // it returns once the turn in progress has ended.
  void Halt();
  // Ends the thread for good (program exit).
  void Shutdown();
  bool Running() const { return running_.load(); }
  // The thread is gone (a memory fault ended it) until the next reset.
  bool ThreadEnded();
  // The RspTurn event: another turn for a task that runs on.
  void TakeTurn();
  // The running flag and the registers, both ways (with the RSP idle).
  void Serialize(StateVisitor& visitor);

  // --- the debugger's: the window thread, with the emulation thread parked
  // (so no turn is in progress), or a test's thread. A task is a program
  // the CPU started and nothing halted since (SP_STATUS_REG's halt and broke
  // bits clear); it may be running (between turns) or stopped (held at its
  // start, at a breakpoint, by the debugger).

  bool HasTask() const;
  // The IMEM address of the instruction the task runs next.
  uint32_t NextAddress() const;
  // Runs one instruction of the task now, in a turn of its own, and leaves
  // it running or stopped as it was (unless the instruction ended it: BREAK,
  // a report). False when there is no task.
  bool StepInstruction();
  // Stops a running task after its current instruction, without halting
  // it (called on the RSP thread it ends the turn).
  void Suspend();
  // Lets a stopped task run on, in turns with the CPU from the CPU's next
  // instruction on.
  void Continue();
  // On the RSP thread, inside Step(): the address of the word executing.
  uint32_t Executing() const { return executing_; }

  // --- dispatch tables -----------------------------------------------------

  Operation primaryOps[64];
  Operation specialOps[64];
  Operation regimmOps[32];
  Operation cop0Ops[32];
  Operation cop2Ops[32];
  Operation vectorOps[64];

  // --- vector register accessors --------------------------------------------

  // Elements 0-7, bytes 0-15 and words 0-3, most significant first.
  uint16_t Element(int r, int i) const { return vr[r][i ^ 1]; }
  void SetElement(int r, int i, uint32_t value) { vr[r][i ^ 1] = static_cast<uint16_t>(value); }
  uint8_t Byte(int r, int b) const {
    return static_cast<uint8_t>(Element(r, b >> 1) >> ((b & 1) ? 0 : 8));
  }
  void SetByte(int r, int b, uint32_t value) {
    const int shift = (b & 1) ? 0 : 8;
    const uint32_t element = Element(r, b >> 1);
    SetElement(r, b >> 1, (element & ~(0xFFu << shift)) | ((value & 0xFF) << shift));
  }
  uint32_t Word(int r, int k) const {
    return (uint32_t{Element(r, 2 * k)} << 16) | Element(r, 2 * k + 1);
  }
  void SetWord(int r, int k, uint32_t value) {
    SetElement(r, 2 * k, value >> 16);
    SetElement(r, 2 * k + 1, value);
  }

  // --- DMEM accessors (big-endian as the console sees it; unaligned
  // accesses are split into bytes at consecutive physical addresses) ------

  static uint32_t DmemAddress(uint32_t address) { return kDmemBase + (address & kOffsetMask); }
  static uint32_t LoadByte(uint32_t physical);
  static uint32_t LoadHalf(uint32_t physical);
  static uint32_t LoadWord(uint32_t physical);
  static void StoreByte(uint32_t physical, uint32_t value);
  static void StoreHalf(uint32_t physical, uint32_t value);
  static void StoreWord(uint32_t physical, uint32_t value);

  // One iteration of the run loop (fetch pipeline and dispatch); the thread
  // calls it while running.
  void Step();

 private:
  // The operation an instruction word runs: the tables followed down to
  // the last one (Special, Regimm, Cop0, Cop2 and VectorOp only choose).
  Operation Resolve(uint32_t word) const;

  // The operation of the word last run from each IMEM word, with the word
  // it was resolved from. A word that differs from it is resolved again,
  // so nothing that writes IMEM (a DMA, the CPU, the debugger's markers, a
  // loaded state) can leave a stale operation. The RSP thread's alone.
  struct Resolved {
    uint32_t word;
    Operation operation;
  };
  Resolved resolved_[1024];

  void FillTables();
  void StartThread();
  void ThreadBody();
  void RunTurns();
  // Hands the RSP one turn of at most `length` instructions and waits until
  // it hands it back.
  void GiveTurn(uint64_t length = kSlice);
  // Waits until no turn is in progress.
  void WaitForTurnEnd();
  void ScheduleNextTurn();

  // The address of the word being executed, while Step() runs: in a delay
  // slot SP_PC_REG already holds the branch's target.
  uint32_t executing_ = 0;

  std::unique_ptr<Thread> thread_;  // null once shut down
  // Asked to run: cleared by a halt, BREAK or report (on any thread).
  std::atomic<bool> running_{false};
  std::mutex turnMutex_;
  std::condition_variable turnChanged_;
  bool rspHasTurn_ = false;  // guarded by turnMutex_
  uint64_t turnLength_ = kSlice;  // guarded by turnMutex_
  bool quit_ = false;        // guarded by turnMutex_
  std::atomic<bool> ended_{true};  // no thread to give turns to

  // Instruction fields.
  uint32_t Rs() const { return (instruction >> 21) & 31; }
  uint32_t Rt() const { return (instruction >> 16) & 31; }
  uint32_t Rd() const { return (instruction >> 11) & 31; }
  uint32_t Sa() const { return (instruction >> 6) & 31; }
  uint32_t Funct() const { return instruction & 63; }
  int32_t SignedImm() const { return static_cast<int16_t>(instruction & 0xFFFF); }
  uint32_t Imm() const { return instruction & 0xFFFF; }
  // base + offset, within DMEM.
  uint32_t ScalarAddress() const {
    return DmemAddress(gpr[Rs()] + static_cast<uint32_t>(SignedImm()));
  }
  void SetGpr(uint32_t r, uint32_t value) {
    if (r != 0) gpr[r] = value;
  }
  void Branch(bool taken);

  // Dispatch.
  void Special();
  void Regimm();
  void Cop0();
  void Cop2();
  void VectorOp();
  void Unhandled();

  // Scalar unit.
  void J();
  void JAL();
  void BEQ();
  void BNE();
  void BLEZ();
  void BGTZ();
  void ADDI();
  void ANDI();
  void ORI();
  void XORI();
  void LUI();
  void LB();
  void LH();
  void LW();
  void LBU();
  void LHU();
  void SB();
  void SH();
  void SW();
  void SLL();
  void SRL();
  void SRA();
  void SLLV();
  void SRLV();
  void SRAV();
  void JR();
  void BREAK();
  void ADD();
  void SUB();
  void AND();
  void OR();
  void XOR();
  void NOR();
  void BLTZ();
  void BGEZ();
  void BGEZALL();
  void MFC0();
  void MTC0();

  // Vector unit: moves, loads and stores.
  void MFC2();
  void CFC2();
  void MTC2();
  void CTC2();
  void LWC2();
  void SWC2();
  void TransferVector(bool store);

  // Vector unit: computational instructions.
  template <bool returnsHigh, typename Lane>
  void MultiplyFamily(Lane lane);
  template <typename Lane>
  void LaneWise(Lane lane);
  void VMULF();
  void VMUDL();
  void VMUDM();
  void VMUDN();
  void VMUDH();
  void VMACF();
  void VMADL();
  void VMADM();
  void VMADN();
  void VMADH();
  void VADD();
  void VSUB();
  void VSUBC();
  void VAND();
  void VNAND();
  void VOR();
  void VNOR();
  void VXOR();
  void VNXOR();
  void VNOOP();
  void VRCPL();
  void VRCPH();
  void VMOV();
};

namespace Rsp {

// The one processor (null before Create and after Destroy); for the
// debugger's register windows and for tests.
RspProcessor* Processor();

}  // namespace Rsp
