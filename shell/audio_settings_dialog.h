// The "Audio Settings" dialog, the Audio Settings command around it, and
// the music player's open-file dialog.
#pragma once

#include <QDialog>

#include <string>

#include "core/settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;

namespace Shell {

// The name filter of the music open dialog, as the dialog lists it.
inline constexpr const char* kMusicFilter = "Audio Files *.mod,*.s3m,*.xm,*.mp1,*.mp2,*.mp3,*.wav";

// Edits the audio fields of the settings record. Every control carries its
// resource identifier as its object name ("1016" the device list, "1020"
// "Disable Audio", ..., "3" Autodetect, "1" OK, "2" Cancel). OK stores the
// controls and saves the record; Cancel changes nothing, an autodetection
// it ran included.
class AudioSettingsDialog : public QDialog {
 public:
  explicit AudioSettingsDialog(QWidget* parent = nullptr);

 private:
  // Every control from `record_`.
  void Fill();
  // The device list of a driver kind, and the stored device selected.
  void FillDevices(bool forceSoftwareMixing);
  void Autodetect();
  void Store();

  Settings::SettingsRecord record_;
  QComboBox* device_ = nullptr;
  QCheckBox* disable_ = nullptr;
  QCheckBox* forceSoftware_ = nullptr;
  QCheckBox* viaThread_ = nullptr;
  QCheckBox* highQuality_ = nullptr;
  QCheckBox* interpolation_ = nullptr;
  QCheckBox* cubicPlayer_ = nullptr;
  QCheckBox* xtcPlay_ = nullptr;
  QButtonGroup* bits_ = nullptr;      // button ids are the stored values
  QButtonGroup* rate_ = nullptr;
  QButtonGroup* channels_ = nullptr;
  QButtonGroup* priority_ = nullptr;
};

// The Audio Settings command: greys Play, Pause and Stop of the player,
// shuts the output down, runs the dialog and starts the output again (with
// its failure message when it cannot). Returns the dialog's result.
int RunAudioSettings(QWidget* parent);

// The open dialog for a music file, in the last music directory; a choice
// is remembered there (and the settings saved). False when cancelled.
bool ChooseMusicFile(QWidget* parent, std::string* path);
// The player's Open command: nothing unless the player may sound, else the
// open dialog and the file played. True when a file plays.
bool OpenMusicCommand(QWidget* parent);

}  // namespace Shell
