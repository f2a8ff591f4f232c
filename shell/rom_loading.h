// Loading a cartridge image as the File menu does: the open-file dialog,
// the menus greyed while it loads, the "One Moment..." and progress windows,
// the window title, and the machine started on the new image. Reaches the
// user through the host's user interface only, so the headless runner and
// the tests load the same way.
#pragma once

namespace Shell {

// What the machine does once its image is loaded.
enum class AfterLoading {
  Run,   // it starts, unless the debugger is open
  Hold,  // it waits, reset on the image, for its caller to resume it
};

// Loads the image at path (or asks for one with the open-file dialog when
// path is null) and resets the machine on it. False, after a message where
// there is one, when nothing was loaded.
bool LoadRomImage(const char* path, AfterLoading after = AfterLoading::Run);

}  // namespace Shell
