#pragma once

#include <string>

#include <QByteArray>

class ComparePicture;
class HeatMapPicture;
class MapPicture;
class SeasonMapPicture;

enum class PictureFormat { Png, Svg };

// The format a file name asks for by its ending, ".png" or ".svg" in any
// case. Fails with AppError when it ends in neither.
PictureFormat PictureFormatFor(const std::string& name);

// The picture encoded in that format.
QByteArray PictureBytes(const HeatMapPicture& picture, PictureFormat format);
QByteArray PictureBytes(const SeasonMapPicture& picture, PictureFormat format);
QByteArray PictureBytes(const ComparePicture& picture, PictureFormat format);
QByteArray PictureBytes(const MapPicture& picture, PictureFormat format);

// Writes the picture to `path` (created or replaced) in the format its name
// asks for. Fails with AppError: the name's ending, or the file's message.
void SavePicture(const HeatMapPicture& picture, const std::string& path);
void SavePicture(const SeasonMapPicture& picture, const std::string& path);
void SavePicture(const ComparePicture& picture, const std::string& path);
void SavePicture(const MapPicture& picture, const std::string& path);
