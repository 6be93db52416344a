// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mime/MimeVisitor.h"

#include <QList>

// Keeps every decoder event for inspection.
class TRecordingVisitor : public TMimeVisitor
{
public:
    // One entry is added per PartBegin. PartData and PartEnd write to Parts.last(), so they rely
    // on a PartBegin having come first.
    struct TPart
    {
        TMimePartInfo Info;
        QByteArray Data;
        bool Ended = false;
    };

    void HeaderEnd(const QStringList& headerLines) override
    {
        HeaderLines = headerLines;
        ++HeaderEvents;
    }
    void PartBegin(const TMimePartInfo& part) override { Parts.append({part, {}, false}); }
    void PartData(const QByteArray& bytes) override
    {
        // With WantData false, Data stays empty, but DataBytes below still counts every byte. This
        // keeps huge parts out of memory while their size can still be checked.
        if (WantData)
            Parts.last().Data.append(bytes);
        DataBytes += bytes.size();
    }
    void PartEnd() override { Parts.last().Ended = true; }
    void MessageEnd(const TMimeMessageValues& values) override
    {
        Values = values;
        ++MessageEndEvents;
    }
    bool WantsPartData() const override { return WantData; }

    QStringList FileNames() const
    {
        QStringList names;
        for (const TPart& part : Parts)
            names.append(part.Info.FileName);
        return names;
    }

    bool WantData = true;
    QStringList HeaderLines;
    QList<TPart> Parts;
    TMimeMessageValues Values;
    qsizetype DataBytes = 0;
    int HeaderEvents = 0;
    int MessageEndEvents = 0;
};
