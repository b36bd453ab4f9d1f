#pragma once

#include <QWidget>

class QLabel;

// The About window: three lines of text, shown beside the main window by its
// About button. It has no behaviour of its own; closing it only hides it.
class TAboutForm : public QWidget {
    Q_OBJECT

public:
    explicit TAboutForm(QWidget* mainForm);

    QLabel* Label1; // title and authors
    QLabel* Label2; // what the program does
    QLabel* Label4; // disclaimer
};
