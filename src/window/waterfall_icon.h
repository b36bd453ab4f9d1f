#pragma once

#include <QIcon>

// The program's icon: a small spectrum waterfall, short coloured signal traces
// on a dark blue ground, drawn at 48, 32 and 16 pixels.
QIcon WaterfallIcon();
