/*
 * Holds what the sync must remember between runs: the queued record and zone changes, the change
 * tokens, the operations by change key and the known records by rid. Changes to rows are also
 * noted as dirty before the owner's callback runs, so the owner can write either the whole state
 * with serialization() or the small head plus the rows from takeChanges(). Reading a small head
 * back needs a full set of rows beside it. The record queue lives twice, as the ordered list
 * m_pending and as the index m_queued by key, and both must change together.
 */
#include "Core/sync/cloud/CloudState.h"

#include "Core/sync/LosslessText.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <utility>
#include <vector>

namespace {

// The text that holds everything, rows included, and so can be read on its own.
constexpr int kVersion = 1;
// Without the per-record part, which the owner keeps apart.
constexpr int kSmallVersion = 2;

} // namespace

// A record id hashed as it is, without its key made: the queue is walked by ids.
static size_t qHash(const SyncRecordID &id, size_t seed = 0)
{
    return qHashMulti(seed, id.zone, id.name);
}

// The kind is left out on purpose: a save and a delete of one record share a key, which is how
// add() finds the opposite intent. The same key names the record's entry in m_operations.
QString CloudState::key(const PendingRecordZoneChange &change)
{
    return change.id.zone + QLatin1Char('\n') + change.id.name;
}

// The callback runs inside the method that made the change, so callers put this last, when list,
// index and dirty rows agree again.
void CloudState::changed()
{
    if (m_onChange)
        m_onChange();
}

// An empty row means the stored one must be deleted. A later note for the same key replaces the
// earlier, and none is kept while everything is dirty, since takeChanges() then reads the
// containers themselves.
void CloudState::pendingChanged(const QString &changeKey, const std::optional<PendingRow> &row)
{
    if (!m_dirtyAll)
        m_dirtyPending.insert(changeKey, row);
}

void CloudState::operationChanged(const QString &changeKey, const std::optional<Operation> &operation)
{
    if (!m_dirtyAll)
        m_dirtyOperations.insert(changeKey, operation);
}

void CloudState::knownChanged(const QByteArray &rid, const std::optional<Known> &known)
{
    if (!m_dirtyAll)
        m_dirtyKnown.insert(rid, known);
}

// From here the next takeChanges() gives a full set, which makes the notes on single rows
// redundant.
void CloudState::allChanged()
{
    m_dirtyAll = true;
    m_dirtyPending.clear();
    m_dirtyOperations.clear();
    m_dirtyKnown.clear();
}

// Joins a later batch to one not yet written, the later winning. A full later set replaces
// everything before it; when this one is the full set it stays full and takes in the later rows.
void CloudState::Changes::merge(Changes later)
{
    // Nothing before it: taken as it is (the usual case, a batch at a time).
    if (later.all || isEmpty()) {
        *this = std::move(later);
        return;
    }
    // A row queued in the first batch and removed in the second ends as an empty value. The entry
    // is kept, not dropped, because storage may already hold a row to delete.
    for (auto it = later.pending.begin(); it != later.pending.end(); ++it)
        pending.insert(it.key(), std::move(it.value()));
    for (auto it = later.known.begin(); it != later.known.end(); ++it)
        known.insert(it.key(), std::move(it.value()));
    for (auto it = later.operations.begin(); it != later.operations.end(); ++it)
        operations.insert(it.key(), std::move(it.value()));
}

// Hands the dirty rows over and forgets them: a second call does not return them again, so the
// caller must keep them, or merge them into the next ones, until they are written.
CloudState::Changes CloudState::takeChanges()
{
    if (m_dirtyAll) {
        m_dirtyAll = false;
        return allRows();
    }
    Changes changes;
    changes.pending = std::exchange(m_dirtyPending, {});
    changes.operations = std::exchange(m_dirtyOperations, {});
    changes.known = std::exchange(m_dirtyKnown, {});
    // The next batch changes about as many: its rows are not hashed again at every growth.
    m_dirtyPending.reserve(changes.pending.size());
    m_dirtyOperations.reserve(changes.operations.size());
    m_dirtyKnown.reserve(changes.known.size());
    return changes;
}

