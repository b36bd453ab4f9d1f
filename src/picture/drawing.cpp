/*
 * Runs one paint callback against an image, a PNG or an SVG target, and supplies the font and text
 * decoding for pictures. The PNG is the encoded form of the image, while the SVG records the
 * drawing commands themselves.
 */
#include "picture/drawing.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

QImage DrawImage(QSize size, const PaintPicture& paint) {
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    // The new image's pixels are uninitialised, so the callback must cover the whole area.
    paint(painter);
    return picture;
}

QByteArray DrawPng(QSize size, const PaintPicture& paint) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    DrawImage(size, paint).save(&buffer, "PNG");
    return bytes;
}

QByteArray DrawSvg(QSize size, const QString& title, const QString& description,
                   const PaintPicture& paint) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    // The generator writes both as they are, inside XML elements.
    generator.setTitle(title.toHtmlEscaped());
    generator.setDescription(description.toHtmlEscaped());
    QPainter painter(&generator);
    paint(painter);
    // The generator writes the document when painting ends, so this must come before the bytes are
    // returned.
    painter.end();
    return bytes;
}

QFont PictureFont(int pixels, bool bold) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QString Latin1Text(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
