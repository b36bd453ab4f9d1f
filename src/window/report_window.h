#pragma once

#include <memory>

#include <QImage>
#include <QWidget>

#include "picture/heat_map_picture.h"
#include "window/window_services.h"

class PictureView;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

// The answer of the last scan: the heat-map picture (title, margin and spot
// count maps) above the report's text in a fixed-width font, with "Save
// picture..." and "Copy" (the picture and the report's text). One instance
// belongs to the main window; closing it or Escape hides it, and the next
// scan shows it again.
class ReportWindow : public QWidget {
    Q_OBJECT

public:
    ReportWindow(WindowServices services, QWidget* mainForm);
    ~ReportWindow() override;

    // Shows the answer and the report text, beside `asker` (the window whose
    // command scanned: the main window, or the library window over a range)
    // and on its screen, in front.
    void showAnswer(const ScanAnswer& answer, const QString& reportText, const QWidget* asker);

    // The picture as last shown.
    const QImage& picture() const { return picture_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void savePicture();
    void copyPicture();
    // Outer size that shows everything, then placed by PlaceBeside.
    void placeBeside(const QWidget* asker);

    WindowServices services_;
    std::unique_ptr<HeatMapPicture> answer_;
    QImage picture_;
    QScrollArea* scroll_;
    PictureView* heatMaps_;
    QPlainTextEdit* reportText_;
    QPushButton* saveButton_;
    QPushButton* copyButton_;
};
