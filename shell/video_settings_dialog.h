// The "Video Settings" dialog: window or full screen, the window's sizing
// frame, the screen full screen uses, "Render 320x240 as 640x480", the
// 30 FPS limiter and the FPS counter.
#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace Shell {

// What OK reaches beyond the settings record. Tests put their own in to
// see what OK asks for; the program uses the real ones.
struct VideoActions {
  bool (*isModeSupported)(int width, int height, int bits);
  bool (*startFrameLimiter)();
  void (*stopFrameLimiter)();
  void (*applyDisplayMode)();
};
VideoActions RealVideoActions();

// The "Driver:" list: the screens Qt reports, in its order, at most 16
// (the first 16 when there are more), the primary one marked.
QStringList VideoDriverDescriptions();

// Every control carries its resource identifier as its object name
// ("1099" "Windowed", "1101" "Full screen (DirectDraw)", "1132"
// "Resizeable", "1102" the driver list, "1134", "1135", "1136" the three
// boxes below, "1" OK, "2" Cancel). The dialog never pauses the machine.
//
// OK first checks that full screen without "Render 320x240 as 640x480"
// can show 320 x 240 at 16 and at 32 bits; when it cannot, the message
// says so and the dialog stays open with nothing changed. Otherwise the
// controls go into the record, the limiter starts or stops when its box
// changed, a game's picture takes the new display mode at once, and the
// record is saved. Cancel changes nothing.
class VideoSettingsDialog : public QDialog {
 public:
  explicit VideoSettingsDialog(QWidget* parent = nullptr,
                               const VideoActions& actions = RealVideoActions());

 private:
  // "Resizeable" only with the window, the list only with full screen.
  void FollowMode();
  // False when the display cannot do what was chosen (the dialog stays).
  bool Store();

  VideoActions actions_;
  QRadioButton* windowed_ = nullptr;
  QRadioButton* fullScreen_ = nullptr;
  QCheckBox* resizable_ = nullptr;
  QComboBox* driver_ = nullptr;
  QCheckBox* render640_ = nullptr;
  QCheckBox* lockFrameRate_ = nullptr;
  QCheckBox* showFps_ = nullptr;
};

}  // namespace Shell
