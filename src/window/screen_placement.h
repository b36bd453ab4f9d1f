#pragma once

#include <QRect>
#include <QSize>

// Where a secondary window goes beside `anchor` (the outer frame of the
// window it belongs to): to its right, below it, to its left or above it,
// touching it and aligned with its top or left edge, never overlapping it,
// and wholly inside `available` (the screen's area for windows). The first
// side where `wanted` fits whole wins; where it fits nowhere, the side with
// the most room that still holds `least` (the size that shows what matters,
// the rest scrolling), and the window shrinks to that room. Where no side
// holds `least`, the window takes `wanted` as far as the screen allows, on
// the side where it covers least of `anchor`. Returns the outer frame of
// the secondary window.
QRect PlaceBeside(const QRect& anchor, const QSize& wanted, const QSize& least,
                  const QRect& available);
