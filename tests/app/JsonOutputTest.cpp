// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/headless/JsonOutput.h"

#include "PrintTo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {
// The reference: QJsonDocument's indented text, DEL and C1 controls escaped, moved in as an element.
QByteArray ReferenceElement(const QJsonObject& object)
{
    // The expected bytes: QJsonDocument's indented text with DEL and C1 characters escaped, then
    // each line indented by four more spaces and the final newline dropped.
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Indented);
    QByteArray text;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const auto c = static_cast<unsigned char>(json.at(i));
        const auto next = i + 1 < json.size() ? static_cast<unsigned char>(json.at(i + 1)) : 0;
        if (c == 0x7F) {
            text += "\\u007f";
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            // next is at least 0x80, so number(next, 16) always gives two lowercase hex digits.
            text += "\\u00" + QByteArray::number(next, 16);
            ++i;
        } else {
            text += static_cast<char>(c);
        }
    }
    QByteArray out;
    // toJson ends with a newline, so the last piece of the split is empty and is skipped.
    for (const QByteArray& line : text.split('\n')) {
        if (!line.isEmpty())
            out += "    " + line + '\n';
    }
    // Drops the newline after the closing brace, so the element ends at '}'.
    out.chop(1);
    return out;
}
} // namespace

// One message per element is written without a QJsonObject; the bytes must be QJsonDocument's, with
// DEL and C1 controls escaped as the array output escapes them.
TEST(JsonOutput, FieldsAreWrittenAsTheEqualObjectIs)
{
    QString lone = QStringLiteral("vor");
    lone += QChar(char16_t(0xD800));
    lone += QStringLiteral("nach");
    // An empty text, quotes, backslash and non-ASCII with an emoji, ASCII and C1 controls, a lone
    // high surrogate and a lone low surrogate.
    const QString texts[] = {
        QString(),
        QStringLiteral("Grüße \"aus\" C:\\Pfad/€ 😀"),
        QString::fromUtf8("tab\there\r\nnull\x01 bell\x07 del\x7f c1\xc2\x85\xc2\x9f nbsp\xc2\xa0"),
        lone,
        QString(QChar(char16_t(0xDC00))),
    };
    for (const QString& text : texts) {
        TJsonFields fields;
        QJsonObject object;
        // Added out of order; a key added twice keeps the last value.
        fields.AddString("subject", QStringLiteral("erst"));
        fields.AddString("subject", text);
        object.insert(QStringLiteral("subject"), text);
        // The keys are added out of alphabetical order, while QJsonObject writes them sorted, so
        // equal bytes show that Element sorts them too.
        fields.AddNumber("size", -1234567890123);
        object.insert(QStringLiteral("size"), qint64(-1234567890123));
        fields.AddBool("spam", true);
        object.insert(QStringLiteral("spam"), true);
        fields.AddBool("foe", false);
        object.insert(QStringLiteral("foe"), false);
        // The same text also goes inside an array, and an empty list must give an empty array.
        fields.AddStrings("findings", {text, QStringLiteral("zwei")});
        object.insert(QStringLiteral("findings"), QJsonArray::fromStringList({text, QStringLiteral("zwei")}));
        fields.AddStrings("attachments", {});
        object.insert(QStringLiteral("attachments"), QJsonArray());
        fields.AddNumber("spam_points", 0);
        object.insert(QStringLiteral("spam_points"), 0);
        fields.AddString("from_address", text);
        object.insert(QStringLiteral("from_address"), text);
        fields.AddString("from", QStringLiteral("a"));
        object.insert(QStringLiteral("from"), QStringLiteral("a"));
        EXPECT_EQ(TJsonArrayOutput::Element(fields), ReferenceElement(object)) << text.toStdString();
    }
    TJsonFields one;
    one.AddString("a", QString::fromUtf8("x\x7fy"));
    EXPECT_EQ(TJsonArrayOutput::Element(one), QByteArray("    {\n        \"a\": \"x\\u007fy\"\n    }"));
}