// Makes room ahead of a large batch to avoid repeated rehashing; the contents do not change, so
// nothing is noted.
void CloudState::reserveFor(qsizetype records)
{
    m_known.reserve(m_known.size() + records);
    m_operations.reserve(m_operations.size() + records);
}

// The all flag tells the receiver that rows absent here no longer exist, unlike in a partial set,
// where absent means unchanged.
CloudState::Changes CloudState::allRows() const
{
    Changes rows;
    rows.all = true;
    rows.pending.reserve(m_pending.size());
    for (const PendingRecordZoneChange &change : m_pending) {
        const QString changeKey = key(change);
        // The list knows only the order; the number stored with the row comes from the index.
        rows.pending.insert(changeKey, PendingRow{.position = m_queued.value(changeKey).position, .change = change});
    }
    rows.operations.reserve(m_operations.size());
    for (auto it = m_operations.constBegin(); it != m_operations.constEnd(); ++it)
        rows.operations.insert(it.key(), *it);
    rows.known.reserve(m_known.size());
    for (auto it = m_known.constBegin(); it != m_known.constEnd(); ++it)
        rows.known.insert(it.key(), *it);
    return rows;
}

bool CloudState::isPending(const PendingRecordZoneChange &change) const
{
    const auto queued = m_queued.constFind(key(change));
    // The kind must match too: a queued delete does not count as a pending save of the same
    // record.
    return queued != m_queued.constEnd() && queued->kind == change.kind;
}

void CloudState::reindex()
{
    // One change a record, the latest: a file written by an older version may list a record
    // twice or with both intents.
    m_queued.clear();
    m_queued.reserve(m_pending.size());
    QList<PendingRecordZoneChange> kept;
    kept.reserve(m_pending.size());
    // Walking from the end meets the latest change of a record first, and prepending restores the
    // order. Save A, save B, delete A becomes save B, delete A, with positions 1 and 2.
    for (auto it = m_pending.crbegin(); it != m_pending.crend(); ++it) {
        const QString changeKey = key(*it);
        if (m_queued.contains(changeKey))
            continue;
        m_queued.insert(changeKey, Queued{.kind = it->kind});
        kept.prepend(*it);
    }
    m_pending = std::move(kept);
    m_nextPosition = 1;
    // Positions need a second pass, since the final places are known only once the duplicates are
    // gone.
    for (const PendingRecordZoneChange &change : std::as_const(m_pending))
        m_queued[key(change)].position = m_nextPosition++;
}

// A change already queued with the same intent keeps its place and its operation. Otherwise it
// goes to the end with a new position, even when it replaces the opposite intent. Positions only
// grow here, so sorting stored rows by them gives back the queue's order.
void CloudState::add(const QList<PendingRecordZoneChange> &changes)
{
    bool any = false;
    // A scan queues thousands at once.
    if (changes.size() > 64)
        m_queued.reserve(m_queued.size() + changes.size());
    for (const PendingRecordZoneChange &change : changes) {
        const QString changeKey = key(change);
        const auto queued = m_queued.find(changeKey);
        if (queued != m_queued.end()) {
            if (queued->kind == change.kind)
                continue;
            // The opposite intent is queued: it goes, the latest wins.
            m_pending.removeAll(PendingRecordZoneChange{queued->kind, change.id});
        }
        // An operation under this key belongs to the change that was there before; the new one
        // starts without any.
        if (m_operations.remove(changeKey))
            operationChanged(changeKey, std::nullopt);
        m_pending.append(change);
        const qint64 position = m_nextPosition++;
        // The iterator from the lookup is still valid, as m_queued has not been touched since.
        if (queued != m_queued.end())
            *queued = Queued{.kind = change.kind, .position = position};
        else
            m_queued.insert(changeKey, Queued{.kind = change.kind, .position = position});
        // This one note also covers the replaced intent: its row has the same key and is
        // overwritten.
        pendingChanged(changeKey, PendingRow{.position = position, .change = change});
        any = true;
    }
    if (any)
        changed();
}

