#include "video/qt/display_modes.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/flags.h"
#include "core/settings.h"
#include "platform/qt/ui_thread.h"
#include "video/display.h"
#include "video/frame_limiter.h"
#include "video/qt/backend_state.h"
#include "video/qt/picture_widget.h"
#include "video/qt/scaling.h"
#include "video/startup_picture.h"

namespace Video::Backend {

BackEndState state;

namespace {

using Settings::Flag;
using Settings::settings;

Image8 startupPicture;

// Plans are numbered as they are made. One made on the window thread is
// applied at once, while an older one from the emulation thread may still
// be queued: that one must not win when it arrives, so the window thread
// applies only plans newer than the last it applied.
std::atomic<uint64_t> planNumber{0};
uint64_t lastAppliedPlan = 0;  // window thread only

void PostWindowPlan(WindowPlan plan) {
  if (state.window == nullptr) return;
  plan.number = ++planNumber;
  RunOnUiThread([plan] {
    if (plan.number <= lastAppliedPlan) return;
    lastAppliedPlan = plan.number;
    ApplyWindowPlan(plan);
  });
}

WindowPlan WindowedPlan(int pictureWidth, int pictureHeight, bool scaled) {
  WindowPlan plan;
  plan.resizable = Flag(settings.resizable);
  plan.pictureWidth = pictureWidth;
  plan.pictureHeight = pictureHeight;
  plan.scaled = scaled;
  return plan;
}

// The window shows a 320-wide picture at 320 x 240, or at 640 x 480 with
// "Render 320x240 as 640x480"; a 640-wide one at 640 x 480. Game pictures
// take the window scale.
WindowPlan GamePicturePlan() {
  const bool doubled = display.modeWidth.load() != 320 || Flag(settings.render320As640);
  return WindowedPlan(doubled ? 640 : 320, doubled ? 480 : 240, /*scaled=*/true);
}

WindowPlan FullScreenPlan() {
  WindowPlan plan;
  plan.fullScreen = true;
  plan.showMenu = false;
  return plan;
}

// --- operations with the back-end lock held --------------------------------

bool ChangeModeLocked(int width, int height, int depth) {
  if (surface.width == width && surface.height == height && surface.depth == depth) return true;
  return surface.gdiActive ? OpenWindowSurface(width, height, depth)
                           : OpenFullScreenSurface(width, height, depth);
}

bool SwitchToWindowedLocked() {
  if (surface.gdiActive) return true;
  return OpenWindowSurface(surface.width, surface.height, surface.depth);
}

bool SwitchToFullScreenLocked() {
  if (!surface.gdiActive) return true;
  return OpenFullScreenSurface(surface.width, surface.height, surface.depth);
}

uint16_t ProbePixelFormatLocked() {
  if (surface.gdiActive) return 0;
  switch (state.drawing.format()) {
    case QImage::Format_RGB16: return 0x565;
    case QImage::Format_RGB32: return 0x888;
    default: return 0;
  }
}

}  // namespace

// --- shared with the back-ends ---------------------------------------------

QImage NewSurface(int width, int height, QImage::Format format) {
  QImage image(width, height, format);
  if (image.isNull()) return image;
  if (format == QImage::Format_Indexed8) image.setColorTable(state.colours);
  std::memset(image.bits(), 0, static_cast<size_t>(image.sizeInBytes()));
  return image;
}

void PublishSurface() {
  if (state.picture == nullptr || state.drawing.isNull()) return;
  // A copy goes over, so the emulation thread can draw the next frame
  // while the window thread still paints this one.
  const bool painting = OnUiThread() && state.picture->Painting();
  state.picture->Publish(state.drawing.copy(), !painting);
}

void DescribeSurface(bool gdiActive) {
  surface.width = state.drawing.width();
  surface.height = state.drawing.height();
  surface.depth = state.drawing.depth();
  surface.pitch = static_cast<int>(state.drawing.bytesPerLine());
  surface.gdiActive = gdiActive;
  if (state.picture != nullptr) state.picture->SetFullScreen(!gdiActive);
}

// --- display_modes ----------------------------------------------------------

bool InitVideo(QMainWindow* window, PictureWidget* picture) {
  display.modeWidth.store(640);
  display.modeHeight.store(480);
  display.depth.store(8);
  display.blank.store(false);
  display.pixelFormat.store(0);
  display.lastFrameTime.store(0);
  display.clientWidth.store(640);
  display.clientHeight.store(480);
  if (!OpenBackEnd(window, picture, 640, 480, 8, /*windowed=*/true)) return false;
  displayHooks.applyDisplayMode = ApplyDisplayMode;
  if (Flag(settings.lockFrameRate) && !StartFrameLimiter()) return false;
  return true;
}

void ShutdownVideo() {
  if (FrameLimiterRunning()) StopFrameLimiter();
  displayHooks.applyDisplayMode = nullptr;
  CloseBackEnd();
}

bool OpenBackEnd(QMainWindow* window, PictureWidget* picture, int width, int height, int depth,
                 bool windowed) {
  if (QGuiApplication::primaryScreen() == nullptr) return false;
  {
    std::lock_guard<std::mutex> lock(backEndMutex);
    state.window = window;
    state.picture = picture;
    const bool opened = windowed ? OpenWindowSurface(width, height, depth)
                                 : OpenFullScreenSurface(width, height, depth);
    if (!opened) return false;
    state.open = true;
  }
  // The window starts without a sizing frame; the display mode gives it
  // one later when "Resizeable" is set.
  WindowPlan plan = windowed ? WindowedPlan(width, height, /*scaled=*/false) : FullScreenPlan();
  plan.resizable = false;
  PostWindowPlan(plan);
  return true;
}

void CloseBackEnd() {
  std::lock_guard<std::mutex> lock(backEndMutex);
  backEnd = PresentationBackEnd{};
  surface = SurfaceShape{};
  state.drawing = QImage();
  state.locked = nullptr;
  state.open = false;
}

void ChangeMode(int width, int height, int depth) {
  bool windowed = false;
  {
    std::lock_guard<std::mutex> lock(backEndMutex);
    if (!state.open) return;
    if (surface.width == width && surface.height == height && surface.depth == depth) return;
    if (!ChangeModeLocked(width, height, depth)) return;
    windowed = surface.gdiActive;
  }
  if (windowed) PostWindowPlan(WindowedPlan(width, height, /*scaled=*/depth != 8));
}

void SwitchToWindowed() {
  {
    std::lock_guard<std::mutex> lock(backEndMutex);
    if (!state.open || surface.gdiActive || !SwitchToWindowedLocked()) return;
  }
  PostWindowPlan(GamePicturePlan());
}

void SwitchToFullScreen() {
  {
    std::lock_guard<std::mutex> lock(backEndMutex);
    if (!state.open || !surface.gdiActive || !SwitchToFullScreenLocked()) return;
  }
  PostWindowPlan(FullScreenPlan());
}

bool IsGdiActive() {
  std::lock_guard<std::mutex> lock(backEndMutex);
  return surface.gdiActive;
}

uint16_t ProbePixelFormat() {
  std::lock_guard<std::mutex> lock(backEndMutex);
  return ProbePixelFormatLocked();
}

bool IsModeSupported(int width, int height, int bits) {
  const bool size = (width == 320 && height == 240) || (width == 640 && height == 480);
  const bool depth = bits == 8 || bits == 16 || bits == 32;
  return size && depth && QGuiApplication::primaryScreen() != nullptr;
}

bool RestoreSurfaces() { return true; }

void SetPalette(const uint8_t* rgb768) {
  std::lock_guard<std::mutex> lock(backEndMutex);
  for (int i = 0; i < 256; ++i) {
    state.colours[i] = qRgb(rgb768[3 * i], rgb768[3 * i + 1], rgb768[3 * i + 2]);
  }
  if (state.drawing.format() == QImage::Format_Indexed8) state.drawing.setColorTable(state.colours);
}

void DrawImage8(int x, int y, const Image8& image) {
  if (state.locked == nullptr || surface.depth != 8) return;
  Video::DrawImage8(state.locked, surface.width, surface.height, surface.pitch, x, y, image);
}

void ApplyDisplayMode() {
  WindowPlan plan;
  {
    std::lock_guard<std::mutex> lock(backEndMutex);
    if (!state.open) return;
    const int width = display.modeWidth.load();
    const int depth = display.depth.load();
    const bool render640 = Flag(settings.render320As640);
    const bool fullScreen = !Flag(settings.windowed) && !shell.debuggerOpen.load();
    if (fullScreen) {
      const int targetWidth = width == 320 && !render640 ? 320 : 640;
      const int targetHeight = targetWidth * 3 / 4;
      ChangeModeLocked(targetWidth, targetHeight, depth);
      display.clientWidth.store(targetWidth);
      display.clientHeight.store(targetHeight);
      SwitchToFullScreenLocked();
      display.pixelFormat.store(ProbePixelFormatLocked());
      plan = FullScreenPlan();
    } else {
      SwitchToWindowedLocked();
      const bool small = width == 320;
      ChangeModeLocked(small ? 320 : 640, small ? 240 : 480, depth);
      // The client size is recorded when the window has it: it depends on
      // the scale and on the room the screen has.
      plan = GamePicturePlan();
    }
  }
  PostWindowPlan(plan);
}

QScreen* FullScreenScreen(QMainWindow* window) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  // Written by the video settings, on this thread too.
  const uint32_t chosen = settings.videoDriver;
  if (chosen < static_cast<uint32_t>(screens.size())) return screens[static_cast<int>(chosen)];
  return window->screen();
}

