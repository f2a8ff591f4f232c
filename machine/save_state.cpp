#include "machine/save_state.h"

#include <zlib.h>

#include <cstring>
#include <map>
#include <vector>

#include "core/breakpoints.h"
#include "core/code_cache.h"
#include "core/flags.h"
#include "core/host.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/run_control.h"
#include "core/scheduler.h"
#include "core/serialize.h"
#include "cpu/cpu_state.h"
#include "hw/ai.h"
#include "hw/pi.h"
#include "hw/ri.h"
#include "hw/si.h"
#include "hw/vi.h"
#include "machine/lifecycle.h"
#include "machine/memory_map.h"
#include "machine/rom_image.h"
#include "platform/files.h"
#include "rsp/rdp.h"
#include "rsp/rsp.h"
#include "rsp/sp_dp.h"
#include "video/display.h"

namespace SaveState {

namespace {

constexpr char kMagic[8] = {'M', 'O', 'R', 'V', 'S', 'T', 'A', 'T'};
constexpr uint32_t kHeaderSize = 64;
// A state unpacks to a few megabytes; anything claiming far more is not one.
constexpr uint32_t kMaxUnpacked = 256u << 20;
constexpr const char* kNewer = "it was saved by a newer version of Project Morvane";

// The memory of the console, piece by piece as the memory map lays it out.
// A piece is only taken back into the same place: a state of a program with
// another map is refused. The cartridge's pieces (its debug port) are not
// the console's and stay out, as the ROM does.
void VisitMemory(StateVisitor& visitor, uint32_t) {
  for (const Memory::MapEntry& piece : Machine::MemoryMap()) {
    if (Memory::InRomSpace(piece)) continue;
    uint32_t first = piece.first;
    uint32_t last = piece.last;
    visitor("first", first);
    visitor("last", last);
    if (first != piece.first || last != piece.last) {
      visitor.Fail("the memory map differs");
      return;
    }
    visitor.Field("bytes", Memory::HostAddress(first), last - first + 1);
  }
}

// One section per chip. `visit` reads every version of its section this
// program has written, up to `version`, and writes `version`.
struct Section {
  char tag[5];
  uint32_t version;
  void (*visit)(StateVisitor& visitor, uint32_t version);
};

const Section kSections[] = {
    {"CPU ", 1, [](StateVisitor& v, uint32_t) { cpu.Serialize(v); }},
    {"EVNT", 1, [](StateVisitor& v, uint32_t) { Events::Serialize(v); }},
    {"MI  ", 1, [](StateVisitor& v, uint32_t) { MI::state.Serialize(v); }},
    {"PI  ", 1, [](StateVisitor& v, uint32_t) { PI::state.Serialize(v); }},
    {"VI  ", 1, [](StateVisitor& v, uint32_t) { VI::state.Serialize(v); }},
    {"AI  ", 1, [](StateVisitor& v, uint32_t) { AI::state.Serialize(v); }},
    {"SI  ", 1, [](StateVisitor& v, uint32_t) { SI::state.Serialize(v); }},
    {"RI  ", 1, [](StateVisitor& v, uint32_t) { RI::state.Serialize(v); }},
    {"SP  ", 1, [](StateVisitor& v, uint32_t) { SP::state.Serialize(v); }},
    {"DP  ", 1, [](StateVisitor& v, uint32_t) { DP::state.Serialize(v); }},
    {"RSP ", 1, [](StateVisitor& v, uint32_t) { Rsp::Serialize(v); }},
    {"RDP ", 1, [](StateVisitor& v, uint32_t) { Rdp::state.Serialize(v); }},
    {"DISP", 1, [](StateVisitor& v, uint32_t) { Video::display.Serialize(v); }},
    {"MEM ", 1, VisitMemory},
};

void PutWord(std::string* out, uint32_t value) {
  const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                         static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
  out->append(bytes, 4);
}

uint32_t GetWord(const std::string& in, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data() + at);
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint32_t Crc(const char* data, size_t length) {
  uLong crc = crc32(0, Z_NULL, 0);
  // zlib takes at most 4 GB at once, far more than a state holds.
  crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(length));
  return static_cast<uint32_t>(crc);
}

// The name as a message shows it: the header's characters up to the padding.
std::string ImageName(const char (&name)[20]) {
  std::string text(name, strnlen(name, sizeof name));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text.empty() ? "an image without a name" : "\"" + text + "\"";
}

struct Entry {
  uint32_t version;
  std::string bytes;
};

enum class Split { Ok, Damaged, Newer };

// Splits the payload into its sections. Damaged: not a whole list of them,
// or one of ours missing; Newer: a section or version we do not know.
Split SplitSections(const std::string& sections, std::map<std::string, Entry>* entries,
                    std::string* error) {
  for (size_t at = 0; at < sections.size();) {
    const uint32_t size = sections.size() - at < 12 ? 0 : GetWord(sections, at + 8);
    if (sections.size() - at < 12 || size > sections.size() - at - 12) {
      *error = "its sections are cut short";
      return Split::Damaged;
    }
    const std::string tag = sections.substr(at, 4);
    if (!entries->emplace(tag, Entry{GetWord(sections, at + 4), sections.substr(at + 12, size)})
             .second) {
      *error = "it holds the section \"" + tag + "\" twice";
      return Split::Damaged;
    }
    at += 12 + size;
  }
  for (const Section& section : kSections) {
    const auto found = entries->find(section.tag);
    if (found == entries->end()) {
      *error = std::string("its section \"") + section.tag + "\" is missing";
      return Split::Damaged;
    }
    if (found->second.version == 0 || found->second.version > section.version) {
      return Split::Newer;
    }
  }
  return entries->size() == std::size(kSections) ? Split::Ok : Split::Newer;
}

// Loads every section into the machine; the first failure's reason.
bool Apply(const std::map<std::string, Entry>& entries, std::string* error) {
  for (const Section& section : kSections) {
    const Entry& entry = entries.at(section.tag);
    StateReader reader(entry.bytes);
    section.visit(reader, entry.version);
    if (reader.Ok() && !reader.AtEnd()) reader.Fail("it is longer than its contents");
    if (!reader.Ok()) {
      *error = std::string("section \"") + section.tag + "\": " + reader.Error();
      return false;
    }
  }
  return true;
}

std::string Refusal(const std::string& path, const std::string& why) {
  return "The state " + path + " could not be loaded: " + why + ".";
}

}  // namespace