// Takes out only changes whose kind is still the queued one. If a save is confirmed after a delete
// of the same record was queued, the delete stays.
void CloudState::remove(const QList<PendingRecordZoneChange> &changes)
{
    // One walk of the queue for all of them: a batch confirms hundreds at once.
    QSet<SyncRecordID> gone;
    gone.reserve(changes.size());
    for (const PendingRecordZoneChange &change : changes) {
        const QString changeKey = key(change);
        const auto queued = m_queued.constFind(changeKey);
        if (queued == m_queued.constEnd() || queued->kind != change.kind)
            continue;
        m_queued.erase(queued);
        pendingChanged(changeKey, std::nullopt);
        if (m_operations.remove(changeKey))
            operationChanged(changeKey, std::nullopt);
        gone.insert(change.id);
    }
    if (gone.isEmpty())
        return;
    // The queue holds each record once, and a batch is taken from its front: the walk ends at
    // the last of them, not at the end of the queue. What stays before that point moves up to
    // it, and the front is cut off without moving the rest of the queue. The queue holds one
    // change a record, so its id is enough.
    qsizetype left = gone.size();
    std::vector<bool> leaving;
    leaving.reserve(size_t(std::min(m_pending.size(), 2 * gone.size())));
    // Marks which of the front entries leave and stops at the last of them; the rest of the queue
    // is not visited.
    for (qsizetype i = 0; i < m_pending.size() && left > 0; ++i) {
        leaving.push_back(gone.contains(m_pending.at(i).id));
        if (leaving.back())
            --left;
    }
    const qsizetype removed = gone.size() - left;
    // With A B C D E and A, C leaving, three entries were walked and two go. B moves from index 1
    // to 2, then the first two places are erased, leaving B D E. Going from back to front, an
    // entry is never overwritten before it has moved.
    auto to = m_pending.begin() + qsizetype(leaving.size());
    for (qsizetype i = qsizetype(leaving.size()); i-- > 0;) {
        if (leaving[size_t(i)])
            continue;
        --to;
        auto from = m_pending.begin() + i;
        if (to != from)
            *to = std::move(*from);
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + removed);
    changed();
}

// Zone changes have no rows of their own: both serializations write them in full, so only the
// callback is told.
void CloudState::add(const QList<PendingDatabaseChange> &changes)
{
    bool any = false;
    for (const PendingDatabaseChange &change : changes) {
        if (m_pendingDatabase.contains(change))
            continue;
        // The opposite change for the same zone is withdrawn: save Z followed by delete Z leaves
        // delete Z alone.
        m_pendingDatabase.removeAll(PendingDatabaseChange{change.kind == PendingDatabaseChange::Kind::saveZone
                ? PendingDatabaseChange::Kind::deleteZone
                : PendingDatabaseChange::Kind::saveZone,
            change.zone});
        m_pendingDatabase.append(change);
        any = true;
    }
    if (any)
        changed();
}

void CloudState::remove(const QList<PendingDatabaseChange> &changes)
{
    bool any = false;
    // removeAll must stand to the left of the ||, or after the first hit the remaining changes
    // would be skipped and stay queued.
    for (const PendingDatabaseChange &change : changes)
        any = m_pendingDatabase.removeAll(change) > 0 || any;
    if (any)
        changed();
}

// Changes the name alone; resetForAccount() is the one that also drops what was learned from the
// server. An equal value returns early and causes no write.
void CloudState::setAccount(const QString &account)
{
    if (m_account == account)
        return;
    m_account = account;
    changed();
}

void CloudState::setDatabaseToken(qint64 token)
{
    if (m_databaseToken == token)
        return;
    m_databaseToken = token;
    changed();
}

void CloudState::setZoneToken(const QString &zone, qint64 token)
{
    // The default of -1 tells a zone without a token from one at 0, so a first token of 0 is still
    // stored.
    if (m_zoneTokens.value(zone, -1) == token)
        return;
    m_zoneTokens.insert(zone, token);
    changed();
}

// A token above 0 is proof enough. A zone at 0, or without a token, counts only if some known
// record lies in it, which takes a walk over m_known.
bool CloudState::hadZone(const QString &zone) const
{
    if (m_zoneTokens.value(zone) > 0)
        return true;
    return std::any_of(m_known.constBegin(), m_known.constEnd(), [&](const Known &known) {
        return known.zone == zone;
    });
}

