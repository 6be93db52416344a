// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/TMailInformation.h"

#include <memory>
#include <vector>

// The messages of one account, in insertion order (server order during a check). Owns its entries.
class TMailList
{
public:
    // Appends a copy of mail; the caller keeps its object. Returns the new index.
    int Add(const TMailInformation& mail);
    int Count() const { return static_cast<int>(FItems.size()); }
    // nullptr for an index outside 0..Count()-1.
    TMailInformation* Items(int index) const;
    // First entry with the same UID and MsgID (both exact), else -1.
    int IndexOf(const TMailInformation& mail) const;
    void Remove(const TMailInformation& mail);
    void Delete(int index);
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TMailInformation>> FItems;
};

using TIntArray = std::vector<int32_t>;
