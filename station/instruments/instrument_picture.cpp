#include "station/instruments/instrument_picture.h"

#include "platform/files/atomic_file_writer.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QWidget>

namespace kestrova::station::instruments {

QImage RenderInstrumentImage(QWidget& instrument) {
    const QSize size = instrument.size();
    QImage image(size.expandedTo(QSize(0, 0)), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.fill(Qt::transparent);
    // Only the instrument paints; the page's background is left out, so what
    // is not instrument stays fully transparent.
    instrument.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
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

bool SaveInstrumentPng(QWidget& instrument, const QString& path, QString* error) {
    return WritePngAtomically(RenderInstrumentImage(instrument), path, error);
}

}  // namespace kestrova::station::instruments