// Drops the zone's token and its known records. Queued changes and their operations stay.
void CloudState::forgetZone(const QString &zone)
{
    bool changedAny = m_zoneTokens.remove(zone) > 0;
    for (auto it = m_known.begin(); it != m_known.end();) {
        if (it->zone == zone) {
            // Noted before the erase, while the iterator can still give the key.
            knownChanged(it.key(), std::nullopt);
            m_knownText.remove(it.key());
            m_knownJoinedValid = false;
            it = m_known.erase(it);
            changedAny = true;
        } else {
            ++it;
        }
    }
    if (changedAny)
        changed();
}

std::optional<CloudState::Operation> CloudState::operation(const QString &key) const
{
    const auto it = m_operations.constFind(key);
    return it == m_operations.constEnd() ? std::nullopt : std::optional<Operation>(*it);
}

// Stored and reported even if equal to the one there. It lasts until the change under this key is
// removed or replaced by its opposite, or the account is reset.
void CloudState::setOperation(const QString &key, const Operation &operation)
{
    m_operations.insert(key, operation);
    operationChanged(key, operation);
    changed();
}

std::optional<CloudState::Known> CloudState::known(const QByteArray &rid) const
{
    const auto it = m_known.constFind(rid);
    return it == m_known.constEnd() ? std::nullopt : std::optional<Known>(*it);
}

// With rows apart, setKnown() keeps no JSON text and serialization() makes it from m_known when
// asked, so the cached copies are only memory to give back.
void CloudState::setRowsApart(bool apart)
{
    m_rowsApart = apart;
    if (!apart)
        return;
    m_knownText.clear();
    m_knownJoined.clear();
    m_knownJoinedValid = false;
}

void CloudState::setKnown(const QByteArray &rid, const Known &known)
{
    // An identical entry ends here, so records that arrive again unchanged cause no dirty row and
    // no write.
    const auto it = m_known.constFind(rid);
    if (it != m_known.constEnd() && it->zone == known.zone && it->name == known.name && it->type == known.type)
        return;
    // Must be read before the insert, after which the record is present in either case and the
    // iterator may no longer be valid.
    const bool added = it == m_known.constEnd();
    m_known.insert(rid, known);
    knownChanged(rid, known);
    if (m_rowsApart) {
        changed();
        return;
    }
    const QByteArray text = knownText(rid, known);
    m_knownText.insert(rid, text);
    // A new record's text can simply be appended, as the order of members in a JSON object is
    // free. A changed one has its old text somewhere inside the joined bytes, so these are built
    // again at the next serialization.
    if (added && m_knownJoinedValid) {
        if (!m_knownJoined.isEmpty())
            m_knownJoined.append(',');
        m_knownJoined.append(text);
    } else {
        m_knownJoinedValid = false;
    }
    changed();
}

void CloudState::forget(const QByteArray &rid)
{
    m_knownText.remove(rid);
    if (m_known.remove(rid) > 0) {
        knownChanged(rid, std::nullopt);
        m_knownJoinedValid = false;
        changed();
    }
}

// Starts over for another account: tokens return to 0, and operations and known records go. The
// queued record and zone changes are kept, now without operations.
void CloudState::resetForAccount(const QString &account)
{
    m_account = account;
    m_databaseToken = 0;
    m_zoneTokens.clear();
    m_operations.clear();
    m_known.clear();
    m_knownText.clear();
    m_knownJoinedValid = false;
    // Single deletions are not noted for the cleared rows; the next full set replaces them all.
    allChanged();
    changed();
}

namespace {

// The state is written after every batch and holds every record of the zone: built by hand,
// not through QJsonDocument, which costs many times more for the same bytes.
void appendEscapedUtf8(QByteArray &out, const QByteArray &utf8)
{
    for (const char c : utf8) {
        // char may be signed: without the cast the bytes of multi-byte characters, from 0x80 up,
        // would be negative and pass for control characters below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.append('\\');
            out.append(c);
        } else if (byte < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out.append("\\u00");
            out.append(hex[byte >> 4]);
            out.append(hex[byte & 0xf]);
        } else {
            out.append(c);
        }
    }
}

