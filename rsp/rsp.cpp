// The RSP object's life and its thread: construction with the dispatch
// tables, reset, start, halt and shutdown, the run loop with its two-stage
// fetch, coprocessor 0, BREAK, unhandled instructions and memory faults.
#include "rsp/rsp.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/commands.h"
#include "core/host_hooks.h"
#include "core/lifecycle.h"
#include "core/memory.h"
#include "core/shell_flags.h"
#include "cpu/cop0.h"
#include "hw/register_store.h"
#include "hw/sp_dp.h"
#include "platform/events.h"
#include "platform/fault_guard.h"
#include "platform/thread.h"
#include "platform/user_interface.h"
#include "rsp/rsp_disassembler.h"
#include "rsp/rsp_processor.h"

namespace {

constexpr uint32_t kHalted = 0x1;
constexpr uint32_t kBroke = 0x2;
constexpr uint32_t kInterruptOnBreak = 0x40;

// Process-wide RSP state (there is one RSP). The loop executes while
// rsp_running is set; rsp_go_event wakes the idle thread and the thread
// signals rsp_stopped_event each time it goes idle.
std::atomic<bool> rsp_running{false};
std::atomic<bool> rsp_quit{false};
AutoResetEvent rsp_go_event;
AutoResetEvent rsp_stopped_event;
// The thread sits in its wait for rsp_go_event. rsp_running only says what
// was asked for: a BREAK or a halt from the microcode clears it while the
// thread still finishes its iteration, so waiters look at this instead and
// a stale signal of the stopped event never lets them go early.
std::atomic<bool> rsp_idle{false};
// No thread to talk to: not yet created, shut down, or ended by a fault.
std::atomic<bool> rsp_ended{true};

thread_local bool onRspThread = false;

std::unique_ptr<RspProcessor> processor;

// How far the RSP may run after a start from another thread before that
// thread goes on. The console's RSP starts at once and a short task is
// done within a few hundred CPU cycles; programs read its results without
// waiting for it. Letting a task run to its end (or this far) before the
// CPU continues makes such programs behave the same on every host, however
// late the RSP thread gets a processor.
constexpr uint64_t kStartHandover = 100000;
// Instructions executed, published by the RSP thread now and then (and
// whenever it goes idle), so waiters can see that it is making progress.
std::atomic<uint64_t> rsp_progress{0};

// Waits until done() holds. On the emulation thread the wait keeps
// honouring pause requests: the RSP may be in BREAK or Sync Full, waiting
// for the emulation thread to park before it can go on.
template <typename Done>
void WaitFor(Done done) {
  using namespace std::chrono_literals;
  while (!done()) {
    if (rsp_stopped_event.WaitFor(1ms)) continue;
    // When the emulation thread is being stopped, the caller that stops it
    // waits for the RSP once it has ended.
    if (!Machine::HonourPause()) return;
  }
}

void WaitUntilIdle() {
  WaitFor([] { return rsp_idle.load() || rsp_ended.load(); });
}

void ResetRegisters() {
  regs.SP_MEM_ADDR_REG = 0;
  regs.SP_DRAM_ADDR_REG = 0;
  regs.SP_RD_LEN_REG = 0;
  regs.SP_WR_LEN_REG = 0;
  regs.SP_DMA_FULL_REG = 0;
  regs.SP_DMA_BUSY_REG = 0;
  regs.SP_SEMAPHORE_REG = 0;
  regs.DPC_START_REG = 0;
  regs.DPC_END_REG = 0;
  regs.DPC_CURRENT_REG = 0;
  regs.DPC_STATUS_REG = 0;
  regs.DPC_CLOCK_REG = 0;
  regs.DPC_BUFBUSY_REG = 0;
  regs.DPC_PIPEBUSY_REG = 0;
  regs.DPC_TMEM_REG = 0;
  regs.SP_STATUS_REG = kHalted | kBroke;
}

}  // namespace

// --- construction and tables ------------------------------------------------------

RspProcessor::RspProcessor() {
  std::memset(flag, 0, sizeof flag);
  std::memset(vr, 0, sizeof vr);
  std::memset(scratch, 0, sizeof scratch);
  std::memset(acc_hi, 0, sizeof acc_hi);
  std::memset(acc_lo, 0, sizeof acc_lo);
  div_out = div_in = 0;
  instruction = 0;
  std::memset(gpr, 0, sizeof gpr);
  pc = 0;
  FillTables();
  Reset();
  rsp_quit.store(false);
  rsp_running.store(false);
  rsp_idle.store(false);
  rsp_ended.store(false);
  thread = std::make_unique<Thread>();
  if (!thread->Create([this] { ThreadBody(); }, /*suspended=*/true)) {
    rsp_ended.store(true);
    return;
  }
  thread->Resume();
}

RspProcessor::~RspProcessor() { Shutdown(); }

