// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

struct TPasswordRating
{
    int Score = 0; // alphabet bits / 2 plus 100 × quality
    QString Text;  // the German verdict for the score
};

// Rates password bytes (after DecodePasswordEscapes) by alphabet size, byte entropy and keyboard walks.
TPasswordRating RatePassword(const QByteArray& password);
// The verdict for a score.
QString PasswordRatingText(int score);
