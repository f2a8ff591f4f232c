// Where the picture goes and how big the window gets for it: whole
// multiples in device pixels, centred, falling back when there is no room.
#include "video/qt/scaling.h"

#include <gtest/gtest.h>

namespace {

using Video::Backend::IntegerTarget;
using Video::Backend::ScaledClientSize;

TEST(ScaledClientSize, WholeDevicePixelsAsFarAsTheRoomAllows) {
  const QSize wide(3840, 2160);
  struct Case {
    QSize picture;
    int factor;
    double dpr;
    QSize room;
    QSize client;
  } cases[] = {
      {{320, 240}, 1, 1.0, wide, {320, 240}},         {{320, 240}, 4, 1.0, wide, {1280, 960}},
      {{640, 480}, 2, 1.0, {1280, 960}, {1280, 960}},  // exactly fits
      {{640, 480}, 2, 1.0, {1279, 960}, {640, 480}},   // a pixel short
      {{320, 240}, 4, 1.0, {1000, 800}, {960, 720}},   // 3x is the most
      {{320, 240}, 2, 1.0, {100, 100}, {320, 240}},    // never below 1x
      {{320, 240}, 2, 2.0, wide, {640, 480}},          // 4 device pixels each
      {{320, 240}, 2, 1.5, wide, {640, 480}},          // 3 each
      {{320, 240}, 1, 1.5, wide, {427, 320}},          // 2 each, rounded up
      {{320, 240}, 2, 1.25, wide, {768, 576}},         // 3 each
      {{320, 240}, 9, 1.0, wide, {1280, 960}},         // at most 4x
      {{320, 240}, 0, 1.0, wide, {320, 240}},          // at least 1x
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaledClientSize(c.picture, c.factor, c.dpr, c.room), c.client)
        << c.picture.width() << " x" << c.factor << " at " << c.dpr << " in " << c.room.width()
        << "x" << c.room.height();
  }
}

TEST(IntegerTarget, LargestWholeMultipleCentred) {
  struct Case {
    QSize widget;
    QSize image;
    QRect target;
  } cases[] = {
      {{640, 480}, {320, 240}, {0, 0, 640, 480}},
      {{1920, 1080}, {320, 240}, {320, 60, 1280, 960}},  // 4x, bars all round
      {{1920, 1080}, {640, 480}, {320, 60, 1280, 960}},
      {{700, 500}, {320, 240}, {30, 10, 640, 480}},
      {{641, 481}, {640, 480}, {0, 0, 640, 480}},
      // Not even once: the largest 4:3 rectangle instead.
      {{300, 300}, {320, 240}, {0, 37, 300, 225}},
      {{300, 300}, {0, 0}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IntegerTarget(c.widget, c.image), c.target)
        << c.widget.width() << "x" << c.widget.height() << " for " << c.image.width();
  }
}

}  // namespace
