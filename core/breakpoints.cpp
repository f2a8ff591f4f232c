#include "core/breakpoints.h"

#include <algorithm>
#include <mutex>

namespace Breakpoints {

namespace {

std::mutex mutex;
std::vector<uint32_t> addresses;

}  // namespace

bool IsBreakpoint(uint32_t address) {
  std::lock_guard<std::mutex> lock(mutex);
  return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
}

void Add(uint32_t address) {
  std::lock_guard<std::mutex> lock(mutex);
  if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
    addresses.push_back(address);
  }
}

void Remove(uint32_t address) {
  std::lock_guard<std::mutex> lock(mutex);
  addresses.erase(std::remove(addresses.begin(), addresses.end(), address), addresses.end());
}

void Clear() {
  std::lock_guard<std::mutex> lock(mutex);
  addresses.clear();
}

std::vector<uint32_t> All() {
  std::lock_guard<std::mutex> lock(mutex);
  return addresses;
}

}  // namespace Breakpoints
