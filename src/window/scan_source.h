#pragma once

#include <QString>

// Where the library window's range scan reads its spots: the months on this
// computer, or a table of a ClickHouse server. The choice, the URL and the
// table are kept in the user's settings across runs.
struct ScanSource {
    bool clickHouse = false;
    // "public" names the community's copy of the whole archive.
    QString url = QStringLiteral("public");
    QString table = QStringLiteral("wspr.rx");
};

// The source last chosen; the months on this computer, the public copy and
// wspr.rx the first time.
ScanSource RememberedScanSource();

// Keeps `source` for the next run, its URL without a password (one in the
// user part or the query): the settings file is no place for one, and the
// environment or the credentials file gives it again.
void RememberScanSource(const ScanSource& source);

// `url` without the password it holds, as it is remembered.
QString UrlWithoutPassword(const QString& url);
