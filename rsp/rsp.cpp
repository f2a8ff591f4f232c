// The RSP object's life and its thread: construction with the dispatch
// tables, reset, start, halt and shutdown, the turns it takes with the
// thread that started it, the run loop with its two-stage fetch,
// coprocessor 0, BREAK, unhandled instructions and memory faults.
#include "rsp/rsp.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/breakpoints.h"
#include "core/commands.h"
#include "core/flags.h"
#include "core/host.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/mmio_log.h"
#include "core/run_control.h"
#include "core/scheduler.h"
#include "platform/fault_guard.h"
#include "platform/thread.h"
#include "rsp/rsp_disassembler.h"
#include "rsp/rsp_processor.h"
#include "rsp/sp_dp.h"

namespace {

thread_local bool onRspThread = false;

std::unique_ptr<RspProcessor> processor;

}  // namespace

// --- registers --------------------------------------------------------------------

void RspRegisters::Serialize(StateVisitor& visitor) {
  visitor("gpr", gpr);
  visitor("vr", vr);
  visitor("flag", flag);
  visitor("scratch", scratch);
  visitor("accHi", accHi);
  visitor("accLo", accLo);
  visitor("divOut", divOut);
  visitor("divIn", divIn);
  visitor("instruction", instruction);
  visitor("pc", pc);
}

// --- construction and tables ------------------------------------------------------

RspProcessor::RspProcessor() {
  static_assert(std::endian::native == std::endian::little,
                "vector registers keep the flat memory's word order");
  static_cast<RspRegisters&>(*this) = RspRegisters{};
  FillTables();
  for (Resolved& entry : resolved_) entry = {0, Resolve(0)};
  Reset();
  StartThread();
}

RspProcessor::~RspProcessor() { Shutdown(); }

void RspProcessor::FillTables() {
  for (Operation& op : primaryOps) op = &RspProcessor::Unhandled;
  for (Operation& op : specialOps) op = &RspProcessor::Unhandled;
  for (Operation& op : regimmOps) op = &RspProcessor::Unhandled;
  for (Operation& op : cop0Ops) op = &RspProcessor::Unhandled;
  for (Operation& op : cop2Ops) op = &RspProcessor::Unhandled;
  for (Operation& op : vectorOps) op = &RspProcessor::Unhandled;

  primaryOps[0] = &RspProcessor::Special;
  primaryOps[1] = &RspProcessor::Regimm;
  primaryOps[2] = &RspProcessor::J;
  primaryOps[3] = &RspProcessor::JAL;
  primaryOps[4] = &RspProcessor::BEQ;
  primaryOps[5] = &RspProcessor::BNE;
  primaryOps[6] = &RspProcessor::BLEZ;
  primaryOps[7] = &RspProcessor::BGTZ;
  primaryOps[8] = &RspProcessor::ADDI;
  primaryOps[9] = &RspProcessor::ADDI;  // ADDIU: nothing traps here
  primaryOps[12] = &RspProcessor::ANDI;
  primaryOps[13] = &RspProcessor::ORI;
  primaryOps[14] = &RspProcessor::XORI;
  primaryOps[15] = &RspProcessor::LUI;
  primaryOps[16] = &RspProcessor::Cop0;
  primaryOps[18] = &RspProcessor::Cop2;
  primaryOps[32] = &RspProcessor::LB;
  primaryOps[33] = &RspProcessor::LH;
  primaryOps[35] = &RspProcessor::LW;
  primaryOps[36] = &RspProcessor::LBU;
  primaryOps[37] = &RspProcessor::LHU;
  primaryOps[40] = &RspProcessor::SB;
  primaryOps[41] = &RspProcessor::SH;
  primaryOps[43] = &RspProcessor::SW;
  primaryOps[50] = &RspProcessor::LWC2;
  primaryOps[58] = &RspProcessor::SWC2;

  specialOps[0] = &RspProcessor::SLL;
  specialOps[2] = &RspProcessor::SRL;
  specialOps[3] = &RspProcessor::SRA;
  specialOps[4] = &RspProcessor::SLLV;
  specialOps[6] = &RspProcessor::SRLV;
  specialOps[7] = &RspProcessor::SRAV;
  specialOps[8] = &RspProcessor::JR;
  specialOps[13] = &RspProcessor::BREAK;
  specialOps[32] = &RspProcessor::ADD;
  specialOps[33] = &RspProcessor::ADD;  // ADDU
  specialOps[34] = &RspProcessor::SUB;
  specialOps[36] = &RspProcessor::AND;
  specialOps[37] = &RspProcessor::OR;
  specialOps[38] = &RspProcessor::XOR;
  specialOps[39] = &RspProcessor::NOR;

  regimmOps[0] = &RspProcessor::BLTZ;
  regimmOps[1] = &RspProcessor::BGEZ;
  regimmOps[19] = &RspProcessor::BGEZALL;

  cop0Ops[0] = &RspProcessor::MFC0;
  cop0Ops[4] = &RspProcessor::MTC0;

  cop2Ops[0] = &RspProcessor::MFC2;
  cop2Ops[2] = &RspProcessor::CFC2;
  cop2Ops[4] = &RspProcessor::MTC2;
  cop2Ops[6] = &RspProcessor::CTC2;
  for (int rs = 16; rs < 32; ++rs) cop2Ops[rs] = &RspProcessor::VectorOp;

  vectorOps[0] = &RspProcessor::VMULF;
  vectorOps[4] = &RspProcessor::VMUDL;
  vectorOps[5] = &RspProcessor::VMUDM;
  vectorOps[6] = &RspProcessor::VMUDN;
  vectorOps[7] = &RspProcessor::VMUDH;
  vectorOps[8] = &RspProcessor::VMACF;
  vectorOps[12] = &RspProcessor::VMADL;
  vectorOps[13] = &RspProcessor::VMADM;
  vectorOps[14] = &RspProcessor::VMADN;
  vectorOps[15] = &RspProcessor::VMADH;
  vectorOps[16] = &RspProcessor::VADD;
  vectorOps[17] = &RspProcessor::VSUB;
  vectorOps[21] = &RspProcessor::VSUBC;
  vectorOps[40] = &RspProcessor::VAND;
  vectorOps[41] = &RspProcessor::VNAND;
  vectorOps[42] = &RspProcessor::VOR;
  vectorOps[43] = &RspProcessor::VNOR;
  vectorOps[44] = &RspProcessor::VXOR;
  vectorOps[45] = &RspProcessor::VNXOR;
  vectorOps[49] = &RspProcessor::VRCPL;
  vectorOps[50] = &RspProcessor::VRCPH;
  vectorOps[51] = &RspProcessor::VMOV;
  vectorOps[55] = &RspProcessor::VNOOP;
}

