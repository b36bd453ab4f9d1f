#include "window/about_form.h"

#include <QKeyEvent>
#include <QLabel>

#include "window/form_controls.h"
#include "window/screen_fit.h"

namespace {

// Client area for an outer size of about 258 x 178 with a usual frame.
constexpr int kAboutWidth = 250;
constexpr int kAboutHeight = 151;

} // namespace

// A window of its own that belongs to the main window: it never keeps the
// program running once the main window is closed.
TAboutForm::TAboutForm(QWidget* mainForm) : QWidget(mainForm, Qt::Window) {
    setWindowTitle(QStringLiteral("About"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(FormFont());
    resize(kAboutWidth, kAboutHeight);
    KeepOnScreen(this);

    Label1 = AddLabel(this, "Label1",
                      QStringLiteral("spotlane spot evaluation 1.2\nby the spotlane developers"),
                      16, 16, 209, 17, true);
    Label2 = AddLabel(this, "Label2",
                      QStringLiteral("Reads the WSPR spot network's monthly archives (.csv, "
                                     ".csv.gz or .zip) and finds signal margins in dB as a "
                                     "function of band and hour."),
                      16, 48, 203, 39, true);
    Label4 = AddLabel(this, "Label4", QStringLiteral("Provided as is, without any warranty."), 16,
                      104, 202, 13);
}

void TAboutForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
