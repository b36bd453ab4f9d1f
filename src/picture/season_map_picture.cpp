#include "picture/season_map_picture.h"

#include <algorithm>

#include <QPainter>

#include "path/answer_scope.h"
#include "path/range_export.h"
#include "path/report.h"
#include "picture/drawing.h"
#include "picture/heat_map_picture.h"

namespace {

// The layout in pixels.
constexpr int kMargin = 12;
constexpr int kTitleHeight = 44;
constexpr int kLabelWidth = 52; // "2024-03"
constexpr int kCellWidth = 12;
constexpr int kCellHeight = 12;
constexpr int kPanelCaption = 18;
constexpr int kHourRow = 12;
constexpr int kPanelGap = 14;
constexpr int kPanelsPerRow = 3;
constexpr int kLegendHeight = 44;
constexpr int kPanelWidth = kLabelWidth + kHourCount * kCellWidth;

constexpr QRgb kBackground = 0xffffff;
constexpr QRgb kInk = 0x202020;
constexpr QRgb kMissing = 0xa8a8a8;

} // namespace

SeasonMapPicture::SeasonMapPicture(const PathSettings& settings, const RangeAnswer& answer,
                                   MarginScale margins, PictureBands bands)
    : settings_(settings), answer_(answer), scale_(margins), bands_(std::move(bands)) {}

int SeasonMapPicture::rows() const {
    return answer_.to.key() - answer_.from.key() + 1;
}

int SeasonMapPicture::panelOf(int band) const {
    const auto shown = std::find(bands_.begin(), bands_.end(), band);
    return shown == bands_.end() ? -1 : static_cast<int>(shown - bands_.begin());
}

QPoint SeasonMapPicture::panelOrigin(int band) const {
    const int panel = panelOf(band);
    const int column = panel % kPanelsPerRow;
    const int row = panel / kPanelsPerRow;
    const int panelHeight = kPanelCaption + kHourRow + rows() * kCellHeight;
    return {kMargin + column * (kPanelWidth + kPanelGap),
            kMargin + kTitleHeight + row * (panelHeight + kPanelGap)};
}

QSize SeasonMapPicture::size() const {
    const int panelHeight = kPanelCaption + kHourRow + rows() * kCellHeight;
    const int panelRows = (static_cast<int>(bands_.size()) + kPanelsPerRow - 1) / kPanelsPerRow;
    return {2 * kMargin + kPanelsPerRow * kPanelWidth + (kPanelsPerRow - 1) * kPanelGap,
            2 * kMargin + kTitleHeight + panelRows * (panelHeight + kPanelGap) + kLegendHeight};
}

QRect SeasonMapPicture::cellRect(int row, int hour, int band) const {
    if (panelOf(band) < 0)
        return {};
    const QPoint origin = panelOrigin(band);
    return {origin.x() + kLabelWidth + hour * kCellWidth,
            origin.y() + kPanelCaption + kHourRow + row * kCellHeight, kCellWidth, kCellHeight};
}

// Grey as in the heat maps.
QColor SeasonMapPicture::noDataColour() {
    return HeatMapPicture::noDataColour();
}

QColor SeasonMapPicture::missingColour() {
    return QColor(kMissing);
}

QColor SeasonMapPicture::marginColour(int64_t margin, MarginScale margins) {
    return HeatMapScale(margins).colourOf(static_cast<double>(margin));
}

PictureTip SeasonMapPicture::tipAt(QPoint point) const {
    for (const int band : bands_) {
        const QRect first = cellRect(0, 0, band);
        const QRect cells(first.topLeft(), QSize(kHourCount * kCellWidth, rows() * kCellHeight));
        if (!cells.contains(point))
            continue;
        const int row = (point.y() - cells.top()) / kCellHeight;
        const int hour = (point.x() - cells.left()) / kCellWidth;
        const YearMonth month = YearMonth::fromKey(answer_.from.key() + row);
        const QString monthText = Latin1Text(month.text());
        const auto held = std::find_if(answer_.months.begin(), answer_.months.end(),
                                       [month](const MonthGrid& m) { return m.month == month; });
        if (held == answer_.months.end())
            return {monthText + QStringLiteral(": month missing"),
                    QRect(cells.left(), cellRect(row, 0, band).top(), cells.width(), kCellHeight)};
        return {monthText + QStringLiteral(", ") +
                    CellSummary(hour, band, held->grid.at(hour, band)),
                cellRect(row, hour, band)};
    }
    return {title() + QLatin1Char('\n') + scope(), QRect(QPoint(0, 0), size())};
}

