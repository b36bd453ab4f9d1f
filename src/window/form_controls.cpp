#include "window/form_controls.h"

#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kFontPixels = 11;

// Arial-metric faces run a little wider than the classic 8-point dialog font
// the layout was drawn for; this much condensing keeps the longest label
// ("Include only the days of the month from") clear of the field after it.
constexpr int kFontStretch = 97;

const QColor kSilver(192, 192, 192);

} // namespace

QFont FormFont() {
    QFont font;
    font.setFamilies(
        {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kFontPixels);
    font.setStretch(kFontStretch);
    return font;
}

QPushButton* AddButton(QWidget* form, const char* name, const QString& text, int left, int top,
                       int width, int height) {
    auto* button = new QPushButton(text, form);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, top, width, height);
    button->setFocusPolicy(Qt::StrongFocus);
    // Return and Enter press the focused button, as Space does.
    button->setAutoDefault(true);
    return button;
}

QLineEdit* AddEdit(QWidget* form, const char* name, int left, int top, int width, int height) {
    auto* field = new QLineEdit(form);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(left, top, width, height);
    return field;
}

QLabel* AddLabel(QWidget* form, const char* name, const QString& text, int left, int top, int width,
                 int height, bool wordWrap) {
    auto* label = new QLabel(text, form);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->move(left, top);
    if (wordWrap) {
        label->setWordWrap(true);
        label->resize(width, std::max(height, label->heightForWidth(width)));
    } else {
        label->adjustSize();
    }
    return label;
}

void SetFieldColour(QLineEdit* field, const QColor& colour) {
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, colour);
    field->setPalette(palette);
}

QColor WindowColour() {
    return QApplication::palette("QLineEdit").color(QPalette::Base);
}

void MakeDisplay(QLineEdit* field) {
    field->setReadOnly(true);
    SetFieldColour(field, kSilver);
}

void MakeProgressField(QLineEdit* field) {
    field->setReadOnly(true);
    field->setFrame(false);
    SetFieldColour(field, QApplication::palette("QMenu").color(QPalette::Window));
}
