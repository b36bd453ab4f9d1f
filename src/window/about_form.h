#pragma once

#include <QWidget>

class QKeyEvent;
class QLabel;

// The About window: three lines of text, shown beside the main window by its
// About button. Escape closes it, as any secondary window; closing it only
// hides it.
class TAboutForm : public QWidget {
    Q_OBJECT

public:
    explicit TAboutForm(QWidget* mainForm);

    QLabel* Label1; // title and authors
    QLabel* Label2; // what the program does
    QLabel* Label4; // disclaimer

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
