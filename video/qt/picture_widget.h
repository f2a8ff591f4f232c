// The widget that shows the console picture inside the main window. Frames
// are finished on the emulation thread and handed over as an immutable
// image; painting, on the window thread, only takes the latest one.
#pragma once

#include <QImage>
#include <QWidget>

#include <atomic>
#include <mutex>

namespace Video::Backend {

class PictureWidget : public QWidget {
 public:
  explicit PictureWidget(QWidget* parent = nullptr);

  // Any thread: makes image the picture shown from now on and, with
  // requestRepaint, asks the window thread for a repaint.
  void Publish(QImage image, bool requestRepaint);
  // The latest published picture.
  QImage Latest();

  // With integer scaling the picture is the largest whole multiple that
  // fits, centred, unsmoothed. Without it full screen keeps 4:3 inside the
  // screen and the window stretches the picture to the client size + 1 as
  // recorded in the display state, both smoothed.
  void SetFullScreen(bool fullScreen) { fullScreen_.store(fullScreen); }
  // Window thread: inside paintEvent.
  bool Painting() const { return painting_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::mutex mutex_;  // held only to swap the image
  QImage latest_;
  std::atomic<bool> updatePending_{false};
  std::atomic<bool> fullScreen_{false};
  bool painting_ = false;  // window thread only
};

}  // namespace Video::Backend
