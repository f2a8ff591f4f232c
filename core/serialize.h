// Visiting a chip's state field by field, in both directions. Every chip's
// State lists all of its fields in one Serialize(StateVisitor&): a writer
// visitor copies them out, a reader copies them back in, and a counting or
// recording visitor lets tests check that nothing was left out.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

class StateVisitor {
 public:
  virtual ~StateVisitor() = default;

  // The raw bytes of one field, copied out (saving) or in (loading).
  virtual void Field(const char* name, void* data, std::size_t bytes) = 0;
  // True when the visitor writes into the fields.
  virtual bool Loading() const = 0;
  // A loaded value that no state of ours can hold: the whole load fails.
  virtual void Fail(const std::string& why) = 0;

  template <typename T>
  void operator()(const char* name, T& value) {
    static_assert(std::is_trivially_copyable_v<T>, "visit the members of a compound field");
    Field(name, &value, sizeof value);
  }
  // Registers shared between threads are visited with the machine parked.
  template <typename T>
  void operator()(const char* name, std::atomic<T>& value) {
    T plain = value.load();
    Field(name, &plain, sizeof plain);
    if (Loading()) value.store(plain);
  }
  void operator()(const char* name, bool& value) {
    uint8_t byte = value ? 1 : 0;
    Field(name, &byte, 1);
    if (!Loading()) return;
    if (byte > 1) Fail(std::string(name) + " is not a flag");
    value = byte == 1;
  }
};

// Adds up the bytes visited: a State with no padding visits exactly its
// own size, which is how tests see that a new field was not forgotten.
class StateSizer : public StateVisitor {
 public:
  void Field(const char*, void*, std::size_t bytes) override { bytes_ += bytes; }
  bool Loading() const override { return false; }
  void Fail(const std::string&) override {}
  std::size_t Bytes() const { return bytes_; }

 private:
  std::size_t bytes_ = 0;
};

// Copies visited fields out into a byte string.
class StateWriter : public StateVisitor {
 public:
  void Field(const char*, void* data, std::size_t bytes) override {
    bytes_.append(static_cast<const char*>(data), bytes);
  }
  bool Loading() const override { return false; }
  void Fail(const std::string&) override {}
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Copies fields in from a byte string; a string too short, or a value that
// does not fit, marks the load failed (the fields then hold garbage and the
// caller must throw them away).
class StateReader : public StateVisitor {
 public:
  explicit StateReader(std::string bytes) : bytes_(std::move(bytes)) {}
  void Field(const char*, void* data, std::size_t bytes) override {
    if (position_ + bytes > bytes_.size()) {
      Fail("state ends early");
      std::memset(data, 0, bytes);
      return;
    }
    std::memcpy(data, bytes_.data() + position_, bytes);
    position_ += bytes;
  }
  bool Loading() const override { return true; }
  void Fail(const std::string& why) override {
    if (error_.empty()) error_ = why;
  }
  bool Ok() const { return error_.empty(); }
  bool AtEnd() const { return position_ == bytes_.size(); }
  const std::string& Error() const { return error_; }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
  std::string error_;
};
