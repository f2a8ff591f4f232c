// The host side of the display: the window and full-screen back-ends
// behind the presentation table, the display modes (320x240 and 640x480 at
// 8, 16 or 32 bits), the main window's shape for each mode, the start-up
// picture and its palette.
//
// Surfaces change on the calling thread under the back-end lock; what the
// window itself must do (size, menu, full screen) is carried out on the
// window thread, posted there when the call comes from elsewhere, so the
// emulation thread never waits for the window thread.
#pragma once

#include <QMainWindow>

#include <cstdint>

#include "video/presentation.h"

namespace Video::Backend {

class PictureWidget;

// --- display_modes.cpp ------------------------------------------------------

// Opens the back-end windowed at 640 x 480 x 8 for the main window and its
// picture widget, and starts the frame limiter when the settings ask for
// it. False when there is no screen to show on or the limiter cannot start.
bool InitVideo(QMainWindow* window, PictureWidget* picture);
void ShutdownVideo();

bool OpenBackEnd(QMainWindow* window, PictureWidget* picture, int width, int height, int depth,
                 bool windowed);
void CloseBackEnd();
// Re-creates the current back-end's surface at a new size; nothing when
// all three equal the current ones.
void ChangeMode(int width, int height, int depth);
void SwitchToWindowed();
void SwitchToFullScreen();
bool IsGdiActive();
// 0 for the window; the full-screen surface's layout (0x565) otherwise.
uint16_t ProbePixelFormat();
bool IsModeSupported(int width, int height, int bits);
// Our surfaces live in system memory and are never lost.
bool RestoreSurfaces();
// 256 entries of red, green, blue.
void SetPalette(const uint8_t* rgb768);
// Draws an 8-bit picture into the locked 8-bit surface.
void DrawImage8(int x, int y, const Image8& image);
// Windowed or full screen by the settings, surfaces and window sized for
// the current picture. Called for VI size and depth changes, at the start
// of emulation and by the video settings.
void ApplyDisplayMode();

// The built-in picture: its palette is set and it is decoded at start-up.
void LoadStartupPicture();
// Clear, Lock, the picture at (80, 0), Unlock, Present: what every paint
// does while the start-up picture is shown.
void DrawStartupPicture();

// What the window should look like; carried out on the window thread.
struct WindowPlan {
  bool fullScreen = false;
  bool showMenu = true;
  bool resizable = false;
  // The picture's size as the window shows it; with `scaled` the client
  // area is that times the window scale (as far as the screen has room),
  // otherwise exactly that.
  int pictureWidth = 640;
  int pictureHeight = 480;
  bool scaled = false;
  uint64_t number = 0;  // order of making; set when it is posted
};
// Sizes the window and records its client size in the display state.
void ApplyWindowPlan(const WindowPlan& plan);
// The screen full screen uses: the one chosen in the video settings
// (`videoDriver`, an index into the screens in the order Qt lists them),
// or the window's own when that one is not there.
class QScreen* FullScreenScreen(QMainWindow* window);

// --- window_backend.cpp, fullscreen_backend.cpp -----------------------------

// Each allocates the surface for its back-end and installs its operations
// in the presentation table. Called with the back-end lock held.
bool OpenWindowSurface(int width, int height, int depth);
bool OpenFullScreenSurface(int width, int height, int depth);

}  // namespace Video::Backend
