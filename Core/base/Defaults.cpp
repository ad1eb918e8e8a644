/*
 * Keeps settings in memory as a map of typed values and rewrites the JSON file behind it as a
 * whole when a value changes. A new value is first reduced to a small set of stored types,
 * compared strictly with the current one, then encoded from a snapshot; loading runs the encoding
 * backwards. Types that JSON lacks travel as one-key objects whose key is a tag. One lock guards
 * the maps and the path, a second orders the file writes, and both are free when the change signal
 * goes out. Argument texts hide stored values and are parsed at reading time.
 */
#include "Core/base/Defaults.h"

#include "Core/base/Clock.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"

#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutexLocker>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace {

const QString s_dataTag = QStringLiteral("$data");
const QString s_dateTag = QStringLiteral("$date");
// Qt reads every whole number in JSON as an integer, so a whole double carries a tag.
const QString s_realTag = QStringLiteral("$real");
const QString s_mapTag = QStringLiteral("$map"); // a dictionary that would read as a tag

QString standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Norvane/defaults.json");
}

// The path counts at the first call alone: the static is built once and later calls get the same
// store whatever they pass. That is why resetSharedForTests() sets the path again after calling
// this.
Defaults &sharedStore(const QString &firstPath)
{
    // Never destroyed: threads may still read it while statics are torn down.
    static Defaults *s_shared = new Defaults(firstPath.isEmpty() ? standardPath() : firstPath);
    return *s_shared;
}

// A new tag has to be added here as well, or a user's dictionary with that single key would be
// read back as the tagged type.
bool isTagKey(const QString &key)
{
    return key == s_dataTag || key == s_dateTag || key == s_realTag || key == s_mapTag;
}

// The stored form of a value: one of the types the header lists, or none when it cannot
// be stored (an unknown type, a non-finite double, an invalid date).
std::optional<QVariant> normalised(const QVariant &value, bool nested)
{
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::QByteArray:
        return value;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::SChar:
    case QMetaType::UChar:
        // Small integer types widen to qint64, the one integer type the store knows, so an int 5
        // set now equals the 5 read back from the file.
        return QVariant(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        // Unsigned values above 9223372036854775807 have no qint64 form; the cast would turn them
        // negative, so they are refused.
        if (number > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return QVariant(static_cast<qint64>(number));
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // JSON has no notation for infinity or NaN. Refusing them also lets sameValue() compare
        // doubles with ==, which a NaN would fail even against itself.
        if (!std::isfinite(number))
            return std::nullopt;
        return QVariant(number);
    }
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return std::nullopt;
        // UTC is also what decoded() produces, so a date has the same form before and after a
        // restart.
        return QVariant(date.toUTC());
    }
    case QMetaType::QStringList: {
        // Turned into a plain list, because that is what the file gives back; stringArray() then
        // checks the elements one by one.
        QVariantList list;
        for (const QString &text : value.toStringList())
            list.append(text);
        return QVariant(list);
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant &element : value.toList()) {
            std::optional<QVariant> stored = normalised(element, true);
            // One element that cannot be stored refuses the whole list, at whatever depth it sits,
            // rather than saving it with a gap.
            if (!stored)
                return std::nullopt;
            list.append(std::move(*stored));
        }
        return QVariant(list);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        // A hash takes the same path as a map: toMap() sorts its keys, and the result no longer
        // depends on hash order.
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            std::optional<QVariant> stored = normalised(it.value(), true);
            if (!stored)
                return std::nullopt;
            map.insert(it.key(), std::move(*stored));
        }
        return QVariant(map);
    }
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        // A hole inside an array or dictionary is kept as null.
        if (nested)
            return QVariant();
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Strict equality: 1 and 1.0 differ here, as they do in the file.
bool sameValue(const QVariant &a, const QVariant &b)
{
    // Checked before the contents because QVariant's own == converts between number types and
    // would call 1 and 1.0 equal, losing a change of type.
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::Double: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        // 0.0 == -0.0 is true, so the sign bit is compared too; otherwise replacing one with the
        // other would count as no change.
        return x == y && std::signbit(x) == std::signbit(y);
    }
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!sameValue(x.at(i), y.at(i)))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        if (x.size() != y.size())
            return false;
        // Both maps iterate in key order and have equal sizes, so walking them in step pairs equal
        // keys, and the first mismatch settles the answer. Only the end of x needs testing.
        for (auto it = x.cbegin(), jt = y.cbegin(); it != x.cend(); ++it, ++jt) {
            if (it.key() != jt.key() || !sameValue(it.value(), jt.value()))
                return false;
        }
        return true;
    }
    case QMetaType::UnknownType:
        // Two nulls inside a list or dictionary; the types were found equal above and there is
        // nothing more to compare.
        return true;
    default:
        return a == b;
    }
}

