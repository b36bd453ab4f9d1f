#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "window/window_services.h"

// Stands in for the desktop: records what the window asked of it.
struct DesktopDouble {
    QString chosenFile; // what the file chooser answers; empty cancels
    int chooserCalls = 0;
    QStringList errors; // texts the error presenter was given
    QStringList viewed; // names handed to the text viewer
    int beeps = 0;
    std::function<void()> onView; // runs inside the viewer call

    WindowServices services() {
        WindowServices s;
        s.chooseCsvFile = [this](QWidget*) {
            ++chooserCalls;
            return chosenFile;
        };
        s.showError = [this](QWidget*, const QString& text) { errors << text; };
        s.openInViewer = [this](const QString& name) {
            viewed << name;
            if (onView)
                onView();
        };
        s.beep = [this] { ++beeps; };
        return s;
    }
};
