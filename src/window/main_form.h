#pragma once

#include <functional>

#include <QWidget>

#include "core/settings.h"
#include "import/big_readln.h"
#include "path/matcher.h"
#include "records/spot_file.h"
#include "window/window_services.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TAboutForm;
class MapWindow;
class MonthsWindow;
class ReportWindow;
class TextWindow;

// The main window: the path settings with their field rules, the import and
// scan commands with their progress fields, About and Explanation. It owns the
// settings, the record buffer, the line reader and the grid for the whole run.
class TMainForm : public QWidget {
    Q_OBJECT

public:
    explicit TMainForm(WindowServices services = DesktopServices(), QWidget* parent = nullptr);
    ~TMainForm() override;

    const PathSettings& settings() const { return settings_; }

    // The form's controls, in the order of its layout. The form owns them.
    QPushButton* AboutBttn;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLineEdit* stn1ML_ed;
    QLineEdit* stn1Lat_ed;
    QLineEdit* stn1Lon_ed;
    QLineEdit* stn2ML_ed;
    QLineEdit* stn2Lat_ed;
    QLineEdit* stn2Lon_ed;
    QPushButton* InBttn;
    QPushButton* ScanBttn;
    QLabel* Label7;
    QLabel* Label8;
    QLineEdit* km1_ed;
    QLineEdit* km2_ed;
    QLabel* Label9;
    QLabel* Label10;
    QLabel* Label11;
    QLineEdit* power_ed;
    QLabel* Label12;
    QLineEdit* thresh_ed;
    QLabel* Label13;
    QLabel* Label14;
    QPushButton* ExplainBttn;
    QLabel* Image1;
    QLineEdit* dbw_ed;
    QLabel* Label15;
    QLineEdit* spots1_ed;
    QLineEdit* spots2_ed;
    QLabel* Label16;
    QLineEdit* daylo_ed;
    QLabel* Label17;
    QLineEdit* dayhi_ed;
    QLabel* Label18;
    // Opens the library of months; in free space below the scan button and
    // outside the tab order, so that the layout's controls keep theirs.
    QPushButton* MonthsBttn;
    // Opens the map of the path, beside MonthsBttn and like it outside the
    // tab order (Ctrl+G).
    QPushButton* MapBttn;

    // The one About window, hidden until AboutBttn shows it.
    TAboutForm* AboutForm;
    // The one report window, hidden until a scan has succeeded.
    ReportWindow* ReportForm;
    // The one library window, hidden until MonthsBttn shows it.
    MonthsWindow* MonthsForm;
    // The one map window, hidden until MapBttn shows it; a click on its map
    // fills a field as if typed there and left.
    MapWindow* MapForm = nullptr;
    // The explanation, where no viewer could show it; hidden until then.
    TextWindow* ExplainForm;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void createStationControls(); // About, the stations, import, scan, radii
    void createCommandControls(); // power, threshold, icon, progress, days, rule
    void orderTabs();
    void connectHandlers();

    void FormCreate();
    void InBttnClick();
    void ScanBttnClick();
    void AboutBttnClick();
    void ExplainBttnClick();
    void MonthsBttnClick();
    void MapBttnClick();
    // A locator or radius picked on the map, into its field and through the
    // field's rule.
    void mapPicked(QLineEdit* field, void (TMainForm::*exitHandler)(), const std::string& text);
    // The regions changed: the map follows.
    void pathChanged();

    void stn1ML_edExit();
    void stn2ML_edExit();
    void km1_edExit();
    void km2_edExit();
    void power_edExit();
    void thresh_edExit();
    void daylo_edExit();
    void dayhi_edExit();

    void commitLocator(Station station, QLineEdit* field, QLineEdit* latDisplay,
                       QLineEdit* lonDisplay);
    // Runs the exit handler of the field that lost the focus, when the focus
    // went to another control of this window (not to another window).
    void focusMoved(QWidget* old, QWidget* now);
    // Runs one rule or command; a failure reaches the error presenter and the
    // window carries on.
    void runGuarded(const std::function<void()>& action);

    WindowServices services_;
    const char decimalSep_;
    PathSettings settings_;
    SpotRecord record_{};
    BigReadln reader_;
    PathGrid grid_;
    // An import or a scan is running (and processing events): another
    // command click must not disturb it.
    bool commandRunning_ = false;
    // The window has been closed: a running command stops at its next event
    // round, and nothing more is shown, sounded or started.
    bool closing_ = false;
};