// The JSON form of a stored value, with tags for the types JSON lacks.
QVariant encoded(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double: {
        const double number = value.toDouble();
        // 3.0 becomes {"$real": 3.0} while 0.5 stays a bare number. Untagged, the 3.0 would come
        // back as the integer 3 and real values would change type after a restart.
        if (number == std::trunc(number))
            return QVariantMap{{s_realTag, number}};
        return number;
    }
    case QMetaType::QByteArray:
        return QVariantMap{{s_dataTag, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QDateTime:
        // Seconds with the milliseconds as a fraction: 1700000000123 ms is written as
        // 1700000000.123.
        return QVariantMap{{s_dateTag, static_cast<double>(value.toDateTime().toMSecsSinceEpoch()) / 1000.0}};
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant &element : value.toList())
            list.append(encoded(element));
        return list;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap source = value.toMap();
        QVariantMap map;
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            map.insert(it.key(), encoded(it.value()));
        // A user's {"$data": "x"} is written as {"$map": {"$data": "x"}}, or it would come back as
        // bytes. Dictionaries with two or more keys need no wrapping, since decoded() looks for
        // tags in one-key objects alone.
        if (map.size() == 1 && isTagKey(map.firstKey()))
            return QVariantMap{{s_mapTag, map}};
        return map;
    }
    default:
        return value; // texts, bools, integers and nulls are JSON's own
    }
}

// Declared ahead because decodedMap() and decoded() call each other for nested dictionaries.
QVariant decoded(const QJsonValue &value);

QVariantMap decodedMap(const QJsonObject &object)
{
    QVariantMap map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        map.insert(it.key(), decoded(it.value()));
    return map;
}

QVariant decoded(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const QCborValue cbor = QCborValue::fromJsonValue(value);
        if (cbor.isInteger())
            return QVariant(cbor.toInteger());
        return QVariant(value.toDouble());
    }
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue &element : value.toArray())
            list.append(decoded(element));
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        // A tag counts only together with the expected type of its content. {"$data": 5} matches
        // no tag and falls through to an ordinary dictionary.
        if (object.size() == 1) {
            const QString key = object.constBegin().key();
            const QJsonValue tagged = object.constBegin().value();
            if (key == s_dataTag && tagged.isString()) {
                return QByteArray::fromBase64(tagged.toString().toLatin1());
            }
            if (key == s_dateTag && tagged.isDouble()) {
                // Beyond the range the dates keep elsewhere the milliseconds overflow: no date.
                const double msecs = std::round(tagged.toDouble() * 1000.0);
                // The cast to qint64 is undefined for a double outside its range, so the limit is
                // tested before it. 9.0e15 also lies below 2^53, where a double still holds whole
                // milliseconds exactly. The invalid result makes load() drop a top-level key.
                if (!std::isfinite(msecs) || std::fabs(msecs) > 9.0e15)
                    return {};
                // The milliseconds were rounded above because seconds times 1000 can land just
                // under the whole number, and a plain cast would then lose a millisecond.
                return QDateTime::fromMSecsSinceEpoch(qint64(msecs), Qt::UTC);
            }
            if (key == s_realTag && tagged.isDouble())
                return tagged.toDouble();
            // The content goes to decodedMap() and not to decoded(), which would take its single
            // key for a tag again and undo the wrapping.
            if (key == s_mapTag && tagged.isObject())
                return decodedMap(tagged.toObject());
        }
        return decodedMap(object);
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

