#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QWidget>

#include "core/settings.h"
#include "core/year_month.h"
#include "import/big_readln.h"
#include "path/range_answer.h"
#include "path/stations.h"
#include "window/scan_source.h"
#include "window/window_services.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class PictureView;
class ReportWindow;
class SeasonMapPicture;

// The library of months in the working folder: its months as `spotlane-cli
// months` lists them, archives added through a file dialog (several at
// once), and a scan of a range of months with the main window's settings,
// whose report and two maps go to the report window and whose seasonal
// picture shows here, to be saved or copied. The range comes from the months
// on this computer or from a table of a ClickHouse server, the source the
// user last chose. One instance belongs to the main window; it needs no
// "spotlane.dat". Closing it or Escape hides it; closing it while a command
// runs stops that command (an add then keeps the library as it was before
// the input it was adding), and Cancel stops a running scan.
class MonthsWindow : public QWidget {
    Q_OBJECT

public:
    // `settings` are the main window's, read when a scan starts; `report`
    // shows a range's report and maps.
    MonthsWindow(WindowServices services, const PathSettings& settings, ReportWindow* report,
                 QWidget* mainForm);
    ~MonthsWindow() override;

    // Told the stations of each range's answer the window shows, for the
    // map.
    std::function<void(const Stations&, const PathSettings& scanned, const std::string& scope)>
        showStations;

    // Lists the library afresh and shows the window beside the main window
    // (where the user left it, when it is open already), in front.
    void showLibrary();

    // The seasonal picture of the last range scanned (null before one).
    const QImage& seasonPicture() const { return seasonPicture_; }

    QComboBox* sourceBox; // "Months on this computer" or "A ClickHouse server"
    QLineEdit* serverUrl;
    QLineEdit* serverTable;
    QWidget* serverRow; // the URL and table: shown for a server only
    QLabel* sourceNote; // what the list and add are for, with a server chosen
    QTreeWidget* monthList;
    QPushButton* addButton;
    QLineEdit* addProgress;
    QComboBox* fromBox;
    QComboBox* toBox;
    QPushButton* scanButton;
    QLineEdit* scanProgress;
    QPushButton* cancelButton;     // stops the running scan
    QLabel* status;                // what the last command did
    PictureView* seasonMap;        // the seasonal picture, a cell's values as its tooltip
    QPushButton* saveSeasonButton; // "Save picture..." and "Copy": the seasonal picture
    QPushButton* copySeasonButton;
    QPushButton* closeButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void listMonths();
    void fitListToMonths();
    void addArchives();
    bool serverChosen() const;
    ScanSource chosenSource() const;
    void showSource();
    void fillRange();
    void scanRange();
    RangeAnswer scanServer(YearMonth from, YearMonth to, const PathSettings& settings);
    void saveSeasonPicture();
    void copySeasonPicture();
    // Runs one command unless one is running; a failure is shown and the
    // window carries on.
    void runCommand(const std::function<void()>& command);

    WindowServices services_;
    const PathSettings& settings_;
    ReportWindow* report_;
    BigReadln reader_;
    std::unique_ptr<SeasonMapPicture> season_;
    QImage seasonPicture_;
    std::vector<int> libraryMonths_; // the keys of the months listed last
    bool commandRunning_ = false;
    // The window was closed or Cancel pressed: a running command stops at
    // its next event round.
    bool stopRequested_ = false;
};
