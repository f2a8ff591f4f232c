#include "video/qt/picture_widget.h"

#include <QPointer>
#include <QPainter>
#include <QResizeEvent>

#include "core/flags.h"
#include "platform/qt/ui_thread.h"
#include "video/display.h"
#include "video/qt/display_modes.h"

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
    widget->updatePending_.store(false);
    widget->update();
  });
}

QImage PictureWidget::Latest() {
  std::lock_guard<std::mutex> lock(mutex_);
  return latest_;
}

QRect FullScreenTarget(const QSize& size) {
  int width = size.width();
  int height = width * 3 / 4;
  if (height > size.height()) {
    height = size.height();
    width = height * 4 / 3;
  }
  return QRect((size.width() - width) / 2, (size.height() - height) / 2, width, height);
}

void PictureWidget::paintEvent(QPaintEvent*) {
  painting_ = true;
  if (shell.startupPictureShown.load()) DrawStartupPicture();
  painting_ = false;

  const QImage image = Latest();
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (image.isNull()) return;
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