// A lone surrogate, which has no UTF-8, goes as its escape: the name reads back as it was.
void appendEscaped(QByteArray &out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    qsizetype run = 0;
    // Each stretch between two lone surrogates is converted to UTF-8 by itself, with run marking
    // where the next one starts.
    for (qsizetype at = LosslessText::nextLoneSurrogate(text); at >= 0;
         at = LosslessText::nextLoneSurrogate(text, run)) {
        const char16_t unit = text.at(at).unicode();
        appendEscapedUtf8(out, text.mid(run, at - run).toUtf8());
        out.append("\\u");
        // Four digits, highest first: 0xd83d gives d, 8, 3, d.
        for (int shift = 12; shift >= 0; shift -= 4)
            out.append(hex[(unit >> shift) & 0xf]);
        run = at + 1;
    }
    appendEscapedUtf8(out, run == 0 ? text.toUtf8() : text.mid(run).toUtf8());
}

void appendString(QByteArray &out, QStringView text)
{
    // Names and ids are plain ASCII: copied straight in, without a UTF-8 copy of each.
    const qsizetype start = out.size();
    // Room for one byte per character and the two quotes, which is exact only as long as every
    // character is plain ASCII that needs no escape.
    out.resize(start + text.size() + 2);
    char *to = out.data() + start;
    *to++ = '"';
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80 || unit < 0x20 || unit == u'"' || unit == u'\\') {
            // The first character that does not fit the fast path undoes it: the output is cut
            // back to where it began and the whole text goes the slow way. The return is needed,
            // since the write pointer is stale after the resize.
            out.resize(start);
            out.append('"');
            appendEscaped(out, text);
            out.append('"');
            return;
        }
        *to++ = char(unit);
    }
    *to = '"';
}

// Written as a string, because a reader that holds JSON numbers as doubles rounds above 2^53:
// 9007199254740993 would come back as 9007199254740992. parse() reads it with toString() and
// toLongLong().
void appendNumber(QByteArray &out, qint64 value)
{
    out.append('"');
    out.append(QByteArray::number(value));
    out.append('"');
}

void appendHex(QByteArray &out, const QByteArray &bytes)
{
    static const char digits[] = "0123456789abcdef";
    const qsizetype start = out.size();
    // Two digits a byte and two quotes: the bytes 0x4f 0xa0 take six characters, "4fa0" in its
    // quotes.
    out.resize(start + bytes.size() * 2 + 2);
    char *to = out.data() + start;
    *to++ = '"';
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *to++ = digits[byte >> 4];
        *to++ = digits[byte & 0xf];
    }
    *to = '"';
}

} // namespace

// Leaves the zoneTokens object open; both callers close it with the brace that begins their next
// piece.
void CloudState::appendHead(QByteArray &out, int version) const
{
    out.append("{\"version\":");
    out.append(QByteArray::number(version));
    out.append(",\"account\":");
    appendString(out, m_account);
    out.append(",\"databaseToken\":");
    appendNumber(out, m_databaseToken);
    out.append(",\"zoneTokens\":{");
    bool first = true;
    for (auto it = m_zoneTokens.constBegin(); it != m_zoneTokens.constEnd(); ++it) {
        // exchange returns the old value, so the first pass writes no comma and each later one
        // does.
        if (!std::exchange(first, false))
            out.append(',');
        appendString(out, it.key());
        out.append(':');
        appendNumber(out, it.value());
    }
}

// Writes the items alone, and the callers add the brackets around them.
void CloudState::appendPendingDatabase(QByteArray &out) const
{
    bool first = true;
    for (const PendingDatabaseChange &change : m_pendingDatabase) {
        if (!std::exchange(first, false))
            out.append(',');
        out.append(change.kind == PendingDatabaseChange::Kind::saveZone ? "[\"save\"," : "[\"delete\",");
        appendString(out, change.zone);
        out.append(']');
    }
}

