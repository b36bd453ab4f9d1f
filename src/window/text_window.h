#pragma once

#include <QWidget>

class QPlainTextEdit;

// A text file shown read-only in a window of the program's own: the
// explanation, where no viewer could be started for it. One instance belongs
// to the main window; Escape or closing hides it.
class TextWindow : public QWidget {
    Q_OBJECT

public:
    explicit TextWindow(QWidget* mainForm);

    // Shows the file `name` (a bare name is one of the current directory;
    // UTF-8, or Latin-1 where it is no valid UTF-8), in front. False, and nothing shown, when the
    // file cannot be read.
    bool showFile(const QString& name);

    QString text() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPlainTextEdit* view_;
};
