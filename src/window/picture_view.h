#pragma once

#include <functional>

#include <QLabel>

#include "picture/heat_map_scale.h"

// A picture a window shows, at its own size, with the tooltip of the place
// under the pointer: a cell's values, where colour alone tells too little.
class PictureView : public QLabel {
    Q_OBJECT

public:
    explicit PictureView(QWidget* parent = nullptr);

    // Shows `image`, the label sized to it; `tipAt` gives the tooltip at a
    // point of the image.
    void showPicture(const QImage& image, std::function<PictureTip(QPoint)> tipAt);

protected:
    bool event(QEvent* event) override;

private:
    std::function<PictureTip(QPoint)> tipAt_;
};
