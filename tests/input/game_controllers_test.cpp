// Game controllers through SDL, with SDL's virtual joysticks standing in
// for hardware: plugged in, read by the PIF, pulled out and plugged in
// again, and taken by the configuration dialog's capture.
#include "input/sdl/game_controllers.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>

#include "hw/si.h"
#include "input/capture.h"
#include "input/controllers.h"
#include "tests/input/fakes.h"
#include "tests/support/test_support.h"

namespace {

using namespace Input;

// A virtual pad laid out as SDL's game controllers are.
class VirtualPad {
 public:
  VirtualPad() {
    // A virtual joystick with SDL's game-controller axis and button counts and no hats. A negative
    // index means the attach failed, and Ok then reports false.
    index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
  }
  ~VirtualPad() { Unplug(); }
  bool Ok() const { return joystick_ != nullptr; }
  void Button(int button, bool down) { SDL_JoystickSetVirtualButton(joystick_, button, down); }
  void Axis(int axis, int16_t value) { SDL_JoystickSetVirtualAxis(joystick_, axis, value); }
  // Returns at once when already unplugged, so the destructor does nothing after an explicit
  // Unplug.
  void Unplug() {
    if (joystick_ == nullptr) return;
    // The instance ID is taken before closing. Detaching needs a device index, which is found
    // again by scanning for that ID rather than reusing the index from the attach.
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
  }

 private:
  int index_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

class GameControllersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Dummy video and audio drivers let SDL start without a display or a sound device; the 0 keeps
    // any value already set in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
  void SetUp() override {
    // Every test stops here, showing the error, if the SDL game controller layer could not start.
    ASSERT_TRUE(pads.Available()) << pads.Error();
    devices.SetJoystickDevice(&pads);
    devices.Acquire(&window);
    // The PIF reads controllers through these devices, so its answers come from the virtual pads.
    TestSupport::Host().Use(static_cast<ControllerInput*>(&devices));
    // Controller 1: A on the pad's A, Z on the right trigger, the stick on
    // the pad's left stick.
    InputTest::Map(0, Control::A, JoystickButton, SDL_CONTROLLER_BUTTON_A);
    // The right trigger is mapped as a button, so pulling it presses Z.
    InputTest::Map(0, Control::Z, JoystickButton, Sdl::kRightTriggerButton);
    InputTest::Record(0).stickKind = JoystickAnalog;
  }
  void TearDown() override {
    TestSupport::Host().Use(static_cast<ControllerInput*>(nullptr));
    // The shared command block is emptied so later tests do not see this test's block.
    SI::state.commandBlock = {};
  }

  // A button read of controller 1, as the PIF answers a game.
  static std::array<uint8_t, 8> ButtonAnswer() {
    SI::state.commandBlock = {};
    // The words hold a button-read slot for controller 1 and then, in word 2 (slot 1), the 0xFE
    // end marker, packed most significant byte first.
    SI::state.commandBlock[0] = 0xFF010401;
    SI::state.commandBlock[1] = 0xFFFFFFFF;
    SI::state.commandBlock[2] = 0xFE000000;
    const std::array<uint8_t, 64> answers = SI::BuildAnswers();
    std::array<uint8_t, 8> slot;
    // Slot 0's answer: byte 4 holds the buttons, and bytes 6 and 7 hold the stick.
    std::copy_n(answers.begin(), 8, slot.begin());
    return slot;
  }

  InputTest::SettingsGuard guard;
  Sdl::GameControllers pads;
  InputTest::FakeWindow window;
  InputDevices devices;
};

TEST_F(GameControllersTest, PlugInPlayPullOutAndPlugInAgain) {
  EXPECT_EQ(ButtonAnswer()[4], 0x00) << "nothing plugged in";
  {
    VirtualPad pad;
    ASSERT_TRUE(pad.Ok()) << SDL_GetError();
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    // SDL's Y axis is negative upward, so a full push up becomes 93.
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    std::array<uint8_t, 8> answer = ButtonAnswer();
    EXPECT_EQ(answer[4], 0x80 | 0x20) << "A and Z";
    EXPECT_EQ(static_cast<int8_t>(answer[6]), 92);
    EXPECT_EQ(static_cast<int8_t>(answer[7]), 93) << "pushed up";
    EXPECT_FALSE(pads.Name().empty());

    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 1000);  // resting, inside the dead zone
    // Half up lands between 30 and 60, below the 93 of a full push.
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768 / 2);
    answer = ButtonAnswer();
    EXPECT_EQ(answer[4], 0x00);
    EXPECT_EQ(answer[6], 0);
    EXPECT_GT(static_cast<int8_t>(answer[7]), 30);
    EXPECT_LT(static_cast<int8_t>(answer[7]), 60);

    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    // A is held while the pad is pulled out, to show that a removed pad reports nothing.
    pad.Unplug();
    answer = ButtonAnswer();
    EXPECT_EQ(answer[4], 0x00) << "pulled out";
    EXPECT_EQ(answer[7], 0);
    EXPECT_FALSE(pads.Present());
  }
  // The next read finds a new pad with no other setup.
  VirtualPad again;
  ASSERT_TRUE(again.Ok()) << SDL_GetError();
  again.Button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(ButtonAnswer()[4], 0x80) << "plugged in again";
}

TEST_F(GameControllersTest, CaptureTakesAButtonOrTheStick) {
  VirtualPad pad;
  ASSERT_TRUE(pad.Ok()) << SDL_GetError();
  InputTest::FakeWindow box;
  {
    CaptureSession capture(devices, CaptureType::Digital);
    capture.Begin(&box);
    // Nothing is held yet, so the first poll is not done.
    EXPECT_FALSE(capture.Poll().done);
    pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    const CaptureStep step = capture.Poll();
    EXPECT_TRUE(step.taken);
    EXPECT_EQ(step.kind, JoystickButton);
    EXPECT_EQ(step.code, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    // The name uses SDL's button number, which is 9 for the left shoulder.
    EXPECT_EQ(InputName(step.kind, step.code), "JoystickBtn 9");
  }
  {
    // The shoulder is let go so the pad is at rest before the analog capture.
    pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    CaptureSession capture(devices, CaptureType::Analog);
    capture.Begin(&box);
    EXPECT_FALSE(capture.Poll().done);
    // A full lean to the left is taken as the stick.
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    const CaptureStep step = capture.Poll();
    EXPECT_TRUE(step.taken);
    EXPECT_EQ(step.kind, JoystickAnalog);
    EXPECT_EQ(InputName(step.kind, step.code), "Joystick");
  }
}

}  // namespace
