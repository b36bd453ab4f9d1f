#pragma once

#include <functional>

#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "window/window_services.h"

// Stands in for the desktop: records what the window asked of it.
struct DesktopDouble {
    QString chosenFile; // what the file chooser answers; empty cancels
    int chooserCalls = 0;
    QStringList archives; // what the archive chooser answers; empty cancels
    QStringList errors;   // texts the error presenter was given
    QStringList viewed;   // names handed to the text viewer
    QStringList notices;  // texts the notice presenter was given
    QString pictureFile;  // what the picture file chooser answers; empty cancels
    int beeps = 0;
    std::function<void()> onView; // runs inside the viewer call

    WindowServices services() {
        WindowServices s;
        s.chooseCsvFile = [this](QWidget*) {
            ++chooserCalls;
            return chosenFile;
        };
        s.chooseArchives = [this](QWidget*) { return archives; };
        s.showError = [this](QWidget*, const QString& text) { errors << text; };
        s.choosePictureFile = [this](QWidget*) { return pictureFile; };
        s.openInViewer = [this](const QString& name, const std::function<void()>&) {
            viewed << name;
            if (onView)
                onView();
        };
        s.showNotice = [this](QWidget*, const QString& text) { notices << text; };
        s.beep = [this] { ++beeps; };
        return s;
    }
};

// The tooltip `widget` shows when the pointer rests at `pos` (its own
// coordinates), as the application asks it; empty when it shows none.
inline QString toolTipAt(QWidget* widget, QPoint pos) {
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// A fresh temporary folder as the current directory, for as long as this
// lives; the folder the test started in is current again afterwards.
class WorkInTempDir {
public:
    WorkInTempDir() : startDir_(QDir::currentPath()) {
        entered_ = dir_.isValid() && QDir::setCurrent(dir_.path());
    }
    ~WorkInTempDir() { QDir::setCurrent(startDir_); }
    WorkInTempDir(const WorkInTempDir&) = delete;
    WorkInTempDir& operator=(const WorkInTempDir&) = delete;

    bool entered() const { return entered_; }

private:
    QString startDir_;
    QTemporaryDir dir_;
    bool entered_ = false;
};

// Runs `inspect` on the modal box that `open` shows, then closes the box.
inline void whileModal(const std::function<void()>& open,
                       const std::function<void(QWidget*)>& inspect) {
    QTimer poll;
    bool seen = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr || !box->isVisible())
            return;
        poll.stop();
        seen = true;
        inspect(box);
        box->close();
    });
    poll.start(10);
    open();
    QVERIFY(seen);
}
