// The Qt side of the input: key and mouse events through the event filter
// into the devices, the pointer grab, and the controller dialog driven by
// synthesized clicks and key presses, with its waits stepped by hand.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>
#include <functional>
#include <vector>

#include "input/capture.h"
#include "input/controllers.h"
#include "input/devices.h"
#include "input/key_table.h"
#include "input/mapping.h"
#include "input/qt/controller_dialog.h"
#include "input/qt/input_event_filter.h"
#include "input/qt/key_event.h"
#include "core/settings.h"

using namespace Input;
using Input::Gui::ControllerDialog;
using Input::Gui::InputEventFilter;

namespace {

// A key as X11 and Wayland deliver it: with its XKB key code.
void SendKey(QWidget* widget, QEvent::Type type, int qtKey, uint32_t evdev,
             bool autoRepeat = false) {
  QKeyEvent event(type, qtKey, Qt::NoModifier, evdev + 8, 0, 0, QString(), autoRepeat);
  QApplication::sendEvent(widget, &event);
}

void SendMove(QWidget* widget, QPoint global) {
  QMouseEvent event(QEvent::MouseMove, QPointF(widget->mapFromGlobal(global)), QPointF(global),
                    Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

void SendButton(QWidget* widget, QEvent::Type type, Qt::MouseButton button) {
  const QPoint local = widget->rect().center();
  QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)), button,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

bool KeyDown(InputDevices& devices, uint8_t code) {
  uint8_t keys[256];
  devices.ReadKeyboard(keys);
  return (keys[code] & kDown) != 0;
}

// The dialog's waits and messages, held for the test to step through.
struct Stepper {
  struct Wait {
    int milliseconds;
    std::function<void()> then;
  };
  struct Message {
    QString caption;
    QString text;
  };

  Input::Gui::DialogServices Services() {
    return {[this](int ms, std::function<void()> then) { waits.push_back({ms, std::move(then)}); },
            [this](QWidget*, const QString& caption, const QString& text) {
              messages.push_back({caption, text});
            }};
  }
  // Runs the oldest wait; returns how long it was.
  int Step() {
    if (waits.empty()) return -1;
    Wait wait = std::move(waits.front());
    waits.pop_front();
    wait.then();
    return wait.milliseconds;
  }

  std::deque<Wait> waits;
  std::vector<Message> messages;
};

}  // namespace

class InputQtTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir configDir;

