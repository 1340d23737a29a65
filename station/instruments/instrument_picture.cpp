#include "instrument_picture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QWidget>

namespace kestrova::instruments {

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
    QSaveFile file(path);
    // Writing straight to the target is never allowed: a failed write must
    // leave the old file as it was.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        const QString why = writer.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit()) return fail(file.errorString());
    return true;
}

bool SaveInstrumentPng(QWidget& instrument, const QString& path, QString* error) {
    return WritePngAtomically(RenderInstrumentImage(instrument), path, error);
}

}  // namespace kestrova::instruments
