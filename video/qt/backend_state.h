// State shared by the two back-ends and the display modes. Everything here
// is guarded by Video::backEndMutex.
#pragma once

#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QRgb>

#include <cstdint>

#include "video/qt/picture_widget.h"

namespace Video::Backend {

struct BackEndState {
  QMainWindow* window = nullptr;
  PictureWidget* picture = nullptr;
  bool open = false;
  // The system-memory bitmap of the window, or the off-screen surface of
  // full screen: what frames are converted into.
  QImage drawing;
  uint8_t* locked = nullptr;
  // The last palette set, as a colour table.
  QList<QRgb> colours = QList<QRgb>(256, qRgb(0, 0, 0));
};

extern BackEndState state;

// Allocates a zeroed surface image; null when memory is short.
QImage NewSurface(int width, int height, QImage::Format format);
// Hands a copy of the finished surface to the picture widget.
void PublishSurface();
// Describes the drawing image in the presentation table's surface shape.
void DescribeSurface(bool gdiActive);

}  // namespace Video::Backend
