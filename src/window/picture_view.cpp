#include "window/picture_view.h"

#include <utility>

#include <QHelpEvent>
#include <QToolTip>

PictureView::PictureView(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void PictureView::showPicture(const QImage& image, std::function<PictureTip(QPoint)> tipAt) {
    setPixmap(QPixmap::fromImage(image));
    resize(image.size());
    tipAt_ = std::move(tipAt);
}

// The tip holds for its area only: moved to the next cell, the pointer gets
// that cell's.
bool PictureView::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip || !tipAt_)
        return QLabel::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const PictureTip tip = tipAt_(help->pos());
    QToolTip::showText(help->globalPos(), tip.text, this, tip.area);
    return true;
}
