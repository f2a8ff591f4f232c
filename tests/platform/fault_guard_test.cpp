/*
 * Checks that FaultGuard::Run runs a body and, when that body touches memory it may not, returns
 * false with the fault's address and signal instead of crashing. The tests fault on purpose by
 * touching a reserved range, and rely on any access to it faulting. They cover one guard, a guard
 * nested inside another, and several threads that fault at the same time.
 */
#include "platform/fault_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/virtual_memory.h"

namespace {

// Sixteen pages of address space that the tests fault on, given back when the test ends. The
// pointer is volatile so the compiler keeps every faulting access.
struct Reservation {
  Reservation() : size(16 * VirtualMemory::PageSize()) {
    base = static_cast<volatile uint8_t*>(VirtualMemory::Reserve(size));
  }
  ~Reservation() { VirtualMemory::Release(const_cast<uint8_t*>(base), size); }
  size_t size;
  volatile uint8_t* base;
};

TEST(FaultGuard, ReturnsTheFaultingAddressInsteadOfCrashing) {
  Reservation r;
  FaultGuard::FaultRecord record;
  volatile uint8_t* target = r.base + 0x123;
  bool afterFault = false;
  EXPECT_FALSE(FaultGuard::Run(
      [&] {
        *target = 7;
        afterFault = true;
      },
      &record));
  // Control leaves the body at the faulting store and never comes back into it.
  EXPECT_FALSE(afterFault);
  EXPECT_EQ(record.address, const_cast<const uint8_t*>(target));
  // The same bad access raises SIGSEGV on some platforms and SIGBUS on others.
  EXPECT_TRUE(record.signal == SIGSEGV || record.signal == SIGBUS);

  // The thread carries on, and a clean body reports success.
  int value = 0;
  EXPECT_TRUE(FaultGuard::Run([&] { value = 5; }, &record));
  EXPECT_EQ(value, 5);
}

TEST(FaultGuard, NestedGuardsCatchTheirOwnFaults) {
  Reservation r;
  bool innerFaulted = false;
  bool outerContinued = false;
  FaultGuard::FaultRecord outer;
  EXPECT_TRUE(FaultGuard::Run(
      [&] {
        FaultGuard::FaultRecord inner;
        // The inner guard catches the read fault itself, so the outer body carries on and the
        // outer Run still returns true.
        innerFaulted = !FaultGuard::Run([&] { (void)r.base[5]; }, &inner);
        outerContinued = true;
      },
      &outer));
  EXPECT_TRUE(innerFaulted);
  EXPECT_TRUE(outerContinued);
}

TEST(FaultGuard, ThreadsFaultIndependently) {
  Reservation r;
  std::atomic<int> caught{0};
  std::atomic<int> clean{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        FaultGuard::FaultRecord record;
        // Faults alternate by the parity of i + t, so each thread has 100 faulting and 100 clean
        // runs, 400 of each across four threads. The largest offset is 3*64+199 = 391, which stays
        // inside the reservation.
        const bool faulting = (i + t) % 2 == 0;
        volatile uint8_t* where = r.base + (t * 64 + i) % r.size;
        int local = 0;
        const bool ok = FaultGuard::Run(
            [&] {
              if (faulting) *where = 1;
              local = 1;
            },
            &record);
        // A catch counts only if the recorded address is this thread's own target, so a record
        // that went to the wrong thread would fail the test.
        if (faulting && !ok && record.address == const_cast<const uint8_t*>(where)) ++caught;
        if (!faulting && ok && local == 1) ++clean;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(caught.load(), 400);
  EXPECT_EQ(clean.load(), 400);
}

}  // namespace
