// Host address space: reserve without access, commit and decommit pieces,
// release. The flat model of the console's memory lives in one reservation.
#pragma once

#include <cstddef>

namespace VirtualMemory {

// Reserves bytes of address space that fault on every access; nullptr on failure.
void* Reserve(std::size_t bytes);

// Makes the pages covering [at, at + bytes) readable and writable. Pages that
// were never committed, or were decommitted, read as zero.
bool Commit(void* at, std::size_t bytes);

// Returns the pages covering [at, at + bytes) to the reserved state; their
// contents are dropped, so a later commit sees zeros again.
void Decommit(void* at, std::size_t bytes);

// Gives the whole reservation back.
void Release(void* base, std::size_t bytes);

std::size_t PageSize();

}  // namespace VirtualMemory
