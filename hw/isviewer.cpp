#include "hw/isviewer.h"

#include <string>

#include "core/host.h"

namespace IsViewer {

namespace {

bool present = true;

}  // namespace

void SetPresent(bool on) { present = on; }
bool Present() { return present; }

void Write(const Memory::RegisterAccess& access) {
  if (!present) return;
  // The length register is written as a word; a doubleword store at 0x10
  // covers it as well. Its bytes are already in the backing memory.
  const bool lengthWritten = (access.offset == kLengthOffset && access.width == 4) ||
                             (access.offset == kLengthOffset - 4 && access.width == 8);
  if (!lengthWritten) return;
  uint32_t length = Memory::PeekWord(kFirst + kLengthOffset);
  if (length > kBufferBytes) length = kBufferBytes;
  if (length == 0) return;
  std::string text(length, '\0');
  for (uint32_t i = 0; i < length; ++i) {
    text[i] = static_cast<char>(Memory::PeekByte(kFirst + kBufferOffset + i));
  }
  GetHost().ProgramOutput(text.data(), text.size());
}

}  // namespace IsViewer
