/*
 * Checks reserving, committing, decommitting and releasing address space, using a fault guard to
 * tell whether a store faults: reserved pages fault, a commit widens to whole pages, and a page
 * committed again reads zero.
 */
#include "platform/virtual_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/fault_guard.h"

namespace {

// The result is true when the store completes without a fault, which is how the tests read it.
bool Touch(volatile uint8_t* p) {
  return FaultGuard::Run([p] { *p = 1; }, nullptr);
}

TEST(VirtualMemory, ReservedPagesFaultUntilCommittedAndCommitsReadZero) {
  const size_t size = 64 * VirtualMemory::PageSize();
  auto* base = static_cast<uint8_t*>(VirtualMemory::Reserve(size));
  ASSERT_NE(base, nullptr);
  EXPECT_FALSE(Touch(base + 100));

  // A piece smaller than a page commits the page around it.
  ASSERT_TRUE(VirtualMemory::Commit(base + 0x1010, 4));
  EXPECT_EQ(base[0x1000], 0);
  // With 4096-byte pages, the 4 bytes at 0x1010 lie in the page 0x1000..0x1FFF, so its last byte
  // takes a store while 0x2000, the next page, still faults.
  EXPECT_TRUE(Touch(base + 0x1FFF));
  EXPECT_FALSE(Touch(base + 0x2000));

  // Nonzero bytes, so that reading zero after the recommit shows the old contents were dropped.
  std::memset(base + 0x1000, 0xAB, 0x1000);
  VirtualMemory::Decommit(base + 0x1000, 0x1000);
  EXPECT_FALSE(Touch(base + 0x1000));
  ASSERT_TRUE(VirtualMemory::Commit(base + 0x1000, 0x1000));
  EXPECT_EQ(base[0x1000], 0) << "a piece committed again must come back zero-filled";
  EXPECT_EQ(base[0x1FFF], 0);
  VirtualMemory::Release(base, size);
}

}  // namespace
