#pragma once

#include <memory>

#include <QImage>
#include <QWidget>

#include "picture/heat_map_picture.h"
#include "window/window_services.h"

class CompareWindow;
class PictureView;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

// The answer of the last scan: when the path was open, in a sentence or two
// (OpenHoursText), the heat-map picture (title, margin and spot count maps)
// above the report's text in a fixed-width font, with "Compare..." (this
// scan as side A of a comparison), "Save picture..." and "Copy" (the
// picture and the report's text). One instance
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
    // The comparison window, created at the first "Compare..." (null before).
    CompareWindow* comparison() const { return compare_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void savePicture();
    void compareWithAnother();
    void copyPicture();
    // Outer size that shows everything, then placed by PlaceBeside.
    void placeBeside(const QWidget* asker);

    WindowServices services_;
    ScanAnswer shown_;
    std::unique_ptr<HeatMapPicture> answer_;
    CompareWindow* compare_ = nullptr;
    QLabel* openHours_;
    QImage picture_;
    QScrollArea* scroll_;
    PictureView* heatMaps_;
    QPlainTextEdit* reportText_;
    QPushButton* compareButton_;
    QPushButton* saveButton_;
    QPushButton* copyButton_;
};
