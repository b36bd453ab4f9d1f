#include "picture/picture_file.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>

#include "core/errors.h"
#include "core/file_handle.h"
#include "picture/compare_picture.h"
#include "picture/heat_map_picture.h"
#include "picture/map_picture.h"
#include "picture/season_map_picture.h"

namespace {

bool endsWithNoCase(const std::string& name, const std::string& ending) {
    if (name.size() < ending.size())
        return false;
    return std::equal(ending.begin(), ending.end(), name.end() - static_cast<long>(ending.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

void writePicture(const QByteArray& bytes, const std::string& path) {
    FileHandle file = FileHandle::open(path, O_WRONLY | O_CREAT | O_TRUNC);
    file.writeAll(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    file.close();
}

} // namespace

PictureFormat PictureFormatFor(const std::string& name) {
    if (endsWithNoCase(name, ".png"))
        return PictureFormat::Png;
    if (endsWithNoCase(name, ".svg"))
        return PictureFormat::Svg;
    throw AppError("A picture's file name must end in .png or .svg: '" + name + "'");
}

QByteArray PictureBytes(const HeatMapPicture& picture, PictureFormat format) {
    return format == PictureFormat::Png ? picture.png() : picture.svg();
}

QByteArray PictureBytes(const SeasonMapPicture& picture, PictureFormat format) {
    return format == PictureFormat::Png ? picture.png() : picture.svg();
}

void SavePicture(const HeatMapPicture& picture, const std::string& path) {
    writePicture(PictureBytes(picture, PictureFormatFor(path)), path);
}

void SavePicture(const SeasonMapPicture& picture, const std::string& path) {
    writePicture(PictureBytes(picture, PictureFormatFor(path)), path);
}

QByteArray PictureBytes(const ComparePicture& picture, PictureFormat format) {
    return format == PictureFormat::Png ? picture.png() : picture.svg();
}

void SavePicture(const ComparePicture& picture, const std::string& path) {
    writePicture(PictureBytes(picture, PictureFormatFor(path)), path);
}

QByteArray PictureBytes(const MapPicture& picture, PictureFormat format) {
    return format == PictureFormat::Png ? picture.png() : picture.svg();
}

void SavePicture(const MapPicture& picture, const std::string& path) {
    writePicture(PictureBytes(picture, PictureFormatFor(path)), path);
}
