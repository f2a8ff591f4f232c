// How big the console picture is on the host screen: the window scale (the
// window's client area is the picture times a whole factor, 1 to 4), and
// where a picture goes inside the widget that shows it. With integer
// scaling (the default) every console pixel becomes the same whole number
// of screen pixels, drawn without smoothing; without it the picture is
// stretched to the area and smoothed. Sizes are in Qt's logical pixels
// unless they say otherwise; a HiDPI screen's device pixel ratio enters so
// that the whole factor holds in device pixels.
#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>

namespace Video::Backend {

inline constexpr int kMinWindowScale = 1;
inline constexpr int kMaxWindowScale = 4;
// A 320 x 240 picture at 1x is a stamp on today's screens.
inline constexpr int kDefaultWindowScale = 2;

// Any thread. A factor outside 1..4 is taken as the nearest that is inside.
void SetPictureScale(int factor, bool integerScaling);
int WindowScaleFactor();
bool IntegerScaling();

// The client size for a picture of `picture` at `factor` on a screen with
// device pixel ratio `dpr`: the picture times a whole number of device
// pixels (factor x dpr, rounded up), in logical pixels rounded up.
// A size that would not fit in `room` falls back to the largest whole
// number that fits (at least 1 device pixel per console pixel).
QSize ScaledClientSize(QSize picture, int factor, double dpr, QSize room);

// Where an image of `image` pixels goes, with integer scaling, in a widget
// of `widgetDevice` device pixels: the largest whole multiple that fits,
// centred. When not even one fits, the largest 4:3 rectangle instead.
QRect IntegerTarget(QSize widgetDevice, QSize image);

// Where the picture goes in full screen without integer scaling: the
// largest 4:3 rectangle, centred.
QRect FullScreenTarget(const QSize& widgetSize);

}  // namespace Video::Backend
