#include "window/text_window.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStringDecoder>
#include <QVBoxLayout>

#include "window/screen_fit.h"

namespace {

// Room for the explanation's 80 columns and a good part of its lines.
constexpr int kColumns = 82;
constexpr int kLines = 40;

QString decoded(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

} // namespace

TextWindow::TextWindow(QWidget* mainForm) : QWidget(mainForm, Qt::Window) {
    setAttribute(Qt::WA_QuitOnClose, false);
    KeepOnScreen(this);
    view_ = new QPlainTextEdit(this);
    view_->setObjectName(QStringLiteral("text"));
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    const QFontMetrics metrics(view_->font());
    resize(metrics.horizontalAdvance(QString(kColumns, QLatin1Char('0'))) +
               view_->verticalScrollBar()->sizeHint().width(),
           metrics.lineSpacing() * kLines);
}

bool TextWindow::showFile(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    setWindowTitle(QFileInfo(name).fileName() + QStringLiteral(" - spotlane"));
    view_->setPlainText(decoded(bytes));
    // Never larger than the screen: the text scrolls instead.
    const QSize room = screen()->availableGeometry().size() * 9 / 10;
    resize(size().boundedTo(room));
    show();
    raise();
    activateWindow();
    return true;
}

QString TextWindow::text() const {
    return view_->toPlainText();
}

void TextWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}
