// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/Options.h"

#include "storage/OptionsTable.h"

namespace {
// Sets one field to its table default by the pointed-to type; std::get throws
// std::bad_variant_access when an entry's default does not hold the field's type, so each table
// default must match its field.
struct TAssignDefault
{
    const TOptionEntry& entry;

    void operator()(bool* value) const { *value = std::get<bool>(entry.DefaultValue); }
    void operator()(int* value) const { *value = std::get<int>(entry.DefaultValue); }
    void operator()(QString* value) const { *value = std::get<QString>(entry.DefaultValue); }
    // "Now" is the loader's business: a default object stays comparable.
    void operator()(QDateTime* value) const { *value = QDateTime(); }
};
} // namespace

TOptions::TOptions()
{
    // field(*this) yields a pointer into this object, and std::visit picks the TAssignDefault
    // overload for its type.
    for (const TOptionEntry& entry : OptionsTable())
        std::visit(TAssignDefault{entry}, entry.field(*this));
}

int TOptions::ConnectTimeoutSeconds() const
{
    bool ok = false;
    const int seconds = TimeOut.trimmed().toInt(&ok);
    // Spaces around the number are ignored: " 45 " gives 45, while "abc" or an empty text gives
    // 30.
    return ok ? seconds : 30;
}

bool TOptions::AddBlocklistServer(const QString& name, bool ticked)
{
    for (const TBlocklistServer& server : std::as_const(BlocklistServers)) {
        // "Zone.Example" and "zone.example" count as the same zone; a duplicate is neither added
        // nor changed.
        if (server.Name.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    }
    BlocklistServers.append({name, ticked});
    return true;
}