// --- life cycle ---------------------------------------------------------------------

void RspProcessor::StartThread() {
  {
    std::lock_guard<std::mutex> lock(turnMutex_);
    rspHasTurn_ = false;
    quit_ = false;
  }
  running_.store(false);
  ended_.store(false);
  thread_ = std::make_unique<Thread>();
  if (!thread_->Create([this] { ThreadBody(); })) ended_.store(true);
}

void RspProcessor::Reset() {
  // Registers are rebuilt with no turn in progress only.
  if (!onRspThread) {
    running_.store(false);
    WaitForTurnEnd();
  }
  SP::state.Reset();
  DP::state.Reset();
  std::memset(gpr, 0, sizeof gpr);
  std::memset(vr, 0, sizeof vr);
  std::memset(accHi, 0, sizeof accHi);
  std::memset(accLo, 0, sizeof accLo);
  std::memset(flag, 0, sizeof flag);

  // A memory fault ended the thread; the machine's reset brings a new one.
  if (thread_ != nullptr && ended_.load()) {
    thread_->Join();
    StartThread();
  }
}

void RspProcessor::Start() {
  if (running_.load() || onRspThread) return;
  // With no thread there is nothing to start until the next reset; the
  // fault that ended it already told the user emulation was terminated.
  if (ended_.load()) return;
  // pc and instruction are ours: no turn is in progress.
  WaitForTurnEnd();
  const uint32_t start = SP::state.SP_PC_REG;
  pc = start;
  // Word-aligned: an odd start address must not read past IMEM.
  instruction = Memory::PeekWord(kImemBase + (start & kFetchMask));
  // The debugger holds a new task at its first instruction.
  if (shell.debuggerOpen.load() && debug.holdRspTasks.load()) return;
  running_.store(true);
  if (Machine::OnEmulationThread()) {
    GiveTurn();
    ScheduleNextTurn();
  } else {
    while (running_.load() && !ended_.load()) GiveTurn();
  }
}

void RspProcessor::TakeTurn() {
  if (!running_.load()) return;
  GiveTurn();
  ScheduleNextTurn();
}

void RspProcessor::ScheduleNextTurn() {
  if (running_.load() && !ended_.load()) {
    Events::ScheduleEvent(Events::count + kCpuSlice, Events::Event::RspTurn);
  }
}

