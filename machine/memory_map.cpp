#include "machine/memory_map.h"

#include <iterator>

#include "hw/ai.h"
#include "hw/isviewer.h"
#include "hw/mi.h"
#include "hw/pi.h"
#include "hw/ri.h"
#include "hw/si.h"
#include "hw/vi.h"
#include "rsp/sp_dp.h"

namespace Machine {

// first, last, read, write. Pieces without handlers are plain memory; the
// register window's accesses search the table in this order, so the busy
// blocks come first.
const Memory::MapEntry kMemoryMap[] = {
    {0x00000000, 0x003FFFFF, nullptr, nullptr},              // RDRAM
    {0x03F00000, 0x03F00027, RI::ReadRdram, RI::WriteRdram},  // RDRAM configuration
    {0x04040000, 0x0404001F, SP::Read, SP::Write},
    {0x04080000, 0x04080003, SP::ReadPc, SP::WritePc},
    {0x04080004, 0x04080007, SP::ReadIbist, SP::WriteIbist},
    {0x04100000, 0x0410001F, DP::Read, DP::Write},
    {0x04200000, 0x0420000F, DP::ReadSpan, DP::WriteSpan},
    {0x04300000, 0x0430000F, MI::Read, MI::Write},
    {0x04400000, 0x04400037, VI::Read, VI::Write},
    {0x04500000, 0x04500017, AI::Read, AI::Write},
    {0x04600000, 0x04600033, PI::Read, PI::Write},
    {0x04700000, 0x0470001F, RI::Read, RI::Write},
    {0x04800000, 0x0480001B, SI::Read, SI::Write},
    {0x1FC00000, 0x1FC007BF, nullptr, nullptr},               // PIF ROM
    {0x1FC007C0, 0x1FC007FF, nullptr, nullptr},               // PIF RAM
    {0x05000508, 0x0500050B, RI::ReadDiskProbe, nullptr},     // disk drive probe
    {0x03F00028, 0x03FFFFFF, RI::ReadRdramTail, RI::WriteRdramTail},
    {0x04000000, 0x04000FFF, nullptr, nullptr},               // SP DMEM
    {0x04001000, 0x04001FFF, nullptr, nullptr},               // SP IMEM
    // The development cartridge's debug port, in the ROM space's last 64 KB.
    {IsViewer::kFirst, IsViewer::kLast, nullptr, IsViewer::Write},
};

std::span<const Memory::MapEntry> MemoryMap() { return kMemoryMap; }

void InstallMemoryMap() { Memory::InstallMemoryMap(kMemoryMap, std::size(kMemoryMap)); }

}  // namespace Machine
