#include "input/qt/input_event_filter.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

#include "input/key_table.h"
#include "input/qt/key_event.h"
#include "platform/qt/ui_thread.h"

namespace Input::Gui {

namespace {

int ButtonIndex(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return 0;
    case Qt::RightButton:
      return 1;
    case Qt::MiddleButton:
      return 2;
    case Qt::BackButton:
      return 3;
    default:
      return -1;
  }
}

bool IsAlt(uint8_t code) { return code == Key::LeftAlt || code == Key::RightAlt; }

}  // namespace

InputEventFilter::InputEventFilter(InputDevices& devices, QWidget* widget)
    : QObject(widget), devices_(devices), widget_(widget) {
  widget->setFocusPolicy(Qt::StrongFocus);
  widget->installEventFilter(this);
  foreground_.store(widget->isVisible() && widget->isActiveWindow());
}

InputEventFilter::~InputEventFilter() {
  // After this no other thread calls us any more.
  devices_.ForgetWindow(this);
  if (confined_ && widget_) {
    widget_->releaseMouse();
    widget_->setMouseTracking(savedTracking_);
  }
  if (confined_) devices_.ClearDeviceState();
}

void InputEventFilter::ConfinePointer(bool confine) {
  if (desired_.exchange(confine) == confine) return;
  // Called from the reading threads too, and with the devices' lock held:
  // the grab itself is always done later, on the window thread.
  PostToUiThread([filter = QPointer<InputEventFilter>(this)] {
    if (filter != nullptr) filter->Apply();
  });
}

void InputEventFilter::Apply() {
  const bool want = desired_.load() && foreground_.load() && !releasedByUser_ && widget_ &&
                    widget_->isVisible();
  if (want == confined_) return;
  confined_ = want;
  if (want) {
    widget_->setFocus(Qt::OtherFocusReason);
    savedTracking_ = widget_->hasMouseTracking();
    widget_->setMouseTracking(true);
    widget_->grabMouse(QCursor(Qt::BlankCursor));
    Recentre();
  } else {
    if (widget_) {
      widget_->releaseMouse();
      widget_->setMouseTracking(savedTracking_);
    }
    for (int button = 0; button < 4; ++button) devices_.SetMouseButton(button, false);
  }
}

void InputEventFilter::Recentre() {
  lastGlobal_ = widget_->mapToGlobal(widget_->rect().center());
  QCursor::setPos(widget_->screen(), lastGlobal_);
}

void InputEventFilter::Lose() {
  foreground_.store(false);
  devices_.WindowLost(this);
  devices_.ClearDeviceState();
  altAlone_ = false;
  Apply();
}

bool InputEventFilter::OnKey(QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  // Held keys repeat as release/press pairs; the key stays down throughout.
  if (key->isAutoRepeat()) return false;
  const uint8_t code = KeyCodeForEvent(*key);
  if (code == 0) return false;
  const bool press = event->type() == QEvent::KeyPress;
  devices_.SetKey(code, press);
  // The input thread looks at the keys four times a second; a quick
  // Alt+Enter between two looks is kept for it.
  if (press && code == Key::Enter && (key->modifiers() & Qt::AltModifier)) devices_.NoteAltEnter();
  if (press) {
    altAlone_ = IsAlt(code);
  } else if (IsAlt(code) && altAlone_) {
    altAlone_ = false;
    if (confined_) {
      releasedByUser_ = true;
      Apply();
    }
  }
  return false;
}

bool InputEventFilter::OnMouseButton(QEvent* event) {
  auto* mouse = static_cast<QMouseEvent*>(event);
  const bool press = event->type() != QEvent::MouseButtonRelease;
  if (confined_) {
    devices_.SetMouseButton(ButtonIndex(mouse->button()), press);
    return true;
  }
  if (press && releasedByUser_) {
    // The click that takes the pointer back is not a click for the game.
    releasedByUser_ = false;
    Apply();
    return confined_;
  }
  return false;
}

bool InputEventFilter::eventFilter(QObject* watched, QEvent* event) {
  if (watched != widget_) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return OnKey(event);
    case QEvent::MouseMove: {
      if (!confined_) return false;
      const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      const QPoint delta = global - lastGlobal_;
      lastGlobal_ = global;
      devices_.AddMouseMotion(delta.x(), delta.y());
      // Back to the middle before the pointer can reach an edge.
      const QPoint local = widget_->mapFromGlobal(global);
      const QRect inner = widget_->rect().adjusted(widget_->width() / 4, widget_->height() / 4,
                                                   -widget_->width() / 4, -widget_->height() / 4);
      if (!inner.contains(local)) Recentre();
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
      return OnMouseButton(event);
    case QEvent::Wheel:
      if (!confined_) return false;
      devices_.AddMouseMotion(0, 0, static_cast<QWheelEvent*>(event)->angleDelta().y());
      return true;
    case QEvent::WindowActivate:
      foreground_.store(widget_->isVisible());
      Apply();
      return false;
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
      Lose();
      return false;
    case QEvent::FocusOut:
      // Keys released while another widget has the focus are never seen.
      devices_.ClearDeviceState();
      return false;
    default:
      return false;
  }
}

}  // namespace Input::Gui