void RspProcessor::Halt() {
  if (onRspThread) {
    // Microcode halting itself: the turn ends after this instruction.
    if (running_.exchange(false)) SP::state.SP_STATUS_REG |= SP::kHalted | SP::kBroke;
    return;
  }
  const bool wasRunning = running_.exchange(false);
  WaitForTurnEnd();
  if (wasRunning) SP::state.SP_STATUS_REG |= SP::kHalted | SP::kBroke;
  // A turn still queued finds the RSP stopped and does nothing.
  if (Machine::OnEmulationThread()) Events::CancelEvent(Events::Event::RspTurn);
}

void RspProcessor::Shutdown() {
  if (thread_ == nullptr) return;
  running_.store(false);
  {
    std::lock_guard<std::mutex> lock(turnMutex_);
    quit_ = true;
  }
  turnChanged_.notify_all();
  thread_->Join();
  thread_.reset();
  ended_.store(true);
}

bool RspProcessor::ThreadEnded() { return ended_.load(); }

void RspProcessor::Serialize(StateVisitor& visitor) {
  RspRegisters::Serialize(visitor);
  visitor("running", running_);
}

// --- turns ------------------------------------------------------------------------------

void RspProcessor::GiveTurn(uint64_t length) {
  std::unique_lock<std::mutex> lock(turnMutex_);
  if (ended_.load() || !running_.load()) return;
  rspHasTurn_ = true;
  turnLength_ = length;
  turnChanged_.notify_all();
  turnChanged_.wait(lock, [this] { return !rspHasTurn_; });
}

void RspProcessor::WaitForTurnEnd() {
  std::unique_lock<std::mutex> lock(turnMutex_);
  turnChanged_.wait(lock, [this] { return !rspHasTurn_; });
}

// --- the thread -----------------------------------------------------------------------

void RspProcessor::ThreadBody() {
  onRspThread = true;
  FaultGuard::FaultRecord fault;
  if (!FaultGuard::Run([this] { RunTurns(); }, &fault)) {
    const std::string message =
        Memory::FaultMessage(fault.address, SP::state.SP_PC_REG, " via RSP");
    running_.store(false);
    UI().ShowMessage(message, "Fatal Non-recoverable Error", MessageOwner::None);
  }
  ended_.store(true);
  // Whoever waits for the turn in progress stops waiting.
  std::lock_guard<std::mutex> lock(turnMutex_);
  rspHasTurn_ = false;
  turnChanged_.notify_all();
}

void RspProcessor::RunTurns() {
  for (;;) {
    uint64_t length;
    {
      std::unique_lock<std::mutex> lock(turnMutex_);
      turnChanged_.wait(lock, [this] { return rspHasTurn_ || quit_; });
      if (quit_) return;
      length = turnLength_;
    }
    for (uint64_t left = length; left > 0 && running_.load(std::memory_order_relaxed); --left) {
      Step();
    }
    {
      std::lock_guard<std::mutex> lock(turnMutex_);
      rspHasTurn_ = false;
    }
    turnChanged_.notify_all();
  }
}

void RspProcessor::Step() {
  // The word executed now was fetched by the iteration before, so a branch
  // that only rewrites pc still lets its delay slot run.
  const uint32_t offset = SP::state.SP_PC_REG.LoadRelaxed() & kFetchMask;
  executing_ = offset + kImemBase;
  pc = ((pc + 4) & kFetchMask) + kImemBase;
  SP::state.SP_PC_REG.StoreRelaxed(pc);
  Resolved& entry = resolved_[offset >> 2];
  if (entry.word != instruction) [[unlikely]] entry = {instruction, Resolve(instruction)};
  (this->*entry.operation)();
  instruction = Memory::PeekWord((SP::state.SP_PC_REG.LoadRelaxed() & kFetchMask) + kImemBase);
}

// --- dispatch -------------------------------------------------------------------------

RspProcessor::Operation RspProcessor::Resolve(uint32_t word) const {
  const Operation primary = primaryOps[word >> 26];
  const uint32_t rs = (word >> 21) & 31;
  const uint32_t funct = word & 63;
  if (primary == &RspProcessor::Special) return specialOps[funct];
  if (primary == &RspProcessor::Regimm) return regimmOps[(word >> 16) & 31];
  if (primary == &RspProcessor::Cop0) return cop0Ops[rs];
  if (primary == &RspProcessor::Cop2) {
    const Operation cop2 = cop2Ops[rs];
    return cop2 == &RspProcessor::VectorOp ? vectorOps[funct] : cop2;
  }
  return primary;
}

void RspProcessor::Special() { (this->*specialOps[Funct()])(); }
void RspProcessor::Regimm() { (this->*regimmOps[Rt()])(); }
void RspProcessor::Cop0() { (this->*cop0Ops[Rs()])(); }
void RspProcessor::Cop2() { (this->*cop2Ops[Rs()])(); }
void RspProcessor::VectorOp() { (this->*vectorOps[Funct()])(); }

