#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One meeting handed to the full-text index. The body is read only when the index must
// (re)write the meeting.
struct MeetingIndexInput {
    QString id;
    QString title;
    QString fingerprint;
    std::function<QString()> body;
};

// The full-text index of every meeting's notes ("index.sqlite", SQLite FTS5).
class MeetingIndex
{
public:
    struct Hit {
        QString id;
        QString snippet; // matched tokens between U+2068 and U+2069

        friend bool operator==(const Hit &, const Hit &) = default;
    };

    static MeetingIndex &shared();

    // Both return at once; the work runs later on the index's write thread.
    void sync(QList<MeetingIndexInput> inputs);
    void update(MeetingIndexInput input);

    // Block until the read thread answers; none when the index cannot answer.
    std::optional<QList<Hit>> search(const QString &text, int limit);
    std::optional<QList<Hit>> searchAny(const QString &text, int limit);

    static std::optional<QString> ftsQuery(const QString &from);
    static std::optional<QString> ftsQueryAny(const QString &from);

private:
    MeetingIndex() = default;
};
