#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// The highest version of each record this computer has seen, with the digest of what was sealed
// under it. Every record and tombstone is sealed with a version that grows with each change
// (RecordSealer), so a row that comes back older than one seen is the server's doing and is
// refused. A new version is the one after the highest seen, or the time in milliseconds when
// that is later: two computers that each missed the other's last version (the server hid it)
// still seal different ones, the later save the higher. Records of older builds carry version
// 0: they are taken while nothing newer of them was seen.
//
// Versions alone do not protect a computer that has seen none: one that joins takes an older
// version the server put back, and its next save, sealed with a new version, is newer than all.
// So each save carries its lineage (RecordSealer::Lineage): this computer's author id, the
// version it last took from the others and the digests of the texts it merged against. A computer
// that took a newer version of the record from another author than the save's, and whose version
// the save's lineage does not reach, knows the save was built on an older one: it merges it as a
// concurrent edit against those texts, where it still has them, instead of taking it.
//
// Kept in a journal file of its own, read whole when made: each flush appends what changed
// since the last one in one write, and a journal grown well past the records it names is
// written again whole. A torn last entry (the process ended mid-write) is dropped. The journal
// of older builds (no lineage) still reads, and is written again whole at the first flush. No
// path: memory only. Main thread only.
class RecordVersions
{
public:
    struct Seen {
        qint64 version = 0;
        QByteArray digest;
        QByteArray author; // who sealed it (8 bytes); empty when unknown
        qint64 took = 0; // the version this computer last took from the others

        friend bool operator==(const Seen &, const Seen &) = default;
    };
    enum class Verdict { newer, same, older };

    explicit RecordVersions(QString path = {});

    [[nodiscard]] std::optional<Seen> seen(const QByteArray &rid) const;
    // The version to seal a new save or deletion of the record with, at `nowMs` (milliseconds
    // since 1970).
    [[nodiscard]] qint64 next(const QByteArray &rid, qint64 nowMs) const;
    [[nodiscard]] qint64 next(const QByteArray &rid) const;
    // How a row sealed with this version and digest stands against what was seen of it.
    [[nodiscard]] Verdict judge(const QByteArray &rid, qint64 version, const QByteArray &digest) const;
    // Room for `records` more, as a first sync raises them.
    void reserve(qsizetype records) { m_seen.reserve(m_seen.size() + records); }
    // Remembers a version this computer sealed and the server confirmed; an older one changes
    // nothing, the same one with another digest keeps the later.
    void raise(const QByteArray &rid, qint64 version, const QByteArray &digest);
    // Remembers a version taken from the server, sealed by `author` (empty: unknown), under the
    // same rules.
    void take(const QByteArray &rid, qint64 version, const QByteArray &digest, const QByteArray &author);
    // This computer's lineage id: 8 random bytes, new once the versions are forgotten.
    [[nodiscard]] QByteArray author();
    // The version of the record this computer last took from the server; 0 for none.
    [[nodiscard]] qint64 took(const QByteArray &rid) const;
    // Whether a save newer than the one seen was nonetheless built on an older version: sealed
    // by another author than the version seen here, on a version it took before that one. A
    // save without a lineage, or a record seen without one, is not judged.
    [[nodiscard]] bool builtOnOlder(const QByteArray &rid, const QByteArray &author, qint64 took) const;
    // Makes what was raised since the last flush last across launches.
    void flush();
    // A new account: nothing of the old one's versions holds.
    void forgetAll();
    [[nodiscard]] qsizetype size() const { return m_seen.size(); }

    // "record-versions" in the application-support folder.
    [[nodiscard]] static QString defaultPath();

private:
    void load();
    void compact();
    void remember(const QByteArray &rid, Seen seen);

    QString m_path;
    QByteArray m_author;
    bool m_rewrite = false; // an older journal, or none with an author to keep: written whole
    QHash<QByteArray, Seen> m_seen;
    QHash<QByteArray, Seen> m_unflushed;
    qsizetype m_journalEntries = 0;
};