// Accepts "yes" or "TRUE" in any case. Other texts, such as "on", "2" or one with spaces around
// it, give none, so the caller can tell an unreadable value from false.
std::optional<bool> parsedBool(const QString &text)
{
    if (text.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
        return true;
    if (text.compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

} // namespace

Defaults &Defaults::shared()
{
    // The empty path stands for the standard one. If a test has already created the store on its
    // own file, that store is returned instead.
    return sharedStore({});
}

Defaults::Defaults(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_path(filePath)
{
    // load() expects the mutex to be held, so the constructor takes it too, although no other
    // thread can know the object yet.
    QMutexLocker lock(&m_mutex);
    load();
}

Defaults::~Defaults() = default;

QString Defaults::filePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_path;
}

QVariant Defaults::value(const QString &key) const
{
    return lookup(key, nullptr);
}

// Finds the value and its origin under a single lock, so the two belong together even if another
// thread changes the argument layer in between. The flag pointer may be null for callers that
// don't need the origin.
QVariant Defaults::lookup(const QString &key, bool *fromArguments) const
{
    QMutexLocker lock(&m_mutex);
    const auto argument = m_arguments.constFind(key);
    if (fromArguments)
        *fromArguments = argument != m_arguments.cend();
    if (argument != m_arguments.cend())
        return argument.value();
    // A missing key gives an invalid QVariant, which has none of the types the readers test for
    // and so becomes none there.
    return m_values.value(key);
}

bool Defaults::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_arguments.contains(key) || m_values.contains(key);
}

// Argument values are texts already, so they pass this type test without parsing.
std::optional<QString> Defaults::string(const QString &key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    return stored.toString();
}

std::optional<bool> Defaults::boolean(const QString &key) const
{
    bool argument = false;
    const QVariant stored = lookup(key, &argument);
    // An argument hides the stored value even when it cannot be parsed: with "-x maybe" the result
    // is none, not the stored bool.
    if (argument)
        return parsedBool(stored.toString());
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    return std::nullopt;
}

std::optional<qint64> Defaults::integer(const QString &key) const
{
    bool argument = false;
    const QVariant stored = lookup(key, &argument);
    // An argument arrives as a text and fails this test, so it goes on to the parsing below. A
    // stored double is not converted: 3.0 gives none here.
    if (stored.typeId() == QMetaType::LongLong)
        return stored.toLongLong();
    if (argument) {
        bool ok = false;
        const qint64 number = stored.toString().toLongLong(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

std::optional<double> Defaults::real(const QString &key) const
{
    bool argument = false;
    const QVariant stored = lookup(key, &argument);
    // The reverse of integer() is allowed: a stored 3 reads as 3.0.
    if (stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::LongLong)
        return stored.toDouble();
    if (argument) {
        bool ok = false;
        const double number = stored.toString().toDouble(&ok);
        // Qt parses "nan" and "inf" successfully, so the finite check is what keeps them out, as
        // normalised() does for stored values.
        if (ok && std::isfinite(number))
            return number;
    }
    return std::nullopt;
}

std::optional<QByteArray> Defaults::data(const QString &key) const
{
    // The argument layer holds texts alone, so an argument with this key hides stored bytes and
    // the result is none. The date, array and dictionary readers behave alike.
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return stored.toByteArray();
}

std::optional<QDateTime> Defaults::date(const QString &key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    return stored.toDateTime();
}

std::optional<QVariantList> Defaults::array(const QString &key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    return stored.toList();
}

std::optional<QStringList> Defaults::stringArray(const QString &key) const
{
    const std::optional<QVariantList> list = array(key);
    if (!list)
        return std::nullopt;
    QStringList texts;
    texts.reserve(list->size());
    for (const QVariant &element : *list) {
        // One element of another type refuses the whole list instead of returning a shorter one
        // whose positions have shifted.
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        texts.append(element.toString());
    }
    return texts;
}

std::optional<QVariantMap> Defaults::dictionary(const QString &key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return stored.toMap();
}

bool Defaults::set(const QString &key, const QVariant &value)
{
    // An invalid QVariant means removal and succeeds whether or not the key existed.
    if (!value.isValid()) {
        remove(key);
        return true;
    }
    const std::optional<QVariant> stored = normalised(value, false);
    if (!stored) {
        Log::line(Log::Area::norvane,
            QStringLiteral("impostazione \"%1\" non salvata: tipo di valore non supportato (%2)")
                .arg(key, QString::fromLatin1(value.typeName())));
        return false;
    }
    QString path;
    QVariantMap snapshot;
    quint64 generation = 0;
    {
        QMutexLocker lock(&m_mutex);
        const auto current = m_values.constFind(key);
        // Setting the value already held neither writes the file nor emits the signal, so a
        // listener that sets the same value again cannot start a loop. The comparison is with the
        // stored value, not with an argument hiding it.
        if (current != m_values.cend() && sameValue(current.value(), *stored))
            return true;
        m_values.insert(key, *stored);
        path = m_path;
        // The copy shares its data with m_values until the next change detaches it, so it costs
        // little under the lock.
        snapshot = m_values;
        // Counted under the same lock as the snapshot, so a higher generation means a later state
        // of the map.
        generation = ++m_generation;
    }
    // A failed write keeps the value in memory so the process stays consistent.
    const bool written = persist(path, snapshot, generation);
    // Emitted after the lock is released: QMutex is not recursive, and a directly connected slot
    // that reads a setting would otherwise deadlock.
    Q_EMIT changed(key);
    return written;
}

void Defaults::remove(const QString &key)
{
    QString path;
    QVariantMap snapshot;
    quint64 generation = 0;
    {
        QMutexLocker lock(&m_mutex);
        // Removing a missing key is no change: no write and no signal.
        if (m_values.remove(key) == 0)
            return;
        path = m_path;
        snapshot = m_values;
        generation = ++m_generation;
    }
    (void)persist(path, snapshot, generation);
    Q_EMIT changed(key);
}

QStringList Defaults::keys() const
{
    QMutexLocker lock(&m_mutex);
    return m_values.keys();
}

void Defaults::setArguments(const QStringList &arguments)
{
    QHash<QString, QString> layer;
    // The loop stops one short of the end because a key needs a following text; a lone "-x" at the
    // end is ignored.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Skips plain words, a single "-" and "--long" options. What follows a skipped text is
        // looked at in its own right.
        if (argument.size() < 2 || argument.at(0) != QLatin1Char('-') || argument.at(1) == QLatin1Char('-'))
            continue;
        layer.insert(argument.mid(1), arguments.at(i + 1));
        // Steps over the value, so "-offset -5" stores "-5" under "offset" and does not try "-5"
        // as a key. A repeated key keeps its last value.
        ++i;
    }
    QMutexLocker lock(&m_mutex);
    // The layer is built without the lock and swapped in whole, so readers see either the old set
    // or the new one.
    m_arguments = std::move(layer);
}

void Defaults::setArgument(const QString &key, const QString &value)
{
    {
        QMutexLocker lock(&m_mutex);
        m_arguments.insert(key, value);
    }
    Q_EMIT changed(key);
}

std::optional<bool> Defaults::argumentBoolean(const QString &key) const
{
    QString text;
    {
        QMutexLocker lock(&m_mutex);
        // Looks in the argument layer and nowhere else: a stored true gives none here, where
        // boolean() would return it.
        const auto it = m_arguments.constFind(key);
        if (it == m_arguments.cend())
            return std::nullopt;
        text = *it;
    }
    return parsedBool(text);
}

void Defaults::resetSharedForTests(const QString &filePath)
{
    Defaults &store = sharedStore(filePath);
    // Listeners of an earlier test must not hear about this one.
    store.disconnect();
    QMutexLocker lock(&store.m_mutex);
    store.m_path = filePath;
    store.m_values.clear();
    store.m_arguments.clear();
    // The constructor may have loaded this file just before, if the call above created the store.
    // m_generation keeps counting, so later writes still rank above m_written.
    store.load();
}

// Called with the mutex held.
void Defaults::load()
{
    m_values.clear();
    const FileIO::DataRead read = FileIO::readData(m_path);
    if (read.status == FileIO::ReadStatus::missing)
        return;
    // A folder in the file's place is left where it is; the damaged-file handling below would
    // otherwise move it with all its contents.
    if (read.status == FileIO::ReadStatus::unreadable && QFileInfo(m_path).isDir()) {
        Log::line(Log::Area::norvane, QStringLiteral("impostazioni non leggibili: %1 è una cartella").arg(m_path));
        return;
    }
    const std::optional<QJsonObject> object = read.ok() ? Json::parseObject(read.data) : std::optional<QJsonObject>();
    if (object) {
        for (auto it = object->constBegin(); it != object->constEnd(); ++it) {
            QVariant value = decoded(it.value());
            // Nulls and dates out of range decode to an invalid value. Leaving the key out makes
            // it count as absent and not as present without a value.
            if (value.isValid())
                m_values.insert(it.key(), std::move(value));
        }
        return;
    }

    // Damaged: keep the file beside the new one rather than overwrite it at the next change.
    const QString stamp = QString::number(Clock::shared().now().toSecsSinceEpoch());
    QString aside = m_path + QStringLiteral(".damaged-") + stamp;
    // Two damaged files within the same second get different names: ".damaged-1700000000", then
    // ".damaged-1700000000-1".
    for (int n = 1; FileIO::exists(aside); ++n)
        aside = m_path + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    if (QFile::rename(m_path, aside)) {
        Log::line(Log::Area::norvane,
            QStringLiteral("impostazioni danneggiate: spostate in %1, si riparte da vuote").arg(aside));
    } else {
        Log::line(Log::Area::norvane,
            QStringLiteral("impostazioni danneggiate e non spostabili (%1): si riparte da vuote").arg(m_path));
    }
}

// Called without m_mutex: readers and other writers go on while the file is written.
bool Defaults::persist(const QString &path, const QVariantMap &values, quint64 generation)
{
    // The encoding runs before the write lock is taken, so writers wait for one another during the
    // file work alone.
    QVariantMap file;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        file.insert(it.key(), encoded(it.value()));
    Json::WriteOptions options;
    options.pretty = true;
    options.wholeDoubleFraction = true;
    QByteArray bytes = Json::writeVariant(file, options);
    bytes.append('\n');

    QMutexLocker writeLock(&m_writeMutex);
    // If generations 5 and 6 reach this lock in reverse order, 6 is written and 5 is dropped;
    // writing 5 afterwards would take the file back to an older state.
    if (generation <= m_written)
        return true; // a newer snapshot is already on disk
    m_written = generation;
    // On a first run the folder may not exist yet, and the write below needs it for its temporary
    // file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const std::expected<void, QString> written = FileIO::writeData(path, bytes);
    if (!written) {
        Log::line(Log::Area::norvane, QStringLiteral("impostazioni non salvate in %1: %2").arg(path, written.error()));
        return false;
    }
    return true;
}