// Queue positions are not written: the order of the array stands for them, and reindex() numbers
// the entries again on reading.
QByteArray CloudState::serialization() const
{
    QByteArray out;
    out.reserve(256 + m_pending.size() * 96 + m_operations.size() * 160 + m_known.size() * 160);
    appendHead(out, kVersion);
    out.append("},\"pending\":[");
    bool first = true;
    for (const PendingRecordZoneChange &change : m_pending) {
        if (!std::exchange(first, false))
            out.append(',');
        out.append(change.kind == PendingRecordZoneChange::Kind::saveRecord ? "[\"save\"," : "[\"delete\",");
        appendString(out, change.id.zone);
        out.append(',');
        appendString(out, change.id.name);
        out.append(']');
    }
    out.append("],\"pendingDatabase\":[");
    appendPendingDatabase(out);
    out.append("],\"operations\":{");
    first = true;
    for (auto it = m_operations.constBegin(); it != m_operations.constEnd(); ++it) {
        if (!std::exchange(first, false))
            out.append(',');
        appendString(out, it.key());
        out.append(":[");
        appendHex(out, it->op);
        out.append(',');
        appendHex(out, it->digest);
        out.append(',');
        appendNumber(out, it->version);
        out.append(']');
    }
    out.append("},\"known\":{");
    // No texts are cached in this mode, so each is made on the spot.
    if (m_rowsApart) {
        first = true;
        for (auto it = m_known.constBegin(); it != m_known.constEnd(); ++it) {
            if (!std::exchange(first, false))
                out.append(',');
            out.append(knownText(it.key(), it.value()));
        }
        out.append("}}");
        return out;
    }
    // The joined text is reused from call to call and rebuilt only after a known record was
    // changed or removed. This const method therefore writes to the cache.
    if (!m_knownJoinedValid) {
        m_knownJoined.clear();
        m_knownJoined.reserve(m_knownText.size() * 160);
        first = true;
        for (auto it = m_knownText.constBegin(); it != m_knownText.constEnd(); ++it) {
            if (!std::exchange(first, false))
                m_knownJoined.append(',');
            m_knownJoined.append(it.value());
        }
        m_knownJoinedValid = true;
    }
    out.append(m_knownJoined);
    out.append("}}");
    return out;
}

// Leaves out the queue, the operations and the known records, which the owner stores as rows. The
// different version number keeps parse() from taking this text for a whole state with nothing
// queued.
QByteArray CloudState::smallSerialization() const
{
    QByteArray out;
    out.reserve(256 + m_pendingDatabase.size() * 64);
    appendHead(out, kSmallVersion);
    out.append("},\"pendingDatabase\":[");
    appendPendingDatabase(out);
    out.append("]}");
    return out;
}

// One member of the known object, the rid in hex followed by zone, name and type, without a comma
// so that the pieces can be joined freely.
QByteArray CloudState::knownText(const QByteArray &rid, const Known &known)
{
    QByteArray out;
    appendHex(out, rid);
    out.append(":[");
    appendString(out, known.zone);
    out.append(',');
    appendString(out, known.name);
    out.append(',');
    appendString(out, known.type);
    out.append(']');
    return out;
}

// Bytes that are not a JSON object give false, as does a missing version, which reads as 0.
bool CloudState::isSmallSerialization(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    return error.error == QJsonParseError::NoError && document.isObject()
        && document.object().value(QStringLiteral("version")).toInt() == kSmallVersion;
}

std::optional<CloudState> CloudState::fromSerialization(const QByteArray &bytes)
{
    return parse(bytes, nullptr);
}

std::optional<CloudState> CloudState::fromSerialization(const QByteArray &bytes, const Changes &rows)
{
    return parse(bytes, &rows);
}

