#pragma once

#include <memory>

#include <QtGlobal>

class QGuiApplication;

// Qt Gui set up for drawing without a display: a QGuiApplication on the
// offscreen platform, for as long as this object lives. A program that has
// an application object already keeps it, and this does nothing. Qt's
// warnings are silenced meanwhile.
class OffscreenGui {
public:
    OffscreenGui();
    ~OffscreenGui();
    OffscreenGui(const OffscreenGui&) = delete;
    OffscreenGui& operator=(const OffscreenGui&) = delete;

private:
    // QGuiApplication keeps references to its arguments: they live here.
    int argc_ = 3;
    char programName_[13] = "spotlane-cli";
    char platformOption_[10] = "-platform";
    char platformName_[10] = "offscreen";
    char* argv_[4] = {programName_, platformOption_, platformName_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
    QtMessageHandler previousHandler_ = nullptr;
};
