// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/AddressBook.h"

#include <cstddef>
#include <cstdint>

// Reads Mork values from the input, then runs the address scanner over the raw bytes plus each
// value found. The raw bytes are scanned even when reading yields nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList values;
    QString error;
    AddressBook::ReadMorkValues(content, &values, &error);
    QList<QByteArray> texts{content};
    for (const QString& value : values)
        texts.append(value.toUtf8());
    AddressBook::AddressesIn(texts);
    return 0;
}
