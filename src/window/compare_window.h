#pragma once

#include <memory>
#include <vector>

#include <QImage>
#include <QWidget>

#include "import/big_readln.h"
#include "picture/compare_picture.h"
#include "picture/heat_map_picture.h"
#include "records/spot_file.h"
#include "window/scan_source.h"
#include "window/window_services.h"

class PictureView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// A comparison in the window: the scan the report window shows is side A;
// a small form holds side B, filled with A's settings and source, to change
// what differs (the source, spotlane.dat, the library's months or the
// library window's ClickHouse server, the range, the locators, radii,
// power, threshold and days). "Compare" (Return) scans
// B and shows A, B and B - A as three maps above the comparison's report.
// Escape or Close hides the window; closing it stops a running scan.
class CompareWindow : public QWidget {
    Q_OBJECT

public:
    CompareWindow(WindowServices services, QWidget* parent);
    ~CompareWindow() override;

    // Takes `a` as side A, fills B's form from it and shows the window in
    // front, beside `asker`.
    void compareWith(const ScanAnswer& a, const QWidget* asker);

    // The maps as last drawn (null before a comparison).
    const QImage& picture() const { return picture_; }

    // "spotlane.dat", "Months on this computer" or the library window's server.
    QComboBox* sourceBox;
    QComboBox* fromBox;
    QComboBox* toBox;
    QLineEdit* loc1;
    QLineEdit* loc2;
    QLineEdit* km1;
    QLineEdit* km2;
    QLineEdit* power;
    QLineEdit* thresh;
    QLineEdit* daylo;
    QLineEdit* dayhi;
    QPushButton* compareButton;
    QPushButton* savePictureButton;
    QPushButton* closeButton;
    QLineEdit* progress;
    QLabel* sideA;  // what A is
    QLabel* status; // a server's steps
    PictureView* maps;
    QPlainTextEdit* reportText;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void fillForm();
    void showSource();
    void fillMonths(const std::vector<int>& keys);
    void compare();
    ComparedSide scanB();
    void savePicture();

    WindowServices services_;
    ScanAnswer a_;
    ScanSource server_; // the library window's, as it was last chosen
    std::unique_ptr<ComparePicture> comparison_;
    QImage picture_;
    SpotRecord record_{};
    bool running_ = false;
    bool stopRequested_ = false;
};
