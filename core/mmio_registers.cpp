/*
 * Runs a block's register table for CPU accesses. Find maps the byte offset to an entry. A read
 * computes and logs the value, and for Live registers also mirrors it into the backing word. A
 * write logs its value before the effect runs. Accesses that reach no named entry do nothing, not
 * even log.
 */
#include "core/mmio_registers.h"

#include "core/mmio_log.h"

namespace Mmio {

namespace {

// The register an access reaches, or null when it reaches none.
const Register* Find(const RegisterBlock& block, const RegisterAccess& access) {
  // In a byOffset block, offset 6 is rejected; otherwise it becomes index 1.
  if (block.byOffset && (access.offset & 3) != 0) return nullptr;
  const uint32_t index = access.offset >> 2;
  if (index >= block.count || block.table[index].name == nullptr) return nullptr;
  return &block.table[index];
}

}  // namespace

void ReadRegister(const RegisterBlock& block, const RegisterAccess& access) {
  const Register* reg = Find(block, access);
  if (reg == nullptr) return;
  if (reg->beforeRead) reg->beforeRead();
  const uint32_t value = reg->value();
  Mmio::LogMmioAccess(Mmio::Read, reg->name, value);
  // The word-aligned offset is used, so offset 6 mirrors at 4.
  if (reg->read == ReadKind::Live) Mirror(access, access.offset & ~3u, value);
}

void WriteRegister(const RegisterBlock& block, const RegisterAccess& access) {
  const Register* reg = Find(block, access);
  if (reg == nullptr) return;
  Mmio::LogMmioAccess(Mmio::Write, reg->name, access.value);
  if (reg->write) reg->write(access);
}

}  // namespace Mmio
