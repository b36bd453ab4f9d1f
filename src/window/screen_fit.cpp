#include "window/screen_fit.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace {

QMargins ownFrame(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

// The window manager's frame around `window`: known once it has framed the
// window, else taken from another window of the program that has one.
QMargins frameOf(const QWidget* window) {
    const QMargins own = ownFrame(window);
    if (!own.isNull())
        return own;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != window && other->isVisible() && !ownFrame(other).isNull())
            return ownFrame(other);
    }
    return own;
}

// Fits its window when it is shown, and again at the first move or
// activation that finds the window framed.
class ScreenFitter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Show:
            FitOnScreen(window);
            framed_ = !ownFrame(window).isNull();
            break;
        case QEvent::Move:
        case QEvent::WindowActivate:
            if (!framed_ && window->isVisible() && !ownFrame(window).isNull()) {
                framed_ = true;
                FitOnScreen(window);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool framed_ = false;
};

} // namespace

void FitOnScreen(QWidget* window) {
    // A window's position is that of its frame's top-left corner, framed or not.
    const QRect frame(window->pos(), window->size().grownBy(frameOf(window)));
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (screen == nullptr)
        screen = window->screen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const int left =
        std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int top = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    if (left != frame.left() || top != frame.top())
        window->move(left, top);
}

void KeepOnScreen(QWidget* window) {
    window->installEventFilter(new ScreenFitter(window));
}
