#pragma once

#include <functional>
#include <string>

#include <QString>
#include <QStringList>

class QWidget;

// What the main window asks of the desktop around it. The program uses the
// desktop's own (DesktopServices); tests put doubles in their place so that
// no modal dialog, sound or viewer gets in the way.
struct WindowServices {
    // The full path of the CSV file the user picked; empty when cancelled.
    std::function<QString(QWidget* parent)> chooseCsvFile;
    // The archives the user picked to add to the library of months, full
    // paths; empty when cancelled.
    std::function<QStringList(QWidget* parent)> chooseArchives;
    // Shows a failure's text (full stop already added) and returns after OK.
    std::function<void(QWidget* parent, const QString& text)> showError;
    // The path to save a picture under (.png or .svg); empty when cancelled.
    std::function<QString(QWidget* parent)> choosePictureFile;
    // Starts the text viewer on a file (a bare name of the current directory,
    // or a full path) and returns at once; calls `failed` later, from the event loop, when the
    // viewer could not be started or reported failure.
    std::function<void(const QString& name, const std::function<void()>& failed)> openInViewer;
    // Tells the user something that needs no decision, and returns after OK.
    std::function<void(QWidget* parent, const QString& text)> showNotice;
    // The alert sound at the end of an import or a scan.
    std::function<void()> beep;
    // The folder of the installed documentation, whose explanation is shown
    // where the working folder has none of its own; empty where unknown.
    QString docFolder;
};

WindowServices DesktopServices();

// "Save picture...": asks for the file (.png or .svg) and writes the picture
// there with `save`; a failure is shown, a cancelled dialog does nothing.
void SavePictureAs(const WindowServices& services, QWidget* parent,
                   const std::function<void(const std::string& path)>& save);