QString SeasonMapPicture::scope() const {
    return Latin1Text(PathText(settings_) + ", " + FormatReal(settings_.power, 1, 0) + " W; " +
                      ScopeText(settings_, RangeScope(answer_)))
        .removeIf([](QChar c) { return c.unicode() < 0x20; });
}

QString SeasonMapPicture::title() const {
    return QStringLiteral("Mean margin above %1 dB by month and UTC hour, %2")
        .arg(settings_.thresh)
        .arg(Latin1Text(RangeText(answer_.from, answer_.to)));
}

void SeasonMapPicture::paint(QPainter& painter) const {
    painter.fillRect(QRect(QPoint(0, 0), size()), QColor(kBackground));
    painter.setPen(QColor(kInk));
    painter.setFont(PictureFont(13, true));
    painter.drawText(QRect(kMargin, kMargin, size().width() - 2 * kMargin, 18),
                     Qt::AlignLeft | Qt::AlignVCenter, title());
    painter.setFont(PictureFont(12));
    painter.drawText(QRect(kMargin, kMargin + 20, size().width() - 2 * kMargin, 16),
                     Qt::AlignLeft | Qt::AlignVCenter, scope());
    for (const int band : bands_)
        paintPanel(painter, band);
    paintLegend(painter);
}

void SeasonMapPicture::paintPanel(QPainter& painter, int band) const {
    const QPoint origin = panelOrigin(band);
    painter.setPen(QColor(kInk));
    painter.setFont(PictureFont(12, true));
    painter.drawText(QRect(origin.x(), origin.y(), kPanelWidth, kPanelCaption),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(AnswerBandName(band)));
    painter.setFont(PictureFont(8));
    for (int hour = 0; hour < kHourCount; hour += 3) {
        const QRect cell = cellRect(0, hour, band);
        painter.drawText(
            QRect(cell.left() - 4, origin.y() + kPanelCaption, kCellWidth + 8, kHourRow),
            Qt::AlignCenter, QString::number(hour));
    }
    auto held = answer_.months.begin();
    for (int row = 0; row < rows(); ++row) {
        const YearMonth month = YearMonth::fromKey(answer_.from.key() + row);
        while (held != answer_.months.end() && held->month < month)
            ++held;
        const bool isHeld = held != answer_.months.end() && held->month == month;
        const QRect first = cellRect(row, 0, band);
        painter.setPen(QColor(kInk));
        painter.setFont(PictureFont(9));
        painter.drawText(QRect(origin.x(), first.top(), kLabelWidth - 4, kCellHeight),
                         Qt::AlignRight | Qt::AlignVCenter, Latin1Text(month.text()));
        if (!isHeld) {
            const QRect whole(first.left(), first.top(), kHourCount * kCellWidth - 1,
                              kCellHeight - 1);
            painter.fillRect(whole, missingColour());
            painter.setPen(QColor(kBackground));
            painter.drawText(whole, Qt::AlignCenter, QStringLiteral("missing"));
            continue;
        }
        for (int hour = 0; hour < kHourCount; ++hour) {
            const std::optional<QColor> colour = scale_.colour(held->grid.at(hour, band));
            const QRect cell = cellRect(row, hour, band).adjusted(0, 0, -1, -1);
            painter.fillRect(cell, colour ? *colour : noDataColour());
        }
    }
}

void SeasonMapPicture::paintLegend(QPainter& painter) const {
    const int barTop = size().height() - kMargin - kLegendHeight + 8;
    const int left = kMargin + kLabelWidth;
    painter.setPen(QColor(kInk));
    painter.setFont(PictureFont(10));
    scale_.paintBar(painter, QPoint(left, barTop));
    int x = left + HeatMapScale::kBarWidth + 16;
    painter.drawText(QRect(x, barTop - 2, 160, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     scale_.unit());
    x += 150;
    for (const auto& [colour, text] :
         {std::pair{noDataColour(), QStringLiteral("no data (fewer than 4 spots)")},
          std::pair{missingColour(), QStringLiteral("month missing")}}) {
        painter.fillRect(QRect(x, barTop - 1, kCellWidth, kCellHeight), colour);
        painter.setPen(QColor(kInk));
        painter.drawText(QRect(x + kCellWidth + 6, barTop - 2, 170, 14),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        x += 200;
    }
}

QImage SeasonMapPicture::image() const {
    return DrawImage(size(), [this](QPainter& painter) { paint(painter); });
}

QByteArray SeasonMapPicture::png() const {
    return DrawPng(size(), [this](QPainter& painter) { paint(painter); });
}

QByteArray SeasonMapPicture::svg() const {
    return DrawSvg(size(), QStringLiteral("spotlane: ") + title() + QStringLiteral(", ") + scope(),
                   QString(), [this](QPainter& painter) { paint(painter); });
}
