// Pictures of the instruments for the FTP upload.
#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace kestrova::station::instruments {

// The instrument as it is on the page, exactly as large as the widget, on a
// fully transparent background (only the instrument itself is opaque). Works
// for hidden instruments too.
QImage RenderInstrumentImage(QWidget& instrument);

// Write RenderInstrumentImage as a PNG file, replacing any file of that name.
// The file is written under a temporary name beside the target and renamed
// when complete, so a reader never sees half a picture. Returns false (and
// the reason in *error) when it cannot be written; nothing is left behind.
[[nodiscard]] bool SaveInstrumentPng(QWidget& instrument, const QString& path,
                                     QString* error = nullptr);

// Write any image as PNG the same way.
[[nodiscard]] bool WritePngAtomically(const QImage& image, const QString& path,
                                      QString* error = nullptr);

}  // namespace kestrova::station::instruments
