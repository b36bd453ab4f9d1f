/*
 * Loads and stores the range scan's source in the user's settings, reader and writer sharing one
 * set of keys. Saving passes the URL through UrlWithoutPassword first, so a URL read back may lack
 * what the user typed.
 */
#include "window/scan_source.h"

#include <QSettings>
#include <QUrl>
#include <QUrlQuery>

#include "window/dialog_folders.h"

namespace {

constexpr const char* kSourceKey = "scan/source";
constexpr const char* kUrlKey = "scan/clickhouse_url";
constexpr const char* kTableKey = "scan/clickhouse_table";
constexpr const char* kClickHouse = "clickhouse";
constexpr const char* kLibrary = "library";

} // namespace

ScanSource RememberedScanSource() {
    const QSettings settings(QString::fromLatin1(kUserSettingsName),
                             QString::fromLatin1(kUserSettingsName));
    ScanSource source;
    // A missing key, or a value other than "clickhouse", selects the months on this computer.
    source.clickHouse = settings.value(QString::fromLatin1(kSourceKey)).toString() ==
                        QString::fromLatin1(kClickHouse);
    // The struct's own defaults serve as fallbacks, so they are declared in one place.
    source.url = settings.value(QString::fromLatin1(kUrlKey), source.url).toString();
    source.table = settings.value(QString::fromLatin1(kTableKey), source.table).toString();
    return source;
}

void RememberScanSource(const ScanSource& source) {
    QSettings settings(QString::fromLatin1(kUserSettingsName),
                       QString::fromLatin1(kUserSettingsName));
    settings.setValue(QString::fromLatin1(kSourceKey),
                      QString::fromLatin1(source.clickHouse ? kClickHouse : kLibrary));
    settings.setValue(QString::fromLatin1(kUrlKey), UrlWithoutPassword(source.url));
    settings.setValue(QString::fromLatin1(kTableKey), source.table);
}

QString UrlWithoutPassword(const QString& url) {
    QUrl parsed(url.trimmed(), QUrl::StrictMode);
    // "public" and any text that is no URL hold no password the server would read.
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return url;
    // A null string drops the password but keeps the user name.
    parsed.setPassword(QString());
    QUrlQuery query(parsed);
    if (query.hasQueryItem(QStringLiteral("password"))) {
        // Removes repeats too: password=x&user=y&password=z becomes user=y. A query without the
        // item is left as it was written.
        query.removeAllQueryItems(QStringLiteral("password"));
        parsed.setQuery(query);
    }
    return parsed.toString();
}
