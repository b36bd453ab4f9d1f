#include "picture/offscreen_gui.h"

#include <QGuiApplication>

namespace {

// Qt's notes about the platform (no runtime folder, no session) mean nothing
// to a user of the command line; only its fatal messages get through.
void keepQuiet(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg || type == QtCriticalMsg)
        qt_message_output(type, context, message);
}

} // namespace

OffscreenGui::OffscreenGui() {
    if (QCoreApplication::instance() != nullptr)
        return;
    previousHandler_ = qInstallMessageHandler(keepQuiet);
    app_ = std::make_unique<QGuiApplication>(argc_, argv_);
}

OffscreenGui::~OffscreenGui() {
    if (app_) {
        app_.reset();
        qInstallMessageHandler(previousHandler_);
    }
}
