#pragma once

#include <QList>
#include <QString>

// One piece of a line's text with the inline styles it shows. `link` is set only for an
// address the views may open (http, https, mailto). A time label of the recording ("[0:35]")
// is a run of its own, its text the label without brackets and `time` its second (negative for
// any other run): the views draw it as a chip where it stands.
struct InlineRun {
    QString text;
    bool bold = false;
    bool italic = false;
    bool code = false;
    bool strike = false;
    QString link;
    double time = -1;

    [[nodiscard]] bool isTime() const { return time >= 0; }
    [[nodiscard]] bool sameStyle(const InlineRun &other) const
    {
        return bold == other.bold && italic == other.italic && code == other.code && strike == other.strike
            && link == other.link && time == other.time;
    }

    friend bool operator==(const InlineRun &, const InlineRun &) = default;
};

using InlineRuns = QList<InlineRun>;
