// Pictures of the instruments for the FTP upload, and the PNG writing that
// every picture of the station goes through.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

class QPainter;

namespace kestrova::station::pictures {

// A picture of `size` on a fully transparent background, painted by `paint`
// (only the instrument itself is opaque).
QImage InstrumentImage(QSize size, const std::function<void(QPainter&)>& paint);

// Writes any image as a PNG file, replacing any file of that name. The file
// is written under a temporary name beside the target and renamed when
// complete, so a reader never sees half a picture. Returns false (and the
// reason in *error) when it cannot be written; nothing is left behind.
[[nodiscard]] bool WritePngAtomically(const QImage& image, const QString& path, QString* error = nullptr);

}  // namespace kestrova::station::pictures
