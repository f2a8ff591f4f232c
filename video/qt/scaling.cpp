/*
 * Works out where the picture goes: the window's client size for a scale factor, the 4:3
 * full-screen rectangle and the whole-multiple rectangle. The scale settings are atomics, so any
 * thread reads them.
 */
#include "video/qt/scaling.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Video::Backend {

namespace {

std::atomic<int> scaleFactor{kDefaultWindowScale};
std::atomic<bool> integerScaling{true};

int LogicalLength(int pixels, int deviceFactor, double dpr) {
  // The epsilon keeps float error on exact results (320 x 3 / 1.5 = 640) from rounding up to 641.
  return static_cast<int>(std::ceil(pixels * deviceFactor / dpr - 1e-9));
}

}  // namespace

void SetPictureScale(int factor, bool integer) {
  scaleFactor.store(std::clamp(factor, kMinWindowScale, kMaxWindowScale));
  integerScaling.store(integer);
}

int WindowScaleFactor() { return scaleFactor.load(); }

bool IntegerScaling() { return integerScaling.load(); }

QSize ScaledClientSize(QSize picture, int factor, double dpr, QSize room) {
  if (!(dpr > 0)) dpr = 1;
  factor = std::clamp(factor, kMinWindowScale, kMaxWindowScale);
  // Never smaller than the factor asked for in logical pixels.
  int deviceFactor = std::max(1, static_cast<int>(std::ceil(factor * dpr - 1e-9)));
  for (;;) {
    const QSize size(LogicalLength(picture.width(), deviceFactor, dpr),
                     LogicalLength(picture.height(), deviceFactor, dpr));
    const bool fits = size.width() <= room.width() && size.height() <= room.height();
    // Factor 1 is returned even when it does not fit the room.
    if (fits || deviceFactor == 1) return size;
    --deviceFactor;
  }
}

QRect FullScreenTarget(const QSize& size) {
  int width = size.width();
  // Example: 1920 x 1080 gives height 1440, too tall, so 1440 x 1080 at (240, 0).
  int height = width * 3 / 4;
  if (height > size.height()) {
    height = size.height();
    width = height * 4 / 3;
  }
  return QRect((size.width() - width) / 2, (size.height() - height) / 2, width, height);
}

QRect IntegerTarget(QSize widgetDevice, QSize image) {
  if (image.isEmpty()) return QRect();
  const int factor =
      std::min(widgetDevice.width() / image.width(), widgetDevice.height() / image.height());
  // A widget smaller than the image falls back to the 4:3 fit.
  if (factor < 1) return FullScreenTarget(widgetDevice);
  const QSize size = image * factor;
  return QRect((widgetDevice.width() - size.width()) / 2,
               (widgetDevice.height() - size.height()) / 2, size.width(), size.height());
}

}  // namespace Video::Backend
