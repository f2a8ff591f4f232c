#include "shell/rom_loading.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "core/commands.h"
#include "core/flags.h"
#include "core/host.h"
#include "core/mmio_log.h"
#include "core/run_control.h"
#include "machine/lifecycle.h"
#include "machine/rom_image.h"

namespace Shell {

namespace {

// Menu items that need a running image, and those that must not be used
// while an image loads.
constexpr int kImageItems[] = {Command::SaveState, Command::ShowRomInfo, Command::Reset,
                               Command::Pause};
constexpr int kLoadingItems[] = {Command::Open, Command::LoadState, Command::Exit,
                                 Command::EnterDebugger, Command::About};

void EnableImageItems(bool enabled) {
  for (int id : kImageItems) UI().EnableMenuItem(id, enabled);
}

void EnableLoadingItems() {
  for (int id : kLoadingItems) {
    // The debugger pair always has exactly one item enabled.
    const bool enabled = id != Command::EnterDebugger || !shell.debuggerOpen.load();
    UI().EnableMenuItem(id, enabled);
  }
}

void MarkNoImage() {
  Machine::Pause();
  shell.romLoaded.store(false);
  UI().CheckMenuItem(Command::Pause, false);
  EnableImageItems(false);
}

// A load refused before the running image was touched: the game that runs
// goes on, and takes the keyboard and mouse back.
bool Refused() {
  if (shell.romLoaded.load()) GetHost().AcquireInput();
  return false;
}

}  // namespace

bool LoadRomImage(const char* givenPath, AfterLoading after) {
  GetHost().ReleaseInput();
  shell.closing.store(false);

  std::string path;
  if (givenPath != nullptr) {
    path = givenPath;
  } else if (!UI().ChooseRomFile(&path)) {
    return Refused();
  }

  // Refused before the running image is touched, so a wrong choice costs
  // nothing.
  if (Rom::TooLarge(path)) {
    UI().ShowMessage(Rom::kTooLarge, "", MessageOwner::MainWindow);
    return Refused();
  }

  if (shell.romLoaded.load()) {
    MarkNoImage();
    // The old image's thread must not run while its ROM space is rewritten.
    Machine::StopEmulationThread();
  }
  for (int id : kLoadingItems) UI().EnableMenuItem(id, false);

  UI().ShowWaitWindow("One Moment...", "Preparing ROM memory map...");
  Rom::ClearRomSpace();

  Rom::ImageReader reader;
  if (const char* refusal = reader.Open(path)) {
    UI().ShowMessage(refusal, "", MessageOwner::MainWindow);
    UI().CloseWaitWindow();
    EnableLoadingItems();
    return false;
  }
  UI().CloseWaitWindow();

  const uint32_t length = reader.Length();
  char text[320];
  std::snprintf(text, sizeof text, "Loading %s...  [%d Mbit]", path.c_str(),
                static_cast<int>(length / 131072));
  UI().OpenProgressWindow("Loading ROM...", text, static_cast<int>(reader.WholeBlocks()));

  for (uint32_t n = 0; n < reader.Blocks(); ++n) {
    const bool whole = n < reader.WholeBlocks();
    if (whole) {
      UI().StepProgress();
      UI().SetProgressPercent(static_cast<int>(uint64_t{n} * Rom::kBlockSize * 100 / length));
    }
    if (!reader.ReadBlock(n)) {
      // Part of an image is no image: nothing runs.
      MarkNoImage();
      UI().CloseProgressWindow();
      UI().ShowMessage(Rom::kReadFailed, "", MessageOwner::MainWindow);
      EnableLoadingItems();
      return false;
    }
    if (!whole) continue;
    UI().ProcessOneEvent();
    if (shell.closing.load()) {
      // The window is going away: nothing runs, and the menu is left as it
      // would be with no image.
      MarkNoImage();
      UI().CloseProgressWindow();
      EnableLoadingItems();
      return false;
    }
  }
  reader.Finish();
  Rom::BootLoadedImage(path);

  shell.romLoaded.store(true);
  EnableImageItems(true);
  EnableLoadingItems();
  UI().CloseProgressWindow();

  if (shell.debuggerOpen.load()) UI().PostCommand(Command::RefreshDebuggerWindows);
  GetHost().Display().ResetPicture();
  Mmio::LogMmioBanner(path);

  if (after == AfterLoading::Run && !shell.debuggerOpen.load()) {
    Machine::Resume();
    GetHost().AcquireInput();
  }

  char title[320];
  std::snprintf(title, sizeof title, "[ %s ] - %s %s", Rom::FileNameOf(path).c_str(), kProductName,
                kVersion);
  UI().SetWindowTitle(title);
  return true;
}

}  // namespace Shell
