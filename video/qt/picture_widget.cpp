/*
 * Holds the latest frame from any thread and paints it. Publish swaps it in under a short lock and
 * posts at most one repaint at a time; paintEvent copies it out with Latest and draws it placed by
 * scaling.cpp. While the start-up picture is shown, each paint first redraws it through the
 * back-end, which publishes again from inside paintEvent, and Painting tells PublishSurface not to
 * ask for another repaint then.
 */
#include "video/qt/picture_widget.h"

#include <QPointer>
#include <QPainter>
#include <QResizeEvent>

#include "core/flags.h"
#include "platform/qt/ui_thread.h"
#include "video/display.h"
#include "video/qt/display_modes.h"
#include "video/qt/scaling.h"

namespace Video::Backend {

PictureWidget::PictureWidget(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  setFocusPolicy(Qt::StrongFocus);
}

void PictureWidget::Publish(QImage image, bool requestRepaint) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::swap(latest_, image);
  }
  // The image replaced is released here, outside the lock.
  if (!requestRepaint || updatePending_.exchange(true)) return;
  PostToUiThread([widget = QPointer<PictureWidget>(this)] {
    if (widget == nullptr) return;
    // Cleared before update(), so a frame published after this point queues a fresh repaint.
    widget->updatePending_.store(false);
    widget->update();
  });
}

QImage PictureWidget::Latest() {
  std::lock_guard<std::mutex> lock(mutex_);
  return latest_;
}

void PictureWidget::paintEvent(QPaintEvent*) {
  painting_ = true;
  if (shell.startupPictureShown.load()) DrawStartupPicture();
  painting_ = false;

  const QImage image = Latest();
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (image.isNull()) return;
  if (IntegerScaling()) {
    // Placed in device pixels, so every console pixel covers the same
    // whole number of them on a HiDPI screen too.
    const double dpr = devicePixelRatioF();
    // Example: 960 x 720 logical at 1.5 gives 1440 x 1080 device; a 320 x 240 image gets factor 4,
    // 1280 x 960 at (80, 60).
    const QSize device(static_cast<int>(width() * dpr), static_cast<int>(height() * dpr));
    const QRect target = IntegerTarget(device, image.size());
    painter.drawImage(QRectF(target.x() / dpr, target.y() / dpr, target.width() / dpr,
                             target.height() / dpr),
                      image);
    return;
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRect target = fullScreen_.load()
                           ? FullScreenTarget(size())
                           : QRect(0, 0, display.clientWidth.load() + 1,
                                   display.clientHeight.load() + 1);
  painter.drawImage(target, image);
}

void PictureWidget::resizeEvent(QResizeEvent* event) {
  display.clientWidth.store(event->size().width());
  display.clientHeight.store(event->size().height());
  QWidget::resizeEvent(event);
}

}  // namespace Video::Backend
