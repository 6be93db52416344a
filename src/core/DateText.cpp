// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/DateText.h"

#include <QStringList>

namespace DateText {

QString FormatDate(const QDate& value)
{
    return value.toString(QStringLiteral("dd.MM.yyyy"));
}

QString FormatTime(const QTime& value)
{
    return value.toString(QStringLiteral("HH:mm:ss"));
}

QString FormatDateTime(const QDateTime& value)
{
    if (value.time() == QTime(0, 0))
        return FormatDate(value.date());
    return FormatDate(value.date()) + QLatin1Char(' ') + FormatTime(value.time());
}

QDateTime ParseDateTime(const QString& text)
{
    const QString trimmed = text.trimmed();
    static const QStringList formats = {QStringLiteral("dd.MM.yyyy HH:mm:ss"), QStringLiteral("d.M.yyyy H:mm:ss"),
                                        QStringLiteral("dd.MM.yyyy HH:mm"), QStringLiteral("d.M.yyyy H:mm")};
    for (const QString& format : formats) {
        QDateTime value = QDateTime::fromString(trimmed, format);
        if (value.isValid())
            return value;
    }
    const QDate date = QDate::fromString(trimmed, QStringLiteral("d.M.yyyy"));
    if (date.isValid())
        return QDateTime(date, QTime(0, 0));
    return {};
}

} // namespace DateText