void RspProcessor::Unhandled() {
  // The word that brought us here. In a delay slot SP_PC_REG already holds
  // the branch's target, so it is the address the word was fetched from.
  const uint32_t address = executing_;
  if (Breakpoints::IsBreakpoint(address)) {
    char text[64];
    std::snprintf(text, sizeof text, "Encountered breakpoint at %08X", address);
    UI().ShowMessage(text, "", MessageOwner::None);
    // The CPU stops with it, so the two are looked at together; the
    // debugger runs the kept instruction when it lets the task go on.
    Breakpoints::NoteHit(address);
    Machine::Pause();
  } else {
    if (!debug.stopOnUnknownOpcode.load()) return;
    const auto b = Memory::InstructionBytes(address);
    const std::string listing = RspDisassembler::Disassemble(address, Memory::PeekWord(address));
    char text[400];
    std::snprintf(text, sizeof text, "Unhandled RSP Opcode (%08X): %s (%02X %02X %02X %02X)",
                  address, listing.c_str(), b[0], b[1], b[2], b[3]);
    UI().ShowMessage(text, "", MessageOwner::None);
  }
  // Stop on the word; the next start runs it again. pc goes back by the
  // word this step moved it on, so a branch whose delay slot this is still
  // leads to its target afterwards.
  SP::state.SP_PC_REG = address;
  pc = ((pc - 4) & kFetchMask) + kImemBase;
  running_.store(false);
  if (shell.debuggerOpen.load()) UI().PostCommand(Command::RefreshDebuggerWindows);
}

// --- coprocessor 0 ----------------------------------------------------------------------

void RspProcessor::MFC0() {
  const uint32_t rd = Rd();
  if (rd >= 16) {
    UI().ShowMessage("MFC0 - TBD", "OPCODE", MessageOwner::None);
    return;
  }
  SetGpr(Rt(), SP::CoprocessorRegister(static_cast<int>(rd)));
}

void RspProcessor::MTC0() {
  const uint32_t rd = Rd();
  if (rd >= 16) {
    UI().ShowMessage("MTC0 - TBD", "OPCODE", MessageOwner::None);
    return;
  }
  SP::setters[rd](gpr[Rt()]);
}

void RspProcessor::BREAK() {
  // The SP line belongs to the emulation thread, which takes it at its next
  // instruction boundary, right after this turn.
  if (SP::state.SP_STATUS_REG & SP::kInterruptOnBreak) {
    Machine::Post([] {
      Mmio::LogMmioAccess(Mmio::Write, "@@@ Logging SP interrupt event @@@", 0);
      MI::Raise(MI::Irq::SP);
    });
  }
  running_.store(false);
  SP::state.SP_STATUS_REG |= SP::kHalted | SP::kBroke;
}

// --- the debugger's view ------------------------------------------------------------------

bool RspProcessor::HasTask() const {
  return !ended_.load() && (SP::state.SP_STATUS_REG & (SP::kHalted | SP::kBroke)) == 0;
}

uint32_t RspProcessor::NextAddress() const {
  return (SP::state.SP_PC_REG & kFetchMask) + kImemBase;
}

bool RspProcessor::StepInstruction() {
  if (!HasTask() || onRspThread) return false;
  WaitForTurnEnd();
  const bool wasRunning = running_.exchange(true);
  GiveTurn(1);
  // A task that was stopped stays stopped; one that ran on keeps the turn
  // already queued for it.
  if (!wasRunning) running_.store(false);
  return true;
}

void RspProcessor::Suspend() { running_.store(false); }

void RspProcessor::Continue() {
  if (!HasTask() || running_.load()) return;
  WaitForTurnEnd();
  running_.store(true);
  if (!Events::IsQueued(Events::Event::RspTurn)) {
    Events::ScheduleEvent(Events::count, Events::Event::RspTurn);
  }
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
    SP::state.Reset();
    DP::state.Reset();
  }
}

void Serialize(StateVisitor& visitor) {
  if (processor != nullptr) processor->Serialize(visitor);
}

void Start() {
  if (processor != nullptr) processor->Start();
}

void Halt() {
  if (processor != nullptr) processor->Halt();
}

bool Running() { return processor != nullptr && processor->Running(); }

bool ThreadEnded() { return processor == nullptr || processor->ThreadEnded(); }

bool OnRspThread() { return onRspThread; }

uint32_t ExecutingAddress() { return processor != nullptr ? processor->Executing() : 0; }

void SuspendTask() {
  if (processor != nullptr) processor->Suspend();
}

void Install() {
  Events::SetHandler(Events::Event::RspTurn, [] {
    Events::PopEvent();
    if (processor != nullptr) processor->TakeTurn();
  });
}

}  // namespace Rsp
