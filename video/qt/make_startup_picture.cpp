// Draws the start-up picture and the program's icon.
//
//   make_startup_picture DATA.cpp ICON.png
//
// The picture is painted in full colour, reduced to a 256-colour palette by
// median cut (no dithering, so rows of one colour stay runs), encoded with
// EncodeRleImage and written out as a C++ source; the icon is a 256 x 256
// PNG of the same motif.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "video/presentation.h"

namespace {

// The picture is a kSize square, so the start-up surface centres it at x = (640 - 480) / 2 = 80.
constexpr int kSize = 480;

// The motif: an evening sky, a striped setting sun and a grid running to
// the horizon, drawn into a square of `size` pixels.
void PaintScene(QPainter& p, int size, bool withGrid) {
  // All coordinates are given for a 480-pixel square and scaled by s, so the 256-pixel icon (s
  // about 0.53) draws the same scene.
  const double s = size / 480.0;
  const int horizon = static_cast<int>(300 * s);

  QLinearGradient sky(0, 0, 0, horizon);
  sky.setColorAt(0.0, QColor(8, 6, 34));
  sky.setColorAt(0.55, QColor(58, 20, 92));
  sky.setColorAt(1.0, QColor(196, 56, 120));
  p.fillRect(QRect(0, 0, size, horizon), sky);

  // Sun: yellow at the top, rose at the horizon, cut by widening gaps.
  const QPointF centre(size / 2.0, 214 * s);
  const double radius = 104 * s;
  QLinearGradient sunGradient(0, centre.y() - radius, 0, centre.y() + radius);
  sunGradient.setColorAt(0.0, QColor(255, 226, 92));
  sunGradient.setColorAt(0.5, QColor(255, 150, 72));
  sunGradient.setColorAt(1.0, QColor(255, 64, 128));
  QPainterPath sun;
  sun.addEllipse(centre, radius, radius);
  QPainterPath gaps;
  // Stripes start 4 units below the centre; each gap is 1.6 units taller than the last and the
  // solid band after it one unit shorter. Example: gaps at 218 (2 high), 233 (3.6), 248.6 (5.2),
  // stopping after seven or at the disc's lower edge.
  double y = centre.y() + 4 * s;
  for (int i = 0; i < 7 && y < centre.y() + radius; ++i) {
    const double gap = (2.0 + 1.6 * i) * s;
    gaps.addRect(QRectF(0, y, size, gap));
    y += gap + (13.0 - i) * s;
  }
  p.setPen(Qt::NoPen);
  p.setBrush(sunGradient);
  // The gaps are cut out of the disc, so the sky shows through them.
  p.drawPath(sun.subtracted(gaps));

  // Ground with a perspective grid.
  QLinearGradient ground(0, horizon, 0, size);
  ground.setColorAt(0.0, QColor(36, 10, 58));
  ground.setColorAt(1.0, QColor(10, 4, 24));
  p.fillRect(QRect(0, horizon, size, size - horizon), ground);
  p.setPen(QPen(QColor(255, 96, 200), std::max(1.0, 2.0 * s)));
  p.drawLine(QPointF(0, horizon), QPointF(size, horizon));
  if (!withGrid) return;
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(QColor(72, 220, 255), std::max(1.0, 1.5 * s)));
  // Twenty-five lines fan from the horizon, 12 units apart there, to the bottom edge, 128 units
  // apart (40 x 3.2), so the outer ones leave the square through its sides.
  for (int i = -12; i <= 12; ++i) {
    const double x = size / 2.0 + i * 40 * s;
    p.drawLine(QPointF(size / 2.0 + i * 12 * s, horizon), QPointF(size / 2.0 + (x - size / 2.0) * 3.2, size));
  }
  // Each step multiplies t by 1.55 (0.02, 0.031, 0.048 … 0.666), giving nine lines that spread
  // apart toward the viewer.
  for (double t = 0.02; t < 1.0; t *= 1.55) {
    const double yy = horizon + (size - horizon) * t;
    p.drawLine(QPointF(0, yy), QPointF(size, yy));
  }
}

