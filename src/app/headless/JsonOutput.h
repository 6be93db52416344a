// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonObject>
#include <QString>

// The JSON array of a headless command, written object by object as it comes, so that memory does not
// grow with the number of messages. The bytes are those of QJsonDocument's indented form; C1 controls
// and DEL inside strings are escaped too (QJsonDocument escapes only C0), so no outside text reaches the
// terminal raw.
class TJsonArrayOutput
{
public:
    TJsonArrayOutput() = default;
    ~TJsonArrayOutput() { Finish(); }
    TJsonArrayOutput(const TJsonArrayOutput&) = delete;
    TJsonArrayOutput& operator=(const TJsonArrayOutput&) = delete;

    void Add(const QJsonObject& object);
    // Closes the array (also for no element); called once, further calls do nothing.
    void Finish();

    // The indented text of one object as an element of the array.
    static QByteArray Element(const QJsonObject& object);

private:
    bool FFirst = true;
    bool FFinished = false;
};
