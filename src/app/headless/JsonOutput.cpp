// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/headless/JsonOutput.h"

#include <QJsonDocument>
#include <cstdio>

namespace {

void Write(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

// U+007F and U+0080..U+009F in UTF-8: 0x7F, and 0xC2 followed by 0x80..0x9F. They stand only inside
// strings, where a \u escape means the same character.
QByteArray EscapeControls(const QByteArray& json)
{
    QByteArray out;
    out.reserve(json.size());
    for (qsizetype i = 0; i < json.size(); ++i) {
        const auto c = static_cast<unsigned char>(json.at(i));
        if (c == 0x7F) {
            out += "\\u007f";
        } else if (c == 0xC2 && i + 1 < json.size() && static_cast<unsigned char>(json.at(i + 1)) >= 0x80 &&
                   static_cast<unsigned char>(json.at(i + 1)) <= 0x9F) {
            out += "\\u00" + QByteArray::number(static_cast<unsigned char>(json.at(i + 1)), 16);
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace

QByteArray TJsonArrayOutput::Element(const QJsonObject& object)
{
    const QByteArray text = EscapeControls(QJsonDocument(object).toJson(QJsonDocument::Indented));
    QByteArray out;
    for (const QByteArray& line : text.split('\n')) {
        if (!line.isEmpty())
            out += "    " + line + '\n';
    }
    out.chop(1); // the separator or the closing line adds the line end
    return out;
}

void TJsonArrayOutput::Add(const QJsonObject& object)
{
    Write((FFirst ? QByteArray("[\n") : QByteArray(",\n")) + Element(object));
    FFirst = false;
}

void TJsonArrayOutput::Finish()
{
    if (FFinished)
        return;
    FFinished = true;
    Write(FFirst ? QByteArray("[\n]\n") : QByteArray("\n]\n"));
    std::fflush(stdout);
}
