#include "station/pictures/instrument_picture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

#include "platform/files/atomic_file_writer.h"

namespace kestrova::station::pictures {

QImage InstrumentImage(QSize size, const std::function<void(QPainter&)>& paint) {
  QImage image(size.expandedTo(QSize(0, 0)), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  image.fill(Qt::transparent);
  QPainter p(&image);
  paint(p);
  return image;
}

bool WritePngAtomically(const QImage& image, const QString& path, QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (image.isNull()) return fail(QStringLiteral("empty picture"));
  QString why;
  const bool written = platform::WriteFileAtomically(
      path,
      [&](QIODevice& out) {
        QImageWriter writer(&out, "png");
        if (writer.write(image)) return true;
        why = writer.errorString();
        return false;
      },
      &why);
  return written || fail(why);
}

}  // namespace kestrova::station::pictures