void RspProcessor::FillTables() {
  for (Operation& op : primary_ops) op = &RspProcessor::Unhandled;
  for (Operation& op : special_ops) op = &RspProcessor::Unhandled;
  for (Operation& op : regimm_ops) op = &RspProcessor::Unhandled;
  for (Operation& op : cop0_ops) op = &RspProcessor::Unhandled;
  for (Operation& op : cop2_ops) op = &RspProcessor::Unhandled;
  for (Operation& op : vector_ops) op = &RspProcessor::Unhandled;

  primary_ops[0] = &RspProcessor::Special;
  primary_ops[1] = &RspProcessor::Regimm;
  primary_ops[2] = &RspProcessor::J;
  primary_ops[3] = &RspProcessor::JAL;
  primary_ops[4] = &RspProcessor::BEQ;
  primary_ops[5] = &RspProcessor::BNE;
  primary_ops[6] = &RspProcessor::BLEZ;
  primary_ops[7] = &RspProcessor::BGTZ;
  primary_ops[8] = &RspProcessor::ADDI;
  primary_ops[9] = &RspProcessor::ADDI;  // ADDIU: nothing traps here
  primary_ops[12] = &RspProcessor::ANDI;
  primary_ops[13] = &RspProcessor::ORI;
  primary_ops[14] = &RspProcessor::XORI;
  primary_ops[15] = &RspProcessor::LUI;
  primary_ops[16] = &RspProcessor::Cop0;
  primary_ops[18] = &RspProcessor::Cop2;
  primary_ops[32] = &RspProcessor::LB;
  primary_ops[33] = &RspProcessor::LH;
  primary_ops[35] = &RspProcessor::LW;
  primary_ops[36] = &RspProcessor::LBU;
  primary_ops[37] = &RspProcessor::LHU;
  primary_ops[40] = &RspProcessor::SB;
  primary_ops[41] = &RspProcessor::SH;
  primary_ops[43] = &RspProcessor::SW;
  primary_ops[50] = &RspProcessor::LWC2;
  primary_ops[58] = &RspProcessor::SWC2;

  special_ops[0] = &RspProcessor::SLL;
  special_ops[2] = &RspProcessor::SRL;
  special_ops[3] = &RspProcessor::SRA;
  special_ops[4] = &RspProcessor::SLLV;
  special_ops[6] = &RspProcessor::SRLV;
  special_ops[7] = &RspProcessor::SRAV;
  special_ops[8] = &RspProcessor::JR;
  special_ops[13] = &RspProcessor::BREAK;
  special_ops[32] = &RspProcessor::ADD;
  special_ops[33] = &RspProcessor::ADD;  // ADDU
  special_ops[34] = &RspProcessor::SUB;
  special_ops[36] = &RspProcessor::AND;
  special_ops[37] = &RspProcessor::OR;
  special_ops[38] = &RspProcessor::XOR;
  special_ops[39] = &RspProcessor::NOR;

  regimm_ops[0] = &RspProcessor::BLTZ;
  regimm_ops[1] = &RspProcessor::BGEZ;
  regimm_ops[19] = &RspProcessor::BGEZALL;

  cop0_ops[0] = &RspProcessor::MFC0;
  cop0_ops[4] = &RspProcessor::MTC0;

  cop2_ops[0] = &RspProcessor::MFC2;
  cop2_ops[2] = &RspProcessor::CFC2;
  cop2_ops[4] = &RspProcessor::MTC2;
  cop2_ops[6] = &RspProcessor::CTC2;
  for (int rs = 16; rs < 32; ++rs) cop2_ops[rs] = &RspProcessor::VectorOp;

  vector_ops[0] = &RspProcessor::VMULF;
  vector_ops[4] = &RspProcessor::VMUDL;
  vector_ops[5] = &RspProcessor::VMUDM;
  vector_ops[6] = &RspProcessor::VMUDN;
  vector_ops[7] = &RspProcessor::VMUDH;
  vector_ops[8] = &RspProcessor::VMACF;
  vector_ops[12] = &RspProcessor::VMADL;
  vector_ops[13] = &RspProcessor::VMADM;
  vector_ops[14] = &RspProcessor::VMADN;
  vector_ops[15] = &RspProcessor::VMADH;
  vector_ops[16] = &RspProcessor::VADD;
  vector_ops[17] = &RspProcessor::VSUB;
  vector_ops[21] = &RspProcessor::VSUBC;
  vector_ops[40] = &RspProcessor::VAND;
  vector_ops[41] = &RspProcessor::VNAND;
  vector_ops[42] = &RspProcessor::VOR;
  vector_ops[43] = &RspProcessor::VNOR;
  vector_ops[44] = &RspProcessor::VXOR;
  vector_ops[45] = &RspProcessor::VNXOR;
  vector_ops[49] = &RspProcessor::VRCPL;
  vector_ops[50] = &RspProcessor::VRCPH;
  vector_ops[51] = &RspProcessor::VMOV;
  vector_ops[55] = &RspProcessor::VNOOP;

  // Coprocessor 0 is the SP and DP command registers, written through the
  // same setters a CPU store reaches.
  for (int i = 0; i < 16; ++i) cop0_write[i] = SP::setters[i];
  cop0_read[0] = &regs.SP_MEM_ADDR_REG;
  cop0_read[1] = &regs.SP_DRAM_ADDR_REG;
  cop0_read[2] = &regs.SP_RD_LEN_REG;
  cop0_read[3] = &regs.SP_WR_LEN_REG;
  cop0_read[4] = &regs.SP_STATUS_REG;
  cop0_read[5] = &regs.SP_DMA_FULL_REG;
  cop0_read[6] = &regs.SP_DMA_BUSY_REG;
  cop0_read[7] = &regs.SP_SEMAPHORE_REG;
  cop0_read[8] = &regs.DPC_START_REG;
  cop0_read[9] = &regs.DPC_END_REG;
  cop0_read[10] = &regs.DPC_CURRENT_REG;
  cop0_read[11] = &regs.DPC_STATUS_REG;
  cop0_read[12] = &regs.DPC_CLOCK_REG;
  cop0_read[13] = &regs.DPC_BUFBUSY_REG;
  cop0_read[14] = &regs.DPC_PIPEBUSY_REG;
  cop0_read[15] = &regs.DPC_TMEM_REG;
}

