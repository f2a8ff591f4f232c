/*
 * Implements the mapping helpers: display names for controls and inputs, the conflict check the
 * dialog runs on OK, copies of the shared settings records, and scaling of controller axes to the
 * stick's uneven range. Record copies go through std::atomic_ref on every single byte, so the
 * emulation thread and the dialog may touch the same record at once without a data race on any
 * byte, though a copy may mix old and new bytes.
 */
#include "input/mapping.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "input/key_table.h"

namespace Input {

namespace {

constexpr const char* kControlNames[14] = {
    "button A", "button B", "button Z", "button L",    "button R",    "button Start",
    "C Up",     "C Left",   "C Right",  "C Down",      "D-Pad Up",    "D-Pad Left",
    "D-Pad Right", "D-Pad Down",
};

std::string Format(const char* format, int a) {
  char text[64];
  std::snprintf(text, sizeof text, format, a);
  return text;
}

std::string Message(const char* format, int a, int b) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// Both inputs must be mapped (kind not None) and agree in kind and code, so any number of empty
// fields never count as a conflict.
bool SameInput(uint8_t kindA, uint8_t codeA, uint8_t kindB, uint8_t codeB) {
  return kindA != None && kindB != None && kindA == kindB && codeA == codeB;
}

// Dead zone of the game controller's stick, in axis units: sticks rarely
// come back to exactly 0, and a resting stick must not walk the character.
constexpr int kDeadZone = 4000;

// Rescales the part beyond the dead zone linearly onto 0..end, rounding to nearest via span / 2;
// e.g. axis 20384 with ends -83/92: span 28767, (16384 * 92 + 14383) / 28767 = 52. Axis -32768
// gives span 28768 and exactly -83, because negativeEnd is negated to a positive end and the sign
// is restored last.
int ScaleAxis(int axis, int negativeEnd, int positiveEnd) {
  const int magnitude = axis < 0 ? -axis : axis;
  if (magnitude <= kDeadZone) return 0;
  // Past the dead zone the range starts again at 0, so that a stick eased
  // out of the centre moves smoothly.
  const int span = (axis < 0 ? 32768 : 32767) - kDeadZone;
  const int end = axis < 0 ? -negativeEnd : positiveEnd;
  const int scaled = ((magnitude - kDeadZone) * end + span / 2) / span;
  return axis < 0 ? -scaled : scaled;
}

}  // namespace

const char* ControlName(int control) {
  return control >= 0 && control < 14 ? kControlNames[control] : "";
}

std::string InputName(uint8_t kind, uint8_t code) {
  switch (kind) {
    case Keyboard:
      return KeyName(code);
    case JoystickButton:
      return Format("JoystickBtn %d", code);
    case JoystickAnalog:
      return "Joystick";
    case MouseButton:
      switch (code) {
        case 0:
          return "Left MouseBtn";
        case 1:
          return "Right MouseBtn";
        case 2:
          return "Middle MouseBtn";
        default:
          return Format("MouseBtn %d", code);
      }
    case MouseAnalog:
      return "Mouse";
    default:
      return "";
  }
}

// Checks in a fixed order: control mappings across all enabled controllers, including two controls
// of the same controller, then toggles among controllers that allow one, then analog inputs among
// controllers that do not. A disabled controller is never compared.
std::optional<std::string> FindConflict(const Records& records) {
  // Every control of every enabled controller against every other one.
  for (int a = 0; a < kControllers; ++a) {
    if (!records[a].enabled) continue;
    for (int i = 0; i < 14; ++i) {
      for (int b = 0; b < kControllers; ++b) {
        if (!records[b].enabled) continue;
        for (int j = 0; j < 14; ++j) {
          // Only a control compared with itself is skipped, so each colliding pair is found twice
          // and the first meeting fixes the order named in the message.
          if (a == b && i == j) continue;
          if (SameInput(records[a].kind[i], records[a].code[i], records[b].kind[j],
                        records[b].code[j])) {
            char text[256];
            std::snprintf(text, sizeof text,
                          "There is a conflict between %s on controller %d and %s on controller "
                          "%d.\n\nClick OK, then correct this conflict.",
                          kControlNames[i], a + 1, kControlNames[j], b + 1);
            return std::string(text);
          }
        }
      }
    }
  }
  // The toggles of the controllers that use one.
  for (int a = 0; a < kControllers; ++a) {
    if (!records[a].enabled || !records[a].allowToggle) continue;
    for (int b = 0; b < kControllers; ++b) {
      if (b == a || !records[b].enabled || !records[b].allowToggle) continue;
      if (SameInput(records[a].toggleKind, records[a].toggleCode, records[b].toggleKind,
                    records[b].toggleCode)) {
        return Message(
            "There is a conflict between the D-Pad/Analog toggle on controller %d and the "
            "D-Pad/Analog toggle on controller %d.\n\nClick OK, then correct this conflict.",
            a + 1, b + 1);
      }
    }
  }
  // The analog inputs of the controllers without a toggle; the analog
  // inputs have no code, so the kind alone decides.
  for (int a = 0; a < kControllers; ++a) {
    // Controllers with the toggle have no analog input in use (the dialog disables that field for
    // them), so they take no part here.
    if (!records[a].enabled || records[a].allowToggle) continue;
    for (int b = 0; b < kControllers; ++b) {
      if (b == a || !records[b].enabled || records[b].allowToggle) continue;
      if (records[a].stickKind != None && records[a].stickKind == records[b].stickKind) {
        return Message(
            "There is a conflict between the analog input on controller %d and the analog input "
            "on controller %d.\n\nClick OK, then correct this conflict.",
            a + 1, b + 1);
      }
    }
  }
  return std::nullopt;
}

Settings::ControllerSettings ReadControllerRecord(int n) {
  Settings::ControllerSettings record;
  // n & 3 keeps the index within 0-3 for any n; e.g. 5 reads controller 1.
  auto* from = reinterpret_cast<uint8_t*>(&Settings::settings.controllers[n & 3]);
  auto* to = reinterpret_cast<uint8_t*>(&record);
  for (size_t i = 0; i < sizeof record; ++i) {
    // Relaxed order promises nothing between bytes, so the fields of the copy need not come from
    // the same moment.
    to[i] = std::atomic_ref<uint8_t>(from[i]).load(std::memory_order_relaxed);
  }
  return record;
}

void ReadControllerRecords(Records& out) {
  for (int n = 0; n < kControllers; ++n) out[n] = ReadControllerRecord(n);
}

void StoreRecordByte(uint8_t& field, uint8_t value) {
  std::atomic_ref<uint8_t>(field).store(value, std::memory_order_relaxed);
}

void StoreControllerRecord(int n, const Settings::ControllerSettings& record) {
  auto* to = reinterpret_cast<uint8_t*>(&Settings::settings.controllers[n & 3]);
  const auto* from = reinterpret_cast<const uint8_t*>(&record);
  for (size_t i = 0; i < sizeof record; ++i) StoreRecordByte(to[i], from[i]);
}

int8_t StickXFromAxis(int16_t axis) {
  return static_cast<int8_t>(ScaleAxis(axis, kStickLeft, kStickRight));
}

int8_t StickYFromAxis(int16_t axis) {
  // Up on the controller is the negative end of its axis.
  return static_cast<int8_t>(-ScaleAxis(axis, -kStickUp, -kStickDown));
}

}  // namespace Input