std::optional<CloudState> CloudState::parse(const QByteArray &bytes, const Changes *rows)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const int version = object.value(QStringLiteral("version")).toInt();
    // The whole text is accepted with or without rows and then ignores them. The small one needs
    // the full set: with a partial one, unchanged rows would be taken for deleted.
    if (version != kVersion && (version != kSmallVersion || !rows || !rows->all))
        return std::nullopt;
    // Filled directly, not through add() or setKnown(), so reading a state notes no dirty row and
    // runs no callback.
    CloudState state;
    state.m_account = object.value(QStringLiteral("account")).toString();
    // A missing or unreadable token becomes 0.
    state.m_databaseToken = object.value(QStringLiteral("databaseToken")).toString().toLongLong();
    const QJsonObject tokens = object.value(QStringLiteral("zoneTokens")).toObject();
    for (auto it = tokens.constBegin(); it != tokens.constEnd(); ++it)
        state.m_zoneTokens.insert(it.key(), it.value().toString().toLongLong());
    for (const QJsonValue &value : object.value(QStringLiteral("pending")).toArray()) {
        const QJsonArray entry = value.toArray();
        // A malformed entry refuses the whole state, so that a queued change is not lost silently.
        if (entry.size() != 3)
            return std::nullopt;
        const QString kind = entry.at(0).toString();
        if (kind != u"save" && kind != u"delete")
            return std::nullopt;
        state.m_pending.append(
            {kind == u"save" ? PendingRecordZoneChange::Kind::saveRecord : PendingRecordZoneChange::Kind::deleteRecord,
                SyncRecordID{.zone = entry.at(1).toString(), .name = entry.at(2).toString()}});
    }
    for (const QJsonValue &value : object.value(QStringLiteral("pendingDatabase")).toArray()) {
        const QJsonArray entry = value.toArray();
        if (entry.size() != 2)
            return std::nullopt;
        state.m_pendingDatabase.append({entry.at(0).toString() == u"save" ? PendingDatabaseChange::Kind::saveZone
                                                                          : PendingDatabaseChange::Kind::deleteZone,
            entry.at(1).toString()});
    }
    if (version == kSmallVersion) {
        // The rows in the order of their places; the next change goes after the last of them.
        QList<PendingRow> queue;
        queue.reserve(rows->pending.size());
        // Empty values are rows deleted in a merged batch and have no place in the queue.
        for (const std::optional<PendingRow> &row : rows->pending) {
            if (row)
                queue.append(*row);
        }
        std::sort(queue.begin(), queue.end(), [](const PendingRow &a, const PendingRow &b) {
            return a.position < b.position;
        });
        state.m_pending.reserve(queue.size());
        for (const PendingRow &row : std::as_const(queue))
            state.m_pending.append(row.change);
        // Builds the index but numbers the queue from 1; the loop below puts the stored positions
        // back, so the rows in storage and the index agree.
        state.reindex();
        QSet<QString> placed;
        placed.reserve(queue.size());
        for (const PendingRow &row : std::as_const(queue)) {
            const QString changeKey = key(row.change);
            const auto queued = state.m_queued.find(changeKey);
            if (queued != state.m_queued.end() && queued->kind == row.change.kind && !placed.contains(changeKey)) {
                queued->position = row.position;
                placed.insert(changeKey);
            }
            // Stored positions 5, 9 and 12 leave the next at 13. Without this it would be 4, and a
            // new change would sort before the older ones at the next reading.
            state.m_nextPosition = std::max(state.m_nextPosition, row.position + 1);
        }
        for (auto it = rows->operations.constBegin(); it != rows->operations.constEnd(); ++it) {
            if (*it)
                state.m_operations.insert(it.key(), **it);
        }
        for (auto it = rows->known.constBegin(); it != rows->known.constEnd(); ++it) {
            if (!*it)
                continue;
            state.m_known.insert(it.key(), **it);
            state.m_knownText.insert(it.key(), knownText(it.key(), **it));
        }
        return state;
    }
    state.reindex();
    const QJsonObject operations = object.value(QStringLiteral("operations")).toObject();
    for (auto it = operations.constBegin(); it != operations.constEnd(); ++it) {
        const QJsonArray entry = it.value().toArray();
        // An entry that is too short does not fail: at() past the end gives an undefined value,
        // which reads as empty bytes or 0.
        state.m_operations.insert(it.key(),
            Operation{.op = QByteArray::fromHex(entry.at(0).toString().toLatin1()),
                .digest = QByteArray::fromHex(entry.at(1).toString().toLatin1()),
                .version = entry.at(2).toString().toLongLong()});
    }
    const QJsonObject known = object.value(QStringLiteral("known")).toObject();
    for (auto it = known.constBegin(); it != known.constEnd(); ++it) {
        const QJsonArray entry = it.value().toArray();
        const QByteArray rid = QByteArray::fromHex(it.key().toLatin1());
        const Known known{.zone = entry.at(0).toString(),
            .name = entry.at(1).toString(),
            .type = entry.at(2).toString()};
        state.m_known.insert(rid, known);
        // The text is made afresh from the parsed values, ready for the next serialization().
        state.m_knownText.insert(rid, knownText(rid, known));
    }
    return state;
}