// --- life cycle ---------------------------------------------------------------------

void RspProcessor::Reset() {
  // Registers are rebuilt under an idle thread only.
  if (!onRspThread) {
    rsp_running.store(false);
    WaitUntilIdle();
  }
  ResetRegisters();
  std::memset(gpr, 0, sizeof gpr);
  std::memset(vr, 0, sizeof vr);
  std::memset(acc_hi, 0, sizeof acc_hi);
  std::memset(acc_lo, 0, sizeof acc_lo);
  std::memset(flag, 0, sizeof flag);

  // A memory fault ended the thread; the machine's reset brings a new one.
  if (thread != nullptr && rsp_ended.load() && !rsp_quit.load()) {
    thread->Join();
    rsp_running.store(false);
    rsp_idle.store(false);
    rsp_ended.store(false);
    rsp_stopped_event.Reset();
    rsp_go_event.Reset();
    if (!thread->Create([this] { ThreadBody(); }, /*suspended=*/true)) {
      rsp_ended.store(true);
      return;
    }
    thread->Resume();
  }
}

void RspProcessor::Start() {
  if (rsp_running.load() || onRspThread) return;
  // With no thread there is nothing to start until the next reset; the
  // fault that ended it already told the user emulation was terminated.
  if (rsp_ended.load()) return;
  // A thread that has just broken may still be finishing its iteration;
  // pc and instruction are ours only once it waits for the go event.
  WaitUntilIdle();
  if (rsp_ended.load()) return;
  const uint32_t start = regs.SP_PC_REG;
  pc = start;
  // Word-aligned: an odd start address must not read past IMEM.
  instruction = Memory::PeekWord(kImemBase + (start & kFetchMask));
  if (shell.debuggerOpen.load()) return;
  // A stopped signal left over from the last idle transition means
  // nothing now; waiters look at rsp_idle anyway.
  rsp_stopped_event.Reset();
  const uint64_t startedAt = rsp_progress.load();
  rsp_idle.store(false);
  rsp_running.store(true);
  rsp_go_event.Signal();
  WaitFor([startedAt] {
    return rsp_idle.load() || rsp_ended.load() || rsp_progress.load() - startedAt >= kStartHandover;
  });
}

void RspProcessor::Halt() {
  if (onRspThread) {
    // Microcode halting itself: the loop stops after this iteration.
    if (rsp_running.exchange(false)) regs.SP_STATUS_REG |= kHalted | kBroke;
    return;
  }
  const bool wasRunning = rsp_running.exchange(false);
  WaitUntilIdle();
  if (wasRunning) regs.SP_STATUS_REG |= kHalted | kBroke;
}

void RspProcessor::Shutdown() {
  if (thread == nullptr) return;
  rsp_quit.store(true);
  rsp_running.store(false);
  rsp_go_event.Signal();
  thread->Join();
  thread.reset();
  rsp_ended.store(true);
}

bool RspProcessor::Running() const { return rsp_running.load(); }

// --- the thread -----------------------------------------------------------------------