Identity RunningIdentity() {
  Identity identity{};
  std::memcpy(identity.name, Rom::loadedImage.name, sizeof identity.name);
  identity.crc1 = Rom::loadedImage.crc1;
  identity.crc2 = Rom::loadedImage.crc2;
  return identity;
}

std::string Capture() {
  // Breakpoints belong to the debugger, not to the program: a state holds
  // the instructions under them, and a loaded one gets today's markers.
  std::vector<Breakpoints::Breakpoint> planted;
  for (const Breakpoints::Breakpoint& breakpoint : Breakpoints::All()) {
    if (Memory::PeekWord(breakpoint.address) != Breakpoints::kMarker) continue;
    Memory::PokeWord(breakpoint.address, breakpoint.savedWord);
    planted.push_back(breakpoint);
  }
  std::string out;
  for (const Section& section : kSections) {
    StateWriter writer;
    section.visit(writer, section.version);
    out.append(section.tag, 4);
    PutWord(&out, section.version);
    PutWord(&out, static_cast<uint32_t>(writer.Bytes().size()));
    out += writer.Bytes();
  }
  for (const Breakpoints::Breakpoint& breakpoint : planted) {
    Memory::PokeWord(breakpoint.address, Breakpoints::kMarker);
  }
  return out;
}

std::string Encode(const std::string& sections, const Identity& identity) {
  uLongf packedSize = compressBound(sections.size());
  std::string packed(packedSize, '\0');
  // The fastest level: states are mostly zero and saving must not stall.
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                reinterpret_cast<const Bytef*>(sections.data()), sections.size(), 1) != Z_OK) {
    return "";
  }
  packed.resize(packedSize);

  std::string file(kMagic, sizeof kMagic);
  PutWord(&file, kFormatVersion);
  PutWord(&file, kHeaderSize);
  file.append(identity.name, sizeof identity.name);
  PutWord(&file, identity.crc1);
  PutWord(&file, identity.crc2);
  PutWord(&file, static_cast<uint32_t>(packed.size()));
  PutWord(&file, static_cast<uint32_t>(sections.size()));
  PutWord(&file, Crc(packed.data(), packed.size()));
  PutWord(&file, Crc(file.data(), file.size()));
  PutWord(&file, 0);
  return file + packed;
}

