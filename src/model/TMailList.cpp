// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/TMailList.h"

// Stores a heap copy, so an entry keeps its address when the vector grows or other entries are
// deleted. A pointer from Items() stays valid until that entry is deleted or the list is cleared.
int TMailList::Add(const TMailInformation& mail)
{
    FItems.push_back(std::make_unique<TMailInformation>(mail));
    return Count() - 1;
}

TMailInformation* TMailList::Items(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return FItems[static_cast<size_t>(index)].get();
}

int TMailList::IndexOf(const TMailInformation& mail) const
{
    for (int i = 0; i < Count(); ++i) {
        const TMailInformation& item = *FItems[static_cast<size_t>(i)];
        // Both keys must match exactly. An entry that matches only in UID or only in MsgID is not
        // found.
        if (item.UID == mail.UID && item.MsgID == mail.MsgID)
            return i;
    }
    return -1;
}

void TMailList::Remove(const TMailInformation& mail)
{
    // When mail is not in the list, IndexOf gives -1 and Delete ignores it, so removing an absent
    // message does nothing.
    Delete(IndexOf(mail));
}

void TMailList::Delete(int index)
{
    if (index >= 0 && index < Count())
        FItems.erase(FItems.begin() + index);
}
