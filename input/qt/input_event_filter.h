// Feeds the input devices from a widget's Qt events and makes that
// widget's window a cooperative window: keys, relative mouse movement,
// mouse buttons and the wheel reach the devices; while the devices are
// acquired the pointer is grabbed, hidden and kept in the middle of the
// widget, so its movement never stops at the edge of the screen. The
// window losing the foreground loses the devices and lets the pointer go;
// a lone tap of Alt (a key no control can use) lets it go too, until the
// next click into the widget.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <atomic>

#include "input/devices.h"

namespace Input::Gui {

class InputEventFilter : public QObject, public CooperativeWindow {
 public:
  // Installs itself on widget, whose child it becomes; the widget takes
  // the keyboard focus by click or tab, so that key events reach it.
  InputEventFilter(InputDevices& devices, QWidget* widget);
  ~InputEventFilter() override;

  QWidget* Widget() const { return widget_; }

  // CooperativeWindow, any thread.
  bool IsForeground() const override { return foreground_.load(); }
  void ConfinePointer(bool confine) override;

  // Window thread.
  bool PointerConfined() const { return confined_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Apply();
  void Lose();
  void Recentre();
  bool OnKey(QEvent* event);
  bool OnMouseButton(QEvent* event);

  InputDevices& devices_;
  QPointer<QWidget> widget_;
  std::atomic<bool> foreground_{false};
  std::atomic<bool> desired_{false};
  // Window thread only.
  bool confined_ = false;
  bool releasedByUser_ = false;
  bool altAlone_ = false;
  bool savedTracking_ = false;
  QPoint lastGlobal_;
};

}  // namespace Input::Gui