bool Decode(const std::string& file, const Identity& running, std::string* sections,
            std::string* error) {
  if (file.size() < 12 || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) {
    *error = "it is not a Project Morvane save state";
    return false;
  }
  if (GetWord(file, 8) > kFormatVersion) {
    *error = kNewer;
    return false;
  }
  if (file.size() < kHeaderSize || GetWord(file, 12) != kHeaderSize ||
      GetWord(file, 56) != Crc(file.data(), 56)) {
    *error = "the file is damaged or incomplete";
    return false;
  }
  Identity saved{};
  std::memcpy(saved.name, file.data() + 16, sizeof saved.name);
  saved.crc1 = GetWord(file, 36);
  saved.crc2 = GetWord(file, 40);
  if (std::memcmp(saved.name, running.name, sizeof saved.name) != 0 ||
      saved.crc1 != running.crc1 || saved.crc2 != running.crc2) {
    *error = "it was saved from another ROM (" + ImageName(saved.name) + ")";
    return false;
  }
  const uint32_t packedSize = GetWord(file, 44);
  const uint32_t unpackedSize = GetWord(file, 48);
  if (file.size() - kHeaderSize != packedSize || unpackedSize > kMaxUnpacked ||
      GetWord(file, 52) != Crc(file.data() + kHeaderSize, packedSize)) {
    *error = "the file is damaged or incomplete";
    return false;
  }
  sections->assign(unpackedSize, '\0');
  uLongf got = unpackedSize;
  if (uncompress(reinterpret_cast<Bytef*>(sections->data()), &got,
                 reinterpret_cast<const Bytef*>(file.data() + kHeaderSize), packedSize) != Z_OK ||
      got != unpackedSize) {
    *error = "the file is damaged or incomplete";
    return false;
  }
  std::map<std::string, Entry> entries;
  switch (SplitSections(*sections, &entries, error)) {
    case Split::Ok:
      return true;
    case Split::Damaged:
      *error = "the file is damaged (" + *error + ")";
      return false;
    case Split::Newer:
      *error = kNewer;
      return false;
  }
  return false;
}

bool Restore(const std::string& sections, std::string* error) {
  std::map<std::string, Entry> entries;
  if (SplitSections(sections, &entries, error) != Split::Ok) {
    if (error->empty()) *error = kNewer;
    return false;
  }
  // Loaded into the machine itself, with the machine as it was kept aside:
  // a section that fails half-way puts everything back.
  const std::string before = Capture();
  const bool applied = Apply(entries, error);
  // Memory was replaced wholesale, whichever way it went.
  CodeCache::Flush();
  if (!applied) {
    std::map<std::string, Entry> kept;
    std::string ignored;
    SplitSections(before, &kept, &ignored);  // our own capture: always whole
    Apply(kept, &ignored);
    Breakpoints::Rearm();
    return false;
  }
  Breakpoints::Rearm();
  AI::ResumeAfterLoad();
  Video::ApplyDisplayMode();
  GetHost().Display().PresentFrame();
  return true;
}

bool SaveToFile(const std::string& path, std::string* error) {
  if (!shell.romLoaded.load()) {
    *error = "There is no running ROM to save the state of.";
    return false;
  }
  // Only the copy holds the machine still; packing and writing do not.
  std::string sections;
  Machine::RunWhileParked([&sections] { sections = Capture(); });
  const std::string file = Encode(sections, RunningIdentity());
  if (file.empty()) {
    *error = "The state could not be saved: out of memory.";
    return false;
  }
  if (!Files::WriteFileAtomically(path, file.data(), file.size(), error)) {
    *error = "The state could not be saved. " + *error;
    return false;
  }
  return true;
}

bool LoadFromFile(const std::string& path, std::string* error) {
  if (!shell.romLoaded.load()) {
    *error = Refusal(path, "open the ROM it was saved from first");
    return false;
  }
  std::string file;
  if (!Files::ReadWholeFile(path, &file, error)) {
    *error = "The state could not be loaded. " + *error;
    return false;
  }
  std::string sections;
  if (!Decode(file, RunningIdentity(), &sections, error)) {
    *error = Refusal(path, *error);
    return false;
  }
  // A machine whose thread a host fault ended is brought back first, so
  // the state has a machine to run on.
  if (Machine::Terminated() || Rsp::ThreadEnded()) Machine::ResetMachine();
  bool loaded = false;
  Machine::RunWhileParked([&] { loaded = Restore(sections, error); });
  if (!loaded) *error = Refusal(path, *error);
  return loaded;
}

std::string StateDirectory() { return Files::DataHome() + "/project-morvane/states"; }

std::string SlotPath(int slot) {
  return StateDirectory() + "/" + Files::Stem(Rom::loadedImage.path) + ".slot" +
         std::to_string(slot) + kExtension;
}

}  // namespace SaveState
