/*
 * Reserves address space with no access through mmap, then makes page-rounded pieces of it
 * readable and writable, returns pieces to no access, and unmaps the whole. Commit and Decommit
 * first widen each request to whole pages through PageSpan, then change protection.
 */
#include "platform/virtual_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace VirtualMemory {

namespace {

// The page range that covers [at, at + bytes).
void PageSpan(void* at, std::size_t bytes, void** first, std::size_t* length) {
  const std::uintptr_t page = PageSize();
  // Assumes a power-of-two page size: with 4096-byte pages, at 0x1234 and 16 bytes give begin
  // 0x1000, end 0x2000 and length 4096.
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(at) & ~(page - 1);
  const std::uintptr_t end =
      (reinterpret_cast<std::uintptr_t>(at) + bytes + page - 1) & ~(page - 1);
  *first = reinterpret_cast<void*>(begin);
  *length = end - begin;
}

}  // namespace

std::size_t PageSize() {
  // The page size is queried once, on the first call; later calls return the cached value.
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

void* Reserve(std::size_t bytes) {
  // Anonymous private pages with PROT_NONE fault on any access until Commit; MAP_NORESERVE asks
  // for no swap to be set aside for the whole range.
  void* p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

bool Commit(void* at, std::size_t bytes) {
  if (at == nullptr || bytes == 0) return false;
  void* first;
  std::size_t length;
  PageSpan(at, bytes, &first, &length);
  return mprotect(first, length, PROT_READ | PROT_WRITE) == 0;
}

void Decommit(void* at, std::size_t bytes) {
  if (at == nullptr || bytes == 0) return;
  void* first;
  std::size_t length;
  PageSpan(at, bytes, &first, &length);
  // Dropping the pages makes the next commit start from zero-filled memory.
  madvise(first, length, MADV_DONTNEED);
  mprotect(first, length, PROT_NONE);
}

void Release(void* base, std::size_t bytes) {
  if (base != nullptr) munmap(base, bytes);
}

}  // namespace VirtualMemory
