// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The fields of one object of strings, numbers, truth values and string lists, rendered as they are
// added: a line of output per message costs no QJsonObject. A key added again replaces its value, as in
// QJsonObject; keys are written in QJsonObject's (sorted) order.
class TJsonFields
{
public:
    // Keys are string literals; they are used in place, not copied.
    void AddString(const char* key, const QString& value);
    void AddNumber(const char* key, qint64 value);
    void AddBool(const char* key, bool value);
    void AddStrings(const char* key, const QStringList& values);

private:
    friend class TJsonArrayOutput;
    struct TField
    {
        QByteArray Key;
        QByteArray Value;     // a scalar's text, or
        QStringList Strings;  // a list's items
        bool IsList = false;
    };
    void Put(TField field);
    std::vector<TField> FFields;
};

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

    void Add(const TJsonFields& fields);
    // Closes the array (also for no element); called once, further calls do nothing.
    void Finish();

    // The indented text of one object as an element of the array.
    static QByteArray Element(const TJsonFields& fields);

private:
    bool FFirst = true;
    bool FFinished = false;
};
