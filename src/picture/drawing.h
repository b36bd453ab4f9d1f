#pragma once

#include <functional>

#include <string>

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

class QPainter;

// A picture drawn once through a QPainter, for every place it goes: the
// screen and the clipboard (an image), PNG and SVG.
using PaintPicture = std::function<void(QPainter&)>;

QImage DrawImage(QSize size, const PaintPicture& paint);
QByteArray DrawPng(QSize size, const PaintPicture& paint);
QByteArray DrawSvg(QSize size, const QString& title, const QString& description,
                   const PaintPicture& paint);

// The pictures' face: Liberation Sans (any sans-serif where it is missing).
QFont PictureFont(int pixels, bool bold = false);

// Bytes as typed into a field (a locator) read as Latin-1.
QString Latin1Text(const std::string& bytes);