void PaintPicture(QImage& image) {
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  PaintScene(p, kSize, true);

  QFont title("DejaVu Sans", 1);
  // The pixel size replaces the point size given above, so the text has the same size whatever the
  // screen's resolution.
  title.setPixelSize(46);
  title.setBold(true);
  p.setFont(title);
  const QRect titleBox(0, 34, kSize, 60);
  p.setPen(QColor(40, 8, 60));
  // The dark copy 3 pixels down and right, drawn first, is a shadow under the light title.
  p.drawText(titleBox.translated(3, 3), Qt::AlignHCenter | Qt::AlignVCenter, "Project Morvane");
  p.setPen(QColor(255, 244, 250));
  p.drawText(titleBox, Qt::AlignHCenter | Qt::AlignVCenter, "Project Morvane");

  QFont subtitle("DejaVu Sans", 1);
  subtitle.setPixelSize(17);
  p.setFont(subtitle);
  p.setPen(QColor(200, 180, 255));
  p.drawText(QRect(0, 92, kSize, 26), Qt::AlignHCenter | Qt::AlignVCenter,
             "Nintendo 64 emulator  \u00b7  0.4a.18");

  QFont hint("DejaVu Sans", 1);
  hint.setPixelSize(15);
  hint.setBold(true);
  p.setFont(hint);
  p.setPen(QColor(10, 4, 24));
  // A dark strip from y 428 to 456 sits behind the hint text.
  p.fillRect(QRect(90, 428, 300, 28), QColor(10, 4, 24));
  p.setPen(QColor(120, 236, 255));
  p.drawText(QRect(0, 428, kSize, 28), Qt::AlignHCenter | Qt::AlignVCenter,
             "File \u25b8 Open... to start a game");
}

void PaintIcon(QImage& icon) {
  // ARGB32 images start uninitialised, so the corners outside the clip would otherwise hold
  // garbage.
  icon.fill(Qt::transparent);
  QImage scene(icon.size(), QImage::Format_ARGB32_Premultiplied);
  {
    QPainter p(&scene);
    p.setRenderHint(QPainter::Antialiasing, true);
    // No fill is needed: sky and ground together cover the whole square.
    PaintScene(p, scene.width(), true);
  }
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath rounded;
  // The clip is inset 8 pixels with 44-pixel corners, leaving a transparent margin.
  rounded.addRoundedRect(QRectF(8, 8, icon.width() - 16, icon.height() - 16), 44, 44);
  p.setClipPath(rounded);
  p.drawImage(0, 0, scene);
}

// --- median cut -------------------------------------------------------------

struct Box {
  // One entry per pixel, repeats kept, so a box's size counts how much of the picture it covers.
  std::vector<QRgb> colours;
  int Range(int channel) const {
    int lo = 255, hi = 0;
    for (const QRgb c : colours) {
      const int v = channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    return hi - lo;
  }
};

std::vector<QRgb> MedianCut(const QImage& image, int count) {
  std::vector<Box> boxes(1);
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    // The alpha byte is forced to FF so equal colours compare equal.
    for (int x = 0; x < image.width(); ++x) boxes[0].colours.push_back(row[x] | 0xFF000000u);
  }
  while (static_cast<int>(boxes.size()) < count) {
    // Split the box with the widest channel, weighted by how many pixels it holds.
    size_t best = 0;
    double bestScore = -1;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].colours.size() < 2) continue;
      const int range = std::max({boxes[i].Range(0), boxes[i].Range(1), boxes[i].Range(2)});
      // Example: range 100 over 400 pixels scores 2000 and beats range 200 over 25 pixels at 1000.
      const double score = range * std::sqrt(static_cast<double>(boxes[i].colours.size()));
      if (range > 0 && score > bestScore) {
        bestScore = score;
        best = i;
      }
    }
    // No box with two distinct colours is left; the palette is then shorter and padded below.
    if (bestScore < 0) break;
    Box& box = boxes[best];
    const int r = box.Range(0), g = box.Range(1), b = box.Range(2);
    // Ties go to red, then green.
    const int channel = r >= g && r >= b ? 0 : g >= b ? 1 : 2;
    auto key = [channel](QRgb c) { return channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c); };
    // Sorting on the widest channel and cutting at the middle entry keeps the lower half in place;
    // with an odd count the upper box gets the extra entry.
    std::sort(box.colours.begin(), box.colours.end(), [&](QRgb a, QRgb c) { return key(a) < key(c); });
    const size_t half = box.colours.size() / 2;
    Box upper;
    upper.colours.assign(box.colours.begin() + static_cast<ptrdiff_t>(half), box.colours.end());
    box.colours.resize(half);
    boxes.push_back(std::move(upper));
  }
  std::vector<QRgb> palette;
  for (const Box& box : boxes) {
    double r = 0, g = 0, b = 0;
    for (const QRgb c : box.colours) {
      r += qRed(c);
      g += qGreen(c);
      b += qBlue(c);
    }
    // Each palette entry is its box's rounded mean colour.
    const double n = std::max<size_t>(1, box.colours.size());
    palette.push_back(qRgb(static_cast<int>(r / n + 0.5), static_cast<int>(g / n + 0.5),
                           static_cast<int>(b / n + 0.5)));
  }
  // Padding to 256 entries keeps Nearest and the 768-byte palette in range.
  palette.resize(256, qRgb(0, 0, 0));
  // Darkest first, so index 0 is the colour a cleared surface shows.
  std::sort(palette.begin(), palette.end(), [](QRgb a, QRgb b) {
    return qRed(a) + qGreen(a) + qBlue(a) < qRed(b) + qGreen(b) + qBlue(b);
  });
  return palette;
}

