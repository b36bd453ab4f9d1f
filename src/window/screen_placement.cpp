#include "window/screen_placement.h"

#include <algorithm>
#include <array>

namespace {

enum class Side { Right, Below, Left, Above };

// The part of `available` on one side of `anchor`.
QRect roomBeside(const QRect& anchor, const QRect& available, Side side) {
    QRect room = available;
    switch (side) {
    case Side::Right:
        room.setLeft(anchor.right() + 1);
        break;
    case Side::Below:
        room.setTop(anchor.bottom() + 1);
        break;
    case Side::Left:
        room.setRight(anchor.left() - 1);
        break;
    case Side::Above:
        room.setBottom(anchor.top() - 1);
        break;
    }
    return room;
}

// `start` moved just enough that a length of `size` stays within low..high.
int clampStart(int start, int size, int low, int high) {
    return std::max(low, std::min(start, high - size + 1));
}

// The frame of `size` in `room`, against the anchor's edge and aligned
// with its top (or left) edge as far as the room allows.
QRect placeIn(const QRect& room, const QSize& size, const QRect& anchor, Side side) {
    QPoint topLeft;
    if (side == Side::Right || side == Side::Left) {
        topLeft.setX(side == Side::Right ? room.left() : room.right() - size.width() + 1);
        topLeft.setY(clampStart(anchor.top(), size.height(), room.top(), room.bottom()));
    } else {
        topLeft.setY(side == Side::Below ? room.top() : room.bottom() - size.height() + 1);
        topLeft.setX(clampStart(anchor.left(), size.width(), room.left(), room.right()));
    }
    return {topLeft, size};
}

qint64 area(const QSize& size) {
    return qint64(size.width()) * size.height();
}

// `size` against the `side` of `anchor`, then moved into `available`.
QRect againstSide(const QRect& anchor, const QSize& size, const QRect& available, Side side) {
    QPoint topLeft = anchor.topLeft();
    switch (side) {
    case Side::Right:
        topLeft.setX(anchor.right() + 1);
        break;
    case Side::Below:
        topLeft.setY(anchor.bottom() + 1);
        break;
    case Side::Left:
        topLeft.setX(anchor.left() - size.width());
        break;
    case Side::Above:
        topLeft.setY(anchor.top() - size.height());
        break;
    }
    return {clampStart(topLeft.x(), size.width(), available.left(), available.right()),
            clampStart(topLeft.y(), size.height(), available.top(), available.bottom()),
            size.width(), size.height()};
}

} // namespace

QRect PlaceBeside(const QRect& anchor, const QSize& wanted, const QSize& least,
                  const QRect& available) {
    constexpr std::array<Side, 4> kSides{Side::Right, Side::Below, Side::Left, Side::Above};
    const QSize enough = least.boundedTo(wanted).boundedTo(available.size());
    QRect best;
    for (const Side side : kSides) {
        const QRect room = roomBeside(anchor, available, side);
        if (room.width() <= 0 || room.height() <= 0)
            continue;
        const QSize size = wanted.boundedTo(room.size());
        if (size == wanted)
            return placeIn(room, size, anchor, side);
        if (size.width() >= enough.width() && size.height() >= enough.height() &&
            area(size) > area(best.size()))
            best = placeIn(room, size, anchor, side);
    }
    if (best.isValid())
        return best;
    // No side has room enough: as large as wanted within the screen, over
    // as little of the anchor as can be.
    const QSize size = wanted.boundedTo(available.size());
    for (const Side side : kSides) {
        const QRect placed = againstSide(anchor, size, available, side);
        const QRect covered = placed.intersected(anchor);
        if (!best.isValid() || area(covered.size()) < area(best.intersected(anchor).size()))
            best = placed;
    }
    return best;
}
