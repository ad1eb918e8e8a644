#pragma once

#include <QList>
#include <QString>

// One piece of a line's text with the inline styles it shows. `link` is set only for an
// address the views may open (http, https, mailto).
struct InlineRun {
    QString text;
    bool bold = false;
    bool italic = false;
    bool code = false;
    bool strike = false;
    QString link;

    [[nodiscard]] bool sameStyle(const InlineRun &other) const
    {
        return bold == other.bold && italic == other.italic && code == other.code && strike == other.strike
            && link == other.link;
    }

    friend bool operator==(const InlineRun &, const InlineRun &) = default;
};

using InlineRuns = QList<InlineRun>;