uint8_t Nearest(QRgb c, const std::vector<QRgb>& palette) {
  int best = 0;
  // Larger than any reachable distance, at most 9 x 255 x 255.
  int bestDistance = 1 << 30;
  for (int i = 0; i < 256; ++i) {
    const int dr = qRed(c) - qRed(palette[i]);
    const int dg = qGreen(c) - qGreen(palette[i]);
    const int db = qBlue(c) - qBlue(palette[i]);
    // Green weighs most and blue least. Example: off by 10 in green only scores 400, by 10 in blue
    // only 200.
    const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage: make_startup_picture DATA.cpp ICON.png\n");
    return 1;
  }
  // Fonts and text drawing need the application object before any painting.
  QGuiApplication app(argc, argv);

  QImage picture(kSize, kSize, QImage::Format_RGB32);
  PaintPicture(picture);
  const std::vector<QRgb> palette = MedianCut(picture, 256);
  // Row-major, one palette index per pixel, as EncodeRleImage takes it.
  std::vector<uint8_t> indices(static_cast<size_t>(kSize) * kSize);
  for (int y = 0; y < kSize; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < kSize; ++x) indices[static_cast<size_t>(y) * kSize + x] = Nearest(row[x], palette);
  }
  const std::vector<uint8_t> rle = Video::EncodeRleImage(indices.data(), indices.size());

  FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::fprintf(stderr, "Unable to write %s\n", argv[1]);
    return 1;
  }
  std::fprintf(out,
               "// Generated by video/qt/make_startup_picture.cpp; run the target\n"
               "// make_startup_picture to draw it again.\n"
               "#include \"video/startup_picture.h\"\n\n"
               "namespace Video {\n\n"
               "const uint8_t kStartupPalette[768] = {\n");
  for (int i = 0; i < 256; ++i) {
    // Eight colours, 24 values, per line of output.
    std::fprintf(out, "%s%d,%d,%d,", i % 8 == 0 ? "    " : " ", qRed(palette[i]),
                 qGreen(palette[i]), qBlue(palette[i]));
    if (i % 8 == 7) std::fprintf(out, "\n");
  }
  std::fprintf(out, "};\n\nconst uint8_t kStartupPictureRle[] = {\n");
  for (size_t i = 0; i < rle.size(); ++i) {
    // Forty bytes per line, with a newline after the last byte whatever the count.
    std::fprintf(out, "%s%d,", i % 40 == 0 ? "    " : "", rle[i]);
    if (i % 40 == 39 || i + 1 == rle.size()) std::fprintf(out, "\n");
  }
  std::fprintf(out, "};\n\nconst size_t kStartupPictureRleSize = sizeof kStartupPictureRle;\n\n"
                    "}  // namespace Video\n");
  std::fclose(out);

  QImage icon(256, 256, QImage::Format_ARGB32_Premultiplied);
  PaintIcon(icon);
  // The data file is already written when the icon fails to save; only the exit status reports it.
  if (!icon.save(argv[2], "PNG")) {
    std::fprintf(stderr, "Unable to write %s\n", argv[2]);
    return 1;
  }
  std::printf("%zu bytes of picture data\n", rle.size());
  return 0;
}