void ApplyWindowPlan(const WindowPlan& plan) {
  QMainWindow* window = state.window;
  if (window == nullptr) return;
  QMenuBar* menu = window->menuBar();
  if (plan.fullScreen) {
    menu->setVisible(plan.showMenu);
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Without a window manager to honour the full-screen request the
    // window covers the screen by its geometry; with one, the geometry
    // takes the window to the chosen screen first.
    if (QScreen* screen = FullScreenScreen(window)) {
      if (window->isFullScreen() && window->screen() != screen) window->showNormal();
      window->setGeometry(screen->geometry());
    }
    window->showFullScreen();
    return;
  }
  if (window->isFullScreen()) window->showNormal();
  menu->setVisible(plan.showMenu);
  const bool menuInWindow = plan.showMenu && !menu->isNativeMenuBar();
  const int menuHeight = menuInWindow ? menu->sizeHint().height() : 0;
  QSize client(plan.pictureWidth, plan.pictureHeight);
  QScreen* screen = window->screen();
  if (plan.scaled) {
    // Room for the client area: the work area less the frame (known once
    // the window manager has framed the window) and the menu.
    QSize room(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (screen != nullptr) {
      const QSize frame = window->frameGeometry().size() - window->geometry().size();
      room = screen->availableGeometry().size() - frame - QSize(0, menuHeight);
    }
    client = ScaledClientSize(client, WindowScaleFactor(), window->devicePixelRatioF(), room);
  }
  display.clientWidth.store(client.width());
  display.clientHeight.store(client.height());
  const QSize size(client.width(), client.height() + menuHeight);
  if (plan.resizable) {
    window->setMinimumSize(64, 48);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->resize(size);
  } else {
    window->setFixedSize(size);
  }
  // A window dragged above or left of the work area comes back to its edge.
  if (screen != nullptr) {
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (frame.left() < area.left() || frame.top() < area.top()) {
      window->move(std::max(frame.left(), area.left()), std::max(frame.top(), area.top()));
    }
  }
}

void LoadStartupPicture() {
  SetPalette(kStartupPalette);
  DecodeRleImage(&startupPicture, kStartupPictureSize, kStartupPictureSize, kStartupPictureRle,
                 kStartupPictureRleSize);
  shell.startupPictureShown.store(true);
}

void DrawStartupPicture() {
  std::lock_guard<std::mutex> lock(backEndMutex);
  if (backEnd.Lock == nullptr || surface.depth != 8) return;
  backEnd.Clear();
  backEnd.Lock();
  DrawImage8((surface.width - kStartupPictureSize) / 2, 0, startupPicture);
  backEnd.Unlock();
  backEnd.Present();
}

}  // namespace Video::Backend
