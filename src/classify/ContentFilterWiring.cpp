// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/ContentFilterWiring.h"

#include "core/PravonCore.h"

void WireContentFilter(TPravonCore& core)
{
    TContentFilter& filter = core.ContentFilter;
    filter.SetPort(&core.Port());

    auto previous = core.SettingsHooks.applyContentFilter;
    core.SettingsHooks.applyContentFilter = [&filter, previous](const TOptions& options) {
        if (previous)
            previous(options);
        filter.ApplyBrainSettings(options.GoodLeading, options.NoBad, options.NoGood, options.NoGoodNoBad);
    };

    core.ExitHooks.filterWordCount = [&filter] { return filter.Tokenizer().NumWordsLearned(); };
    core.ExitHooks.saveFilter = [&filter](const QString& path) {
        return filter.Tokenizer().SaveToFile(path);
    };
}

QString LoadContentFilterAtStart(TPravonCore& core)
{
    core.ContentFilter.LoadAtStart(core.Dirs.DataDir);
    core.ExitHooks.FilterWordsAtLoad = core.ContentFilter.WordsAtLoad();
    return core.ContentFilter.KnowledgeText();
}

bool AskAndResetContentFilter(TPravonCore& core)
{
    if (!core.ContentFilter.AskAndReset(core.Port(), core.Dirs.DataDir))
        return false;
    core.ExitHooks.FilterWordsAtLoad = 0;
    return true;
}
