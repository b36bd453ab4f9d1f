// The main window's controls at their fixed places, and its tab order.

#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "window/form_controls.h"
#include "window/main_form.h"
#include "window/waterfall_icon.h"

namespace {

constexpr int kIconPixels = 32;

QString rule() {
    return QString(59, QLatin1Char('_'));
}

} // namespace

// Controls are made in the layout's order, which is also their stacking order.
void TMainForm::createControls() {
    createStationControls();
    createCommandControls();
    for (QLineEdit* display : {stn1Lat_ed, stn1Lon_ed, stn2Lat_ed, stn2Lon_ed, dbw_ed})
        MakeDisplay(display);
    for (QLineEdit* progress : {spots1_ed, spots2_ed}) {
        MakeProgressField(progress);
        progress->setText(QStringLiteral("0k"));
    }
}

void TMainForm::createStationControls() {
    AboutBttn = AddButton(this, "AboutBttn", QStringLiteral("About"), 24, 8, 89, 25);
    Label1 = AddLabel(this, "Label1", QStringLiteral("Loc1"), 16, 114, 24, 13);
    Label2 = AddLabel(this, "Label2", QStringLiteral("Lat/long"), 112, 114, 40, 13);
    Label3 = AddLabel(this, "Label3", QStringLiteral("/"), 209, 114, 5, 13);
    Label4 = AddLabel(this, "Label4", QStringLiteral("Loc2"), 16, 138, 24, 13);
    Label5 = AddLabel(this, "Label5", QStringLiteral("Lat/long"), 112, 138, 40, 13);
    Label6 = AddLabel(this, "Label6", QStringLiteral("/"), 209, 138, 5, 13);
    stn1ML_ed = AddEdit(this, "stn1ML_ed", 48, 112, 49, 21);
    stn1Lat_ed = AddEdit(this, "stn1Lat_ed", 160, 112, 49, 21);
    stn1Lon_ed = AddEdit(this, "stn1Lon_ed", 216, 112, 49, 21);
    stn2ML_ed = AddEdit(this, "stn2ML_ed", 48, 136, 49, 21);
    stn2Lat_ed = AddEdit(this, "stn2Lat_ed", 160, 136, 49, 21);
    stn2Lon_ed = AddEdit(this, "stn2Lon_ed", 216, 136, 49, 21);
    InBttn =
        AddButton(this, "InBttn", QStringLiteral("Read monthly csv file and store as spotlane.dat"),
                  24, 56, 281, 25);
    ScanBttn = AddButton(this, "ScanBttn",
                         QStringLiteral("Read spotlane.dat and extract desired path data"), 24, 240,
                         281, 25);
    Label7 = AddLabel(this, "Label7", QStringLiteral("Radius"), 280, 114, 33, 13);
    Label8 = AddLabel(this, "Label8", QStringLiteral("Radius"), 280, 138, 33, 13);
    km1_ed = AddEdit(this, "km1_ed", 320, 112, 33, 21);
    km2_ed = AddEdit(this, "km2_ed", 320, 136, 33, 21);
    Label9 = AddLabel(this, "Label9", QStringLiteral("km"), 356, 114, 14, 13);
    Label10 = AddLabel(this, "Label10", QStringLiteral("km"), 356, 138, 14, 13);
}

void TMainForm::createCommandControls() {
    Label11 = AddLabel(this, "Label11", QStringLiteral("Power"), 16, 178, 30, 13);
    power_ed = AddEdit(this, "power_ed", 56, 176, 33, 21);
    Label12 =
        AddLabel(this, "Label12", QStringLiteral("S/N threshold  (2500 Hz BW)"), 176, 178, 139, 13);
    thresh_ed = AddEdit(this, "thresh_ed", 320, 176, 33, 21);
    Label13 = AddLabel(this, "Label13", QStringLiteral("w"), 90, 178, 8, 13);
    Label14 = AddLabel(this, "Label14", QStringLiteral("db"), 356, 178, 12, 13);
    ExplainBttn = AddButton(this, "ExplainBttn", QStringLiteral("Explanation"), 136, 8, 169, 25);

    // The icon at its standard size from the corner; rows past 28 are cut off.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(336, 8, 33, 28);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(WaterfallIcon().pixmap(kIconPixels, kIconPixels));

    dbw_ed = AddEdit(this, "dbw_ed", 104, 176, 25, 21);
    Label15 = AddLabel(this, "Label15", QStringLiteral("dbw"), 130, 178, 20, 13);
    spots1_ed = AddEdit(this, "spots1_ed", 312, 64, 65, 21);
    spots2_ed = AddEdit(this, "spots2_ed", 312, 248, 65, 21);
    Label16 = AddLabel(this, "Label16", QStringLiteral("Include only the days of the month from "),
                       56, 208, 188, 13);
    daylo_ed = AddEdit(this, "daylo_ed", 248, 208, 25, 21);
    Label17 = AddLabel(this, "Label17", QStringLiteral("to"), 279, 208, 9, 13);
    dayhi_ed = AddEdit(this, "dayhi_ed", 296, 208, 25, 21);
    Label18 = AddLabel(this, "Label18", rule(), 16, 84, 354, 13);

    // Below the scan button, clear of every control of the layout. It takes the
    // focus on a click (so a field's rule runs first) but not by Tab, whose
    // order stays that of the layout; Ctrl+M reaches it from the keyboard.
    MonthsBttn = AddButton(this, "MonthsBttn", QStringLiteral("Months..."), 24, 270, 89, 23);
    MonthsBttn->setFocusPolicy(Qt::ClickFocus);
    MonthsBttn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    MonthsBttn->setToolTip(QStringLiteral("The library of months: add archives, scan a range of "
                                          "months (Ctrl+M)"));
    MapBttn = AddButton(this, "MapBttn", QStringLiteral("Map..."), 120, 270, 89, 23);
    MapBttn->setFocusPolicy(Qt::ClickFocus);
    MapBttn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    MapBttn->setToolTip(QStringLiteral("The path on the map: click to pick Loc1, Shift-click "
                                       "or right click for Loc2 (Ctrl+G)"));
}

// Tab goes by the numbers of the layout, whatever the geometry: import, About,
// station 1, station 2, scan, radii, power, threshold, Explanation, the dBW
// display, the progress fields and the days, then back to import.
void TMainForm::orderTabs() {
    QWidget* const chain[] = {InBttn,    AboutBttn,  stn1ML_ed,  stn1Lat_ed,  stn1Lon_ed,
                              stn2ML_ed, stn2Lat_ed, stn2Lon_ed, ScanBttn,    km1_ed,
                              km2_ed,    power_ed,   thresh_ed,  ExplainBttn, dbw_ed,
                              spots1_ed, spots2_ed,  daylo_ed,   dayhi_ed};
    for (std::size_t i = 1; i < std::size(chain); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}
