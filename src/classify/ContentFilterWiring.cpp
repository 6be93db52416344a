// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/ContentFilterWiring.h"

#include "classify/Classifier.h"
#include "core/PravonCore.h"
#include "core/UiPort.h"

void WireContentFilter(TPravonCore& core)
{
    TContentFilter& filter = core.ContentFilter;
    filter.SetPort(&core.Port());

    // The handler already installed is captured and called first, so the content filter's settings
    // are chained after any earlier hook rather than replacing it.
    auto previous = core.SettingsHooks.applyContentFilter;
    core.SettingsHooks.applyContentFilter = [&core, &filter, previous](const TOptions& options) {
        if (previous)
            previous(options);
        filter.ApplyBrainSettings(options.GoodLeading, options.NoBad, options.NoGood, options.NoGoodNoBad);
        // The scoring before the settings are applied, to compare after SetScoring; any value
        // other than ScoringFisher becomes ScoringStandard, so a stored 7 with a current standard
        // scoring counts as no change and triggers no re-scoring.
        const int scoring = filter.Scoring();
        filter.SetScoring(options.Scoring);
        // Settings read again ("Abbruch") may switch the scoring under messages already scored.
        if (filter.Scoring() != scoring && core.FStartupComplete && options.AIFilter)
            core.Classifier().ClassifyAll(Stage::Content);
    };

    core.ExitHooks.filterWordCount = [&filter] { return filter.Tokenizer().NumWordsLearned(); };
    // The caller chooses the table's path, while the index is always written beside it in the data
    // directory.
    core.ExitHooks.saveFilter = [&core, &filter](const QString& path) {
        return filter.Tokenizer().SaveToFile(path, TContentFilter::IndexFile(core.Dirs.DataDir));
    };
}

QString LoadContentFilterAtStart(TPravonCore& core, bool readOnly)
{
    core.ContentFilter.LoadAtStart(core.Dirs.DataDir, readOnly);
    // Kept for the exit, which compares it with the current word count to decide whether the table
    // is saved.
    core.ExitHooks.FilterWordsAtLoad = core.ContentFilter.WordsAtLoad();
    return core.ContentFilter.KnowledgeText();
}

bool AskAndResetContentFilter(TPravonCore& core)
{
    if (!core.ContentFilter.AskAndReset(core.Port(), core.Dirs.DataDir))
        return false;
    // With 0 remembered, anything learned after the reset counts as growth and is saved at exit.
    core.ExitHooks.FilterWordsAtLoad = 0;
    return true;
}

void LearnFromMailList(TPravonCore& core, const TMailInformation* focused, bool rowSelected, bool good)
{
    if (!focused)
        core.Port().ShowError(QStringLiteral("<b>Keine Nachricht ausgewählt!</b>"));
    else if (rowSelected)
        core.ContentFilter.LearnMail(*focused, good);
    // The message is not touched again: re-scoring pumps events and may change the lists.
    focused = nullptr;
    // Read before ClassifyAll, which pumps events and may change the lists.
    const QString knowledge = core.ContentFilter.KnowledgeText();
    if (const auto& show = core.Port().Hooks.Classify.showKnowledge)
        show(knowledge);
    core.Port().AddMiniLog(QStringLiteral("Info:"),
                           QStringLiteral("Der <b>Intelligente Inhaltsfilter</b> kennt jetzt <b>%1</b> Begriffe")
                               .arg(core.ContentFilter.Tokenizer().NumWordsLearned()),
                           QString(), 0x000000FF);
    // Only the content stage runs again, since learning changes nothing else.
    core.Classifier().ClassifyAll(Stage::Content);
}

void SetContentScoring(TPravonCore& core, int scoring)
{
    core.ContentFilter.SetScoring(scoring);
    const int chosen = core.ContentFilter.Scoring();
    // Compared with the value the filter accepted, not the requested one, so an unknown value that
    // falls back to the current scoring leaves the options and scores untouched.
    if (chosen == core.Options.Scoring)
        return;
    core.Options.Scoring = chosen;
    if (core.Options.AIFilter)
        core.Classifier().ClassifyAll(Stage::Content);
}