void RspProcessor::ThreadBody() {
  onRspThread = true;
  FaultGuard::FaultRecord fault;
  if (!FaultGuard::Run([this] { RunLoop(); }, &fault)) {
    const std::string message = Memory::FaultMessage(fault.address, regs.SP_PC_REG, " via RSP");
    rsp_running.store(false);
    UI().ShowMessage(message, "Fatal Non-recoverable Error", MessageOwner::None);
  }
  rsp_ended.store(true);
  // Anyone waiting for this thread to go idle stops waiting.
  rsp_stopped_event.Signal();
}

void RspProcessor::RunLoop() {
  uint64_t executed = rsp_progress.load();
  for (;;) {
    if (!rsp_running.load(std::memory_order_relaxed)) {
      if (rsp_quit.load()) return;
      rsp_progress.store(executed);
      rsp_idle.store(true);
      rsp_stopped_event.Signal();
      rsp_go_event.Wait();
      if (rsp_quit.load()) return;
      continue;
    }
    Step();
    if ((++executed & 0x3FF) == 0) rsp_progress.store(executed, std::memory_order_relaxed);
  }
}

void RspProcessor::Step() {
  // The word executed now was fetched by the iteration before, so a branch
  // that only rewrites pc still lets its delay slot run.
  pc = ((pc + 4) & kFetchMask) + kImemBase;
  regs.SP_PC_REG.StoreRelaxed(pc);
  (this->*primary_ops[instruction >> 26])();
  instruction = Memory::PeekWord((regs.SP_PC_REG.LoadRelaxed() & kFetchMask) + kImemBase);
}

// --- dispatch -------------------------------------------------------------------------

void RspProcessor::Special() { (this->*special_ops[Funct()])(); }
void RspProcessor::Regimm() { (this->*regimm_ops[Rt()])(); }
void RspProcessor::Cop0() { (this->*cop0_ops[Rs()])(); }
void RspProcessor::Cop2() { (this->*cop2_ops[Rs()])(); }
void RspProcessor::VectorOp() { (this->*vector_ops[Funct()])(); }

void RspProcessor::Unhandled() {
  // The word that brought us here; a word at the last IMEM offset has the
  // next fetch wrapped to offset 0, so the address is taken within IMEM.
  const uint32_t address = ((regs.SP_PC_REG - 4) & kFetchMask) + kImemBase;
  if (IsBreakpoint(address)) {
    char text[64];
    std::snprintf(text, sizeof text, "Encountered breakpoint at %08X", address);
    UI().ShowMessage(text, "", MessageOwner::None);
  } else {
    if (!shell.stopOnUnknownOpcode.load()) return;
    const auto b = Memory::InstructionBytes(address);
    const std::string listing = RspDisassembler::Disassemble(address, Memory::PeekWord(address));
    char text[400];
    std::snprintf(text, sizeof text, "Unhandled RSP Opcode (%08X): %s (%02X %02X %02X %02X)",
                  address, listing.c_str(), b[0], b[1], b[2], b[3]);
    UI().ShowMessage(text, "", MessageOwner::None);
  }
  // Stop on the word; the next start runs it again.
  regs.SP_PC_REG = address;
  pc = address;
  rsp_running.store(false);
  if (shell.debuggerOpen.load()) UI().PostCommand(Command::RefreshDebuggerWindows);
}

// --- coprocessor 0 ----------------------------------------------------------------------

void RspProcessor::MFC0() {
  const uint32_t rd = Rd();
  if (rd >= 16) {
    UI().ShowMessage("MFC0 - TBD", "OPCODE", MessageOwner::None);
    return;
  }
  SetGpr(Rt(), *cop0_read[rd]);
}

void RspProcessor::MTC0() {
  const uint32_t rd = Rd();
  if (rd >= 16) {
    UI().ShowMessage("MTC0 - TBD", "OPCODE", MessageOwner::None);
    return;
  }
  cop0_write[rd](gpr[Rt()]);
}

void RspProcessor::BREAK() {
  // The emulation thread holds still while the SP line is queued and the
  // halt is made visible, so it never sees one without the other.
  Machine::RunWhileParked([] {
    if (regs.SP_STATUS_REG & kInterruptOnBreak) Cop0::ScheduleSpInterrupt();
    rsp_running.store(false);
    regs.SP_STATUS_REG |= kHalted | kBroke;
  });
}

// --- the machine's view -------------------------------------------------------------------

namespace Rsp {

RspProcessor* Processor() { return processor.get(); }

void Create() {
  if (processor == nullptr) processor = std::make_unique<RspProcessor>();
}

void Destroy() { processor.reset(); }

void Reset() {
  if (processor != nullptr) {
    processor->Reset();
  } else {
    ResetRegisters();
  }
}

void Start() {
  if (processor != nullptr) processor->Start();
}

void Halt() {
  if (processor != nullptr) processor->Halt();
}

bool Running() { return processor != nullptr && processor->Running(); }

bool ThreadEnded() { return rsp_ended.load(); }

}  // namespace Rsp