  static void Activate(QWidget* widget) {
    widget->show();
    widget->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(widget));
    // The window system's activation reaches the widgets a little later.
    QTRY_VERIFY(widget->isActiveWindow());
  }

  // A click on a check box's box, which is at its left end.
  static void Tick(QWidget* checkBox) {
    QTest::mouseClick(checkBox, Qt::LeftButton, {}, QPoint(6, checkBox->height() / 2));
  }

  template <typename T = QWidget>
  static T* Find(QWidget* dialog, int id) {
    T* widget = dialog->findChild<T*>(QString::number(id));
    if (widget == nullptr) qFatal("no control %d", id);
    return widget;
  }

  // Clicks a field and lets the capture begin: the help (when due) and the
  // half-second wait, after which the capture box is up and in front.
  static void BeginCapture(ControllerDialog& dialog, Stepper& stepper, int fieldId) {
    Activate(&dialog);
    QTest::mouseClick(Find(&dialog, fieldId), Qt::LeftButton);
    QVERIFY(dialog.Capturing());
    QCOMPARE(stepper.Step(), kCaptureSettleMilliseconds);
    QVERIFY(dialog.CaptureBox() != nullptr);
    Activate(dialog.CaptureBox());
  }

 private slots:
  void initTestCase() {
    QVERIFY(configDir.isValid());
    qputenv("MORVAN_CONFIG_HOME", configDir.path().toUtf8());
  }

  void init() {
    Settings::settings = Settings::DefaultSettings();
    ResetCaptureHelp();
  }

  void keysReachTheDevicesThroughTheScanCodeTable() {
    InputDevices devices;
    QWidget widget;
    auto* filter = new InputEventFilter(devices, &widget);
    Activate(&widget);
    devices.Acquire(filter);

    struct Row {
      int qtKey;
      uint32_t evdev;
      uint8_t code;
    };
    const Row rows[] = {
        {Qt::Key_Control, 97, Key::RightControl}, {Qt::Key_Control, 29, Key::LeftControl},
        {Qt::Key_Up, 103, Key::Up},               {Qt::Key_Right, 106, Key::Right},
        {Qt::Key_AltGr, 100, Key::RightAlt},      {Qt::Key_Alt, 56, Key::LeftAlt},
        {Qt::Key_Return, 28, Key::Enter},         {Qt::Key_Enter, 96, Key::NumpadEnter},
        {Qt::Key_Shift, 54, Key::RightShift},     {Qt::Key_Slash, 53, 0x35},
    };
    for (const Row& row : rows) {
      SendKey(&widget, QEvent::KeyPress, row.qtKey, row.evdev);
      QVERIFY2(KeyDown(devices, row.code), KeyName(row.code));
      SendKey(&widget, QEvent::KeyRelease, row.qtKey, row.evdev);
      QVERIFY2(!KeyDown(devices, row.code), KeyName(row.code));
    }

    // A held key repeats as release/press pairs and stays down.
    SendKey(&widget, QEvent::KeyPress, Qt::Key_Up, 103);
    SendKey(&widget, QEvent::KeyRelease, Qt::Key_Up, 103, true);
    QVERIFY(KeyDown(devices, Key::Up));
    SendKey(&widget, QEvent::KeyRelease, Qt::Key_Up, 103);

    // Events without a key code, as the offscreen platform and QTest make
    // them, are placed by their Qt key.
    QTest::keyPress(&widget, Qt::Key_Down);
    QVERIFY(KeyDown(devices, Key::Down));
    QTest::keyRelease(&widget, Qt::Key_Down);
    QTest::keyPress(&widget, Qt::Key_8, Qt::KeypadModifier);
    QVERIFY(KeyDown(devices, 0x48));
    QTest::keyRelease(&widget, Qt::Key_8, Qt::KeypadModifier);
    QTest::keyPress(&widget, Qt::Key_Exclam, Qt::ShiftModifier);
    QVERIFY(KeyDown(devices, 0x02));
    QTest::keyRelease(&widget, Qt::Key_Exclam, Qt::ShiftModifier);
    QCOMPARE(Input::Gui::KeyCodeForQtKey(Qt::Key_Enter, false), Key::NumpadEnter);
    QCOMPARE(Input::Gui::KeyCodeForQtKey(Qt::Key_Home, true), uint8_t(0x47));
    QCOMPARE(Input::Gui::KeyCodeForQtKey(Qt::Key_Home, false), uint8_t(0xC7));

    // Alt+Enter is kept for the input thread however short the press.
    QVERIFY(!devices.TakeAltEnter());
    QTest::keyClick(&widget, Qt::Key_Return, Qt::AltModifier);
    QVERIFY(devices.TakeAltEnter());
    QTest::keyClick(&widget, Qt::Key_Return);
    QVERIFY2(!devices.TakeAltEnter(), "Enter without Alt");

    // Another window in front: the keys are lost, and so is the keyboard.
    SendKey(&widget, QEvent::KeyPress, Qt::Key_Control, 97);
    QWidget other;
    Activate(&other);
    QVERIFY(!filter->IsForeground());
    QVERIFY(!KeyDown(devices, Key::RightControl));
    Activate(&widget);
    SendKey(&widget, QEvent::KeyPress, Qt::Key_Control, 97);
    QVERIFY(KeyDown(devices, Key::RightControl));
  }

  void mouseDrivesTheStickWhileThePointerIsHeld() {
    InputDevices devices;
    QWidget widget;
    widget.resize(400, 300);
    auto* filter = new InputEventFilter(devices, &widget);
    Activate(&widget);
    devices.Acquire(filter);
    QTRY_VERIFY(filter->PointerConfined());
    QCOMPARE(QWidget::mouseGrabber(), &widget);

    const QPoint centre = widget.mapToGlobal(widget.rect().center());
    SendMove(&widget, centre + QPoint(400, -400));
    devices.SelectController(0);
    QCOMPARE(int(devices.StickX()), 92);
    QCOMPARE(int(devices.StickY()), 93);
    // The pointer went back to the middle; the next move counts from there.
    SendMove(&widget, centre + QPoint(-10, 20));
    devices.SelectController(0);
    QCOMPARE(int(devices.StickX()), -5);
    QCOMPARE(int(devices.StickY()), -10);

    Settings::settings.controllers[0].kind[Control::B] = MouseButton;
    Settings::settings.controllers[0].code[Control::B] = 1;
    SendButton(&widget, QEvent::MouseButtonPress, Qt::RightButton);
    devices.SelectController(0);
    QVERIFY(devices.IsPressed(Control::B));
    SendButton(&widget, QEvent::MouseButtonRelease, Qt::RightButton);

    // A lone Alt lets the pointer go; the click that takes it back is not
    // a click for the game.
    SendKey(&widget, QEvent::KeyPress, Qt::Key_Alt, 56);
    SendKey(&widget, QEvent::KeyRelease, Qt::Key_Alt, 56);
    QVERIFY(!filter->PointerConfined());
    QVERIFY(QWidget::mouseGrabber() == nullptr);
    SendMove(&widget, centre + QPoint(100, 0));
    devices.SelectController(0);
    QCOMPARE(int(devices.StickX()), 0);
    SendButton(&widget, QEvent::MouseButtonPress, Qt::RightButton);
    QVERIFY(filter->PointerConfined());
    devices.SelectController(0);
    QVERIFY(!devices.IsPressed(Control::B));
    SendButton(&widget, QEvent::MouseButtonRelease, Qt::RightButton);

    // Alt+Enter is no lone Alt.
    SendKey(&widget, QEvent::KeyPress, Qt::Key_Alt, 56);
    SendKey(&widget, QEvent::KeyPress, Qt::Key_Return, 28);
    SendKey(&widget, QEvent::KeyRelease, Qt::Key_Return, 28);
    SendKey(&widget, QEvent::KeyRelease, Qt::Key_Alt, 56);
    QVERIFY(filter->PointerConfined());

    // Losing the foreground lets the pointer go.
    QWidget other;
    Activate(&other);
    QVERIFY(!filter->PointerConfined());
    QVERIFY(QWidget::mouseGrabber() == nullptr);
    devices.Unacquire();
  }

  void dialogShowsTheRecordAndFollowsTheChecks() {
    InputDevices devices;
    Stepper stepper;
    {
      ControllerDialog dialog(devices, 0, nullptr, stepper.Services());
      QCOMPARE(Find<QCheckBox>(&dialog, 1109)->text(), QString("Controller 1"));
      QVERIFY(Find<QCheckBox>(&dialog, 1109)->isChecked());
      QCOMPARE(Find<QLineEdit>(&dialog, 1111)->text(), QString("Right Control"));
      QCOMPARE(Find<QLineEdit>(&dialog, 1116)->text(), QString("Enter"));
      QCOMPARE(Find<QLineEdit>(&dialog, 1118)->text(), QString("J"));
      QCOMPARE(Find<QLineEdit>(&dialog, 1124)->text(), QString("Down Arrow"));
      QCOMPARE(Find<QLineEdit>(&dialog, 1125)->text(), QString("Mouse"));
      QCOMPARE(Find<QLineEdit>(&dialog, 1130)->text(), QString(""));
      QVERIFY(Find(&dialog, 1125)->isEnabled());
      QVERIFY(!Find(&dialog, 1130)->isEnabled());
      QVERIFY(Find(&dialog, 1131) != nullptr);
      QVERIFY(Find(&dialog, 2) != nullptr);
    }
    ControllerDialog dialog(devices, 2, nullptr, stepper.Services());
    QCOMPARE(Find<QCheckBox>(&dialog, 1109)->text(), QString("Controller 3"));
    QVERIFY(!Find<QCheckBox>(&dialog, 1109)->isChecked());
    for (int id : {1111, 1118, 1124, 1125, 1129, 1130}) QVERIFY(!Find(&dialog, id)->isEnabled());

    Activate(&dialog);
    Tick(Find(&dialog, 1109));
    QCOMPARE(Settings::settings.controllers[2].enabled, uint8_t(1));
    for (int id : {1111, 1118, 1124, 1125, 1129}) QVERIFY(Find(&dialog, id)->isEnabled());
    QVERIFY(!Find(&dialog, 1130)->isEnabled());

    Tick(Find(&dialog, 1129));
    QCOMPARE(Settings::settings.controllers[2].allowToggle, uint8_t(1));
    QVERIFY(Find(&dialog, 1130)->isEnabled());
    QVERIFY(!Find(&dialog, 1125)->isEnabled());

    Tick(Find(&dialog, 1109));
    for (int id : {1111, 1124, 1125, 1129, 1130}) QVERIFY(!Find(&dialog, id)->isEnabled());

    // Cancel puts the controller back as it was.
    QTest::mouseClick(Find(&dialog, 2), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(Settings::settings.controllers[2].enabled, uint8_t(0));
    QCOMPARE(Settings::settings.controllers[2].allowToggle, uint8_t(0));
    QVERIFY(stepper.waits.empty());
  }

  void captureTakesAKeyAndOkRefusesAConflict() {
    InputDevices devices;
    Stepper stepper;
    ControllerDialog dialog(devices, 0, nullptr, stepper.Services());
    BeginCapture(dialog, stepper, 1112);
    QCOMPARE(stepper.messages.size(), size_t(1));
    QCOMPARE(stepper.messages[0].caption, QString("Configuration Info"));
    QCOMPARE(stepper.messages[0].text, QString(CaptureHelpText(CaptureType::Digital)));
    QVERIFY(dialog.CaptureBox()->findChild<QLabel*>()->text() ==
            "Waiting for input from device...");

    // A click on another field while the capture runs starts nothing.
    QTest::mouseClick(Find(&dialog, 1113), Qt::LeftButton);
    QCOMPARE(stepper.waits.size(), size_t(1));
    QCOMPARE(stepper.Step(), kCapturePollMilliseconds);  // nothing pressed yet
    QVERIFY(dialog.Capturing());
    Activate(dialog.CaptureBox());  // the click brought the dialog to the front

    // Two keys at once: the higher code is taken.
    QWidget* box = dialog.CaptureBox();
    SendKey(box, QEvent::KeyPress, Qt::Key_Left, 105);
    SendKey(box, QEvent::KeyPress, Qt::Key_Control, 29);
    QCOMPARE(stepper.Step(), kCapturePollMilliseconds);
    QVERIFY(!dialog.Capturing());
    QVERIFY(dialog.CaptureBox() == nullptr);
    QVERIFY(stepper.waits.empty());
    QCOMPARE(Settings::settings.controllers[0].kind[Control::B], uint8_t(Keyboard));
    QCOMPARE(Settings::settings.controllers[0].code[Control::B], Key::Left);
    QCOMPARE(Find<QLineEdit>(&dialog, 1112)->text(), QString("Left Arrow"));
    QCOMPARE(Settings::settings.controllers[0].code[Control::Z], uint8_t(0x35));

    // The Left Arrow is also D-pad left: OK tells and stays.
    Activate(&dialog);
    QTest::mouseClick(Find(&dialog, 1131), Qt::LeftButton);
    QCOMPARE(stepper.messages.back().caption, QString());
    QCOMPARE(stepper.messages.back().text,
             QString("There is a conflict between button B on controller 1 and D-Pad Left on "
                     "controller 1.\n\nClick OK, then correct this conflict."));
    QVERIFY(dialog.isVisible());

    QTest::mouseClick(Find(&dialog, 2), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(Settings::settings.controllers[0].code[Control::B], Key::RightShift);
  }

  void refusedKeysAndTheHelpOncePerType() {
    InputDevices devices;
    Stepper stepper;
    ControllerDialog dialog(devices, 0, nullptr, stepper.Services());
    BeginCapture(dialog, stepper, 1113);
    SendKey(dialog.CaptureBox(), QEvent::KeyPress, Qt::Key_Alt, 56);
    QCOMPARE(stepper.Step(), kCapturePollMilliseconds);
    QVERIFY(!dialog.Capturing());
    QCOMPARE(stepper.messages.size(), size_t(2));
    QCOMPARE(stepper.messages[1].caption, QString());
    QCOMPARE(stepper.messages[1].text, QString("Sorry, that key can not be used!  Try again."));
    QCOMPARE(Find<QLineEdit>(&dialog, 1113)->text(), QString("/ (Slash)"));
    QCOMPARE(Settings::settings.controllers[0].code[Control::Z], uint8_t(0x35));

    // The same field again, and a mouse button this time; no help again.
    BeginCapture(dialog, stepper, 1113);
    QCOMPARE(stepper.messages.size(), size_t(2));
    QCOMPARE(stepper.Step(), kCapturePollMilliseconds);  // the box takes the pointer meanwhile
    QTRY_VERIFY(QWidget::mouseGrabber() == dialog.CaptureBox());
    SendButton(dialog.CaptureBox(), QEvent::MouseButtonPress, Qt::MiddleButton);
    QCOMPARE(stepper.Step(), kCapturePollMilliseconds);
    QCOMPARE(Find<QLineEdit>(&dialog, 1113)->text(), QString("Middle MouseBtn"));

    // The analog input has its own help, once.
    Settings::settings.controllers[0].stickKind = None;
    BeginCapture(dialog, stepper, 1125);
    QCOMPARE(stepper.messages.size(), size_t(3));
    QCOMPARE(stepper.messages[2].text, QString(CaptureHelpText(CaptureType::Analog)));
    QWidget* box = dialog.CaptureBox();
    QCOMPARE(stepper.Step(), kCapturePollMilliseconds);  // the box takes the pointer meanwhile
    QTRY_VERIFY(QWidget::mouseGrabber() == box);
    SendMove(box, box->mapToGlobal(box->rect().center()) + QPoint(0, 50));
    QCOMPARE(stepper.Step(), kCapturePollMilliseconds);
    QVERIFY(!dialog.Capturing());
    QCOMPARE(Settings::settings.controllers[0].stickKind, uint8_t(MouseAnalog));
    QCOMPARE(Find<QLineEdit>(&dialog, 1125)->text(), QString("Mouse"));
    QVERIFY(QWidget::mouseGrabber() == nullptr);
    BeginCapture(dialog, stepper, 1125);
    QCOMPARE(stepper.messages.size(), size_t(3));
    dialog.reject();
    QVERIFY(dialog.CaptureBox() == nullptr);
  }

  void okStoresTheSettings() {
    InputDevices devices;
    Stepper stepper;
    ControllerDialog dialog(devices, 1, nullptr, stepper.Services());
    Activate(&dialog);
    Tick(Find(&dialog, 1109));
    Tick(Find(&dialog, 1129));
    QTest::mouseClick(Find(&dialog, 1131), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(stepper.messages.empty());

    QFile file(QString::fromStdString(Settings::SettingsPath()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.size(), 720);
    QCOMPARE(int(bytes[308 + 34 + 0]), 1);
    QCOMPARE(int(bytes[308 + 34 + 1]), 1);
  }
};

QTEST_MAIN(InputQtTest)
#include "input_qt_test.moc"
