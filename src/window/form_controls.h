#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Building blocks of the two fixed-layout forms. Positions and sizes are in
// pixels of the form's client area; controls keep them when a form is resized.

// The forms' one font: an Arial-metric sans-serif face, 11 pixels high.
QFont FormFont();

// A push button that takes the focus when clicked, so that leaving a field
// for it runs the field's rule before the button's command. Space, Return and
// Enter press it when it has the focus.
QPushButton* AddButton(QWidget* form, const char* name, const QString& text, int left, int top,
                       int width, int height);

// An ordinary editable single-line field.
QLineEdit* AddEdit(QWidget* form, const char* name, int left, int top, int width, int height);

// A label sized to its text; a word-wrapped one keeps its width and grows
// downwards to hold every line.
QLabel* AddLabel(QWidget* form, const char* name, const QString& text, int left, int top, int width,
                 int height, bool wordWrap = false);

// The background of an edit field.
void SetFieldColour(QLineEdit* field, const QColor& colour);

// The toolkit's colour of an editable field's background.
QColor WindowColour();

// A read-only field that shows a derived value on silver.
void MakeDisplay(QLineEdit* field);

// A read-only field without a border in the menu colour, so that it reads like
// a label beside its button.
void MakeProgressField(QLineEdit* field);
