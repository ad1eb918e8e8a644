/*
 * Exercises a key-value store kept in memory and written to one JSON file when a value really
 * changes. Several tests write through one Defaults, then open a second on the same path, so the
 * result must come from the file. Reads are typed and give no value for a wrong type; an argument
 * layer lies over the file's values and stays out of the file. Damaged files, refused values and
 * failed writes are reported through the log, which the fixture captures in m_lines.
 */
#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <limits>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

// Readable failure messages for bytes (found by argument-dependent lookup).
static void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << '"';
}

namespace {

// Supplies a temporary path for the JSON file and collects log lines, so that a test can count the
// reports as well as check the values. No store is opened here: tests prepare the file first where
// its content matters.
class DefaultsTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        m_path = tempPath(QStringLiteral("config/defaults.json"));
        Log::setSinkForTests([this](Log::Area area, const QString &text) { m_lines.append({area, text}); });
    }

    void TearDown() override
    {
        // The sink holds this fixture's address, so it has to go before the fixture does; a later
        // log line would otherwise append to a destroyed list.
        Log::setSinkForTests({});
        NorvaneTest::TearDown();
    }

    // Records the keys of change signals, in order.
    static std::shared_ptr<QStringList> recordChanges(Defaults &store)
    {
        // The list is shared with the connected lambda, so it stays valid while either the caller
        // or the connection still holds it. The store is also the receiver, which ends the
        // connection with the store.
        auto keys = std::make_shared<QStringList>();
        QObject::connect(&store, &Defaults::changed, &store, [keys](const QString &key) { keys->append(key); });
        return keys;
    }

    QStringList damagedCopies() const
    {
        return QDir(QFileInfo(m_path).absolutePath())
            .entryList({QStringLiteral("defaults.json.damaged-*")}, QDir::Files | QDir::Hidden);
    }

    QString m_path;
    QList<std::pair<Log::Area, QString>> m_lines;
};

TEST_F(DefaultsTest, EveryTypeSurvivesRestart)
{
    // The zone is only a way in: QDateTime compares instants, so the date may come back in another
    // zone and still be equal. The 123 milliseconds must survive.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000123, QTimeZone("Europe/Rome"));
    // The explicit length keeps the leading zero byte, where a C string would already end; 0xff is
    // not valid UTF-8, so the bytes cannot be stored as plain JSON text.
    const QByteArray blob("\x00\xff raw\n", 7);
    const QVariantMap nested{
        {QStringLiteral("$data"), QStringLiteral("a text, not data")}, // looks like a tag, is not one
    };
    const QVariantList list{qint64(1), QStringLiteral("x"), 2.0, blob, QVariantList{true}, nested};
    // Dates are tagged in the file as an object with the key $date, so an ordinary map that has
    // such a key must not be mistaken for one.
    const QVariantMap map{
        {QStringLiteral("when"), when},
        {QStringLiteral("inner"), QVariantMap{{QStringLiteral("n"), 0.5}}},
        {QStringLiteral("$date"), qint64(3)},
    };
    {
        Defaults store(m_path);
        store.set(QStringLiteral("text"), QStringLiteral("città/🎙"));
        store.set(QStringLiteral("flag"), false);
        store.set(QStringLiteral("int"), 42);
        store.set(QStringLiteral("big"), std::numeric_limits<qint64>::min());
        store.set(QStringLiteral("whole"), 3.0);
        store.set(QStringLiteral("tenth"), 0.1);
        store.set(QStringLiteral("blob"), blob);
        store.set(QStringLiteral("when"), when);
        store.set(QStringLiteral("list"), list);
        store.set(QStringLiteral("map"), map);
        store.set(QStringLiteral("nested"), nested);
        store.set(QStringLiteral("names"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
        store.set(QStringLiteral("share.transcript.2024/05"), true);
    }

    const Defaults store(m_path);
    EXPECT_EQ(store.string(QStringLiteral("text")), QStringLiteral("città/🎙"));
    EXPECT_EQ(store.boolean(QStringLiteral("flag")), false);
    EXPECT_EQ(store.integer(QStringLiteral("int")), 42);
    EXPECT_EQ(store.integer(QStringLiteral("big")), std::numeric_limits<qint64>::min());
    // The type is checked on its own because real() also accepts integers and would hide a 3.0
    // that came back as 3.
    EXPECT_EQ(store.value(QStringLiteral("whole")).typeId(), QMetaType::Double);
    EXPECT_EQ(store.real(QStringLiteral("whole")), 3.0);
    EXPECT_EQ(store.real(QStringLiteral("tenth")), 0.1);
    EXPECT_EQ(store.data(QStringLiteral("blob")), blob);
    EXPECT_EQ(store.date(QStringLiteral("when")), when);
    EXPECT_EQ(store.date(QStringLiteral("when"))->toMSecsSinceEpoch(), 1700000000123);
    EXPECT_EQ(store.boolean(QStringLiteral("share.transcript.2024/05")), true);
    EXPECT_EQ(store.stringArray(QStringLiteral("names")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(store.dictionary(QStringLiteral("nested")), nested);

    const std::optional<QVariantList> readList = store.array(QStringLiteral("list"));
    ASSERT_TRUE(readList);
    ASSERT_EQ(readList->size(), list.size());
    // QVariant compares numbers across types, so qint64 1 equals 1.0; without this table a changed
    // element type would pass unnoticed.
    const QMetaType::Type listTypes[] = {QMetaType::LongLong,
        QMetaType::QString,
        QMetaType::Double,
        QMetaType::QByteArray,
        QMetaType::QVariantList,
        QMetaType::QVariantMap};
    for (qsizetype i = 0; i < list.size(); ++i) {
        EXPECT_EQ(readList->at(i).typeId(), listTypes[i]) << i;
        EXPECT_EQ(readList->at(i), list.at(i)) << i;
    }
    EXPECT_EQ(readList->at(4).toList().at(0).typeId(), QMetaType::Bool);

    const std::optional<QVariantMap> readMap = store.dictionary(QStringLiteral("map"));
    ASSERT_TRUE(readMap);
    EXPECT_EQ(readMap->value(QStringLiteral("when")).typeId(), QMetaType::QDateTime);
    EXPECT_EQ(readMap->value(QStringLiteral("when")).toDateTime(), when);
    EXPECT_EQ(readMap->value(QStringLiteral("inner")).toMap().value(QStringLiteral("n")).typeId(), QMetaType::Double);
    EXPECT_EQ(readMap->value(QStringLiteral("$date")).typeId(), QMetaType::LongLong);

    EXPECT_EQ(store.keys(),
        (QStringList{QStringLiteral("big"),
            QStringLiteral("blob"),
            QStringLiteral("flag"),
            QStringLiteral("int"),
            QStringLiteral("list"),
            QStringLiteral("map"),
            QStringLiteral("names"),
            QStringLiteral("nested"),
            QStringLiteral("share.transcript.2024/05"),
            QStringLiteral("tenth"),
            QStringLiteral("text"),
            QStringLiteral("when"),
            QStringLiteral("whole")}));
    EXPECT_TRUE(m_lines.isEmpty());
}

TEST_F(DefaultsTest, FileIsSortedJsonWithFlatKeys)
{
    Defaults store(m_path);
    // The keys go in unsorted and come out sorted, and a/b.c stays one key: neither its slash nor
    // its dot builds nested objects.
    store.set(QStringLiteral("b"), 3.0);
    store.set(QStringLiteral("a/b.c"), QStringLiteral("x"));
    store.set(QStringLiteral("a"), QVariantList{});
    store.set(QStringLiteral("c"), 2.5);
    store.set(QStringLiteral("d"), 2);
    // Qt would read a bare 3.0 back as an integer, hence the tag on whole doubles.
    EXPECT_EQ(readFile(m_path).toStdString(),
        "{\n"
        "  \"a\" : [],\n"
        "  \"a/b.c\" : \"x\",\n"
        "  \"b\" : {\n"
        "    \"$real\" : 3.0\n"
        "  },\n"
        "  \"c\" : 2.5,\n"
        "  \"d\" : 2\n"
        "}\n");
    EXPECT_FALSE(store.contains(QStringLiteral("a/b")));
    EXPECT_FALSE(store.contains(QStringLiteral("b.c")));
}

// The getters answer none on a type mismatch rather than converting. Widening is allowed, so the
// integer 7 reads as the real 7.0, but the reverse fails: 7.0 is not an integer, and a flag is
// neither an integer nor a real.
TEST_F(DefaultsTest, WrongTypeReadsAsNone)
{
    Defaults store(m_path);
    store.set(QStringLiteral("text"), QStringLiteral("true"));
    store.set(QStringLiteral("number"), QStringLiteral("12"));
    store.set(QStringLiteral("flag"), true);
    store.set(QStringLiteral("int"), 7);
    store.set(QStringLiteral("whole"), 7.0);
    store.set(QStringLiteral("blob"), QByteArray("x"));
    store.set(QStringLiteral("mixed"), QVariantList{QStringLiteral("a"), 1});
    store.set(QStringLiteral("map"), QVariantMap{{QStringLiteral("a"), QStringLiteral("b")}});

    const QString missing = QStringLiteral("missing");
    for (const QString &key : {QStringLiteral("flag"), QStringLiteral("int"), QStringLiteral("mixed"), missing})
        EXPECT_FALSE(store.string(key)) << key.toStdString();
    // Stored texts are not parsed; only the argument layer's are.
    for (const QString &key : {QStringLiteral("text"), QStringLiteral("int"), missing})
        EXPECT_FALSE(store.boolean(key)) << key.toStdString();
    for (const QString &key : {QStringLiteral("number"), QStringLiteral("whole"), QStringLiteral("flag"), missing})
        EXPECT_FALSE(store.integer(key)) << key.toStdString();
    for (const QString &key : {QStringLiteral("number"), QStringLiteral("flag"), missing})
        EXPECT_FALSE(store.real(key)) << key.toStdString();
    for (const QString &key : {QStringLiteral("text"), missing})
        EXPECT_FALSE(store.data(key)) << key.toStdString();
    for (const QString &key : {QStringLiteral("int"), QStringLiteral("text"), missing})
        EXPECT_FALSE(store.date(key)) << key.toStdString();
    for (const QString &key : {QStringLiteral("map"), QStringLiteral("text"), missing})
        EXPECT_FALSE(store.array(key)) << key.toStdString();
    // One element that is not a text makes the whole list unreadable as texts; it is not filtered
    // out.
    for (const QString &key : {QStringLiteral("mixed"), QStringLiteral("text"), missing})
        EXPECT_FALSE(store.stringArray(key)) << key.toStdString();
    for (const QString &key : {QStringLiteral("mixed"), QStringLiteral("text"), missing})
        EXPECT_FALSE(store.dictionary(key)) << key.toStdString();

    EXPECT_EQ(store.real(QStringLiteral("int")), 7.0);
    EXPECT_FALSE(store.value(missing).isValid());
}

TEST_F(DefaultsTest, DatesBeyondRangeReadAsNone)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Dates are kept as seconds with a fraction. 9.3e15 seconds are 9.3e18 milliseconds, just past
    // the 64-bit limit of about 9.22e18, while 1700000000.25 becomes 1700000000250.
    file.write(R"({"far":{"$date":9.3e15},"huge":{"$date":1e300},"past":{"$date":-1e18},)"
               R"("list":[{"$date":9.3e15}],"ok":{"$date":1700000000.25}})");
    file.close();

    Defaults store(m_path);
    for (const QString &key : {QStringLiteral("far"), QStringLiteral("huge"), QStringLiteral("past")}) {
        EXPECT_FALSE(store.date(key)) << key.toStdString();
        EXPECT_FALSE(store.value(key).isValid()) << key.toStdString();
    }
    EXPECT_FALSE(store.value(QStringLiteral("list")).toList().value(0).isValid());
    EXPECT_EQ(store.date(QStringLiteral("ok")), QDateTime::fromMSecsSinceEpoch(1700000000250, QTimeZone::utc()));
}

TEST_F(DefaultsTest, ArgumentLayerComesFirstAndIsNeverWritten)
{
    {
        Defaults store(m_path);
        store.set(QStringLiteral("mode"), QStringLiteral("file"));
        store.set(QStringLiteral("count"), 1);
    }
    Defaults store(m_path);
    // A single dash followed by a name takes the next argument as its value, even one that begins
    // with a dash: -offset gets -5. The program path, the double-dash --long, a lone dash and a
    // final -dangling with nothing after it define no key.
    store.setArguments({QStringLiteral("/usr/bin/norvane"),
        QStringLiteral("-mode"),
        QStringLiteral("argument"),
        QStringLiteral("-count"),
        QStringLiteral("7"),
        QStringLiteral("-ratio"),
        QStringLiteral("0.25"),
        QStringLiteral("-syncDump"),
        QStringLiteral("YES"),
        QStringLiteral("--long"),
        QStringLiteral("x"),
        QStringLiteral("-"),
        QStringLiteral("y"),
        QStringLiteral("-offset"),
        QStringLiteral("-5"),
        QStringLiteral("-dangling")});

    EXPECT_EQ(store.string(QStringLiteral("mode")), QStringLiteral("argument"));
    EXPECT_EQ(store.integer(QStringLiteral("count")), 7);
    // Arguments are kept as text and parsed by the getter that is asked, so the same 7 reads as an
    // integer and as a real, while 0.25 is refused as an integer.
    EXPECT_EQ(store.real(QStringLiteral("count")), 7.0);
    EXPECT_EQ(store.real(QStringLiteral("ratio")), 0.25);
    EXPECT_FALSE(store.integer(QStringLiteral("ratio")));
    EXPECT_EQ(store.boolean(QStringLiteral("syncDump")), true);
    EXPECT_EQ(store.integer(QStringLiteral("offset")), -5);
    EXPECT_EQ(store.value(QStringLiteral("count")).typeId(), QMetaType::QString);
    for (const QString &absent : {QStringLiteral("-long"),
             QStringLiteral("long"),
             QStringLiteral("x"),
             QStringLiteral(""),
             QStringLiteral("dangling"),
             QStringLiteral("-5")})
        EXPECT_FALSE(store.contains(absent)) << absent.toStdString();

    // Text outside the six words listed first gives no value instead of false, so a caller can
    // still tell it from a clear NO.
    struct BoolCase {
        const char *text;
        std::optional<bool> value;
    } const bools[] = {{"YES", true},
        {"true", true},
        {"1", true},
        {"NO", false},
        {"false", false},
        {"0", false},
        {"maybe", std::nullopt},
        {"", std::nullopt}};
    for (const BoolCase &c : bools) {
        store.setArguments({QStringLiteral("-flag"), QString::fromLatin1(c.text)});
        EXPECT_EQ(store.boolean(QStringLiteral("flag")), c.value) << c.text;
    }

    // A change to the file writes only the file's own values.
    store.setArguments(
        {QStringLiteral("-mode"), QStringLiteral("argument"), QStringLiteral("-extra"), QStringLiteral("1")});
    // This change saves the file while the arguments hide mode and add extra; if the save took the
    // merged view, the next start would read "argument" as a stored value.
    store.set(QStringLiteral("other"), true);
    EXPECT_EQ(store.keys(), (QStringList{QStringLiteral("count"), QStringLiteral("mode"), QStringLiteral("other")}));
    const Defaults reopened(m_path);
    EXPECT_EQ(reopened.string(QStringLiteral("mode")), QStringLiteral("file"));
    EXPECT_EQ(reopened.integer(QStringLiteral("count")), 1);
    EXPECT_FALSE(reopened.contains(QStringLiteral("extra")));
    EXPECT_FALSE(readFile(m_path).contains("argument"));
}

TEST_F(DefaultsTest, DamagedFileIsMovedAsideAndKept)
{
    // Cut-off JSON, valid JSON whose top level is not an object, an empty file and bytes that are
    // not UTF-8 are treated alike.
    const QByteArray damaged[] = {"{\"a\": 1", "[1, 2]", "\"text\"", "", QByteArray("\xff\xfe{}", 4)};
    for (const QByteArray &bytes : damaged) {
        QDir(QFileInfo(m_path).absolutePath()).removeRecursively();
        m_lines.clear();
        writeFile(m_path, bytes);

        Defaults store(m_path);
        EXPECT_TRUE(store.keys().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(m_path)) << bytes.constData();
        const QStringList copies = damagedCopies();
        ASSERT_EQ(copies.size(), 1) << bytes.constData();
        EXPECT_EQ(readFile(QFileInfo(m_path).absolutePath() + QLatin1Char('/') + copies.at(0)), bytes);
        ASSERT_EQ(m_lines.size(), 1);
        EXPECT_EQ(m_lines.at(0).first, Log::Area::norvane);

        store.set(QStringLiteral("k"), 1);
        EXPECT_EQ(Defaults(m_path).integer(QStringLiteral("k")), 1);
    }

    // A second damage in the same second never replaces the first copy.
    writeFile(m_path, "{");
    {
        const Defaults first(m_path);
    }
    writeFile(m_path, "[");
    {
        const Defaults second(m_path);
    }
    // One copy is left from the last round of the loop; these two add to it, so three means that
    // no name was reused.
    EXPECT_EQ(damagedCopies().size(), 3);
}

TEST_F(DefaultsTest, OnlyRealChangesWriteAndEmit)
{
    Defaults store(m_path);
    const std::shared_ptr<QStringList> changes = recordChanges(store);

    store.set(QStringLiteral("k"), 1);
    ASSERT_TRUE(QFile::exists(m_path));
    // With the file deleted, any write would bring it back, which makes a needless save visible.
    QFile::remove(m_path);
    store.set(QStringLiteral("k"), qint64(1)); // the same stored value
    EXPECT_FALSE(QFile::exists(m_path)) << "an unchanged value rewrote the file";
    EXPECT_EQ(changes->size(), 1);

    // Numbers are compared with their type, inside lists too: 1 to 1.0 is a change, 1.0 to 1.0 is
    // not. That gives two signals for k and two for list.
    store.set(QStringLiteral("k"), 1.0); // same number, another type
    EXPECT_EQ(store.value(QStringLiteral("k")).typeId(), QMetaType::Double);
    store.set(QStringLiteral("list"), QVariantList{1});
    store.set(QStringLiteral("list"), QVariantList{1.0});
    store.set(QStringLiteral("list"), QVariantList{1.0});
    EXPECT_EQ(*changes,
        (QStringList{QStringLiteral("k"), QStringLiteral("k"), QStringLiteral("list"), QStringLiteral("list")}));

    changes->clear();
    QFile::remove(m_path);
    store.remove(QStringLiteral("absent"));
    store.set(QStringLiteral("absent"), QVariant());
    EXPECT_TRUE(changes->isEmpty());
    EXPECT_FALSE(QFile::exists(m_path));

    store.set(QStringLiteral("k"), QVariant()); // an invalid value removes
    store.remove(QStringLiteral("list"));
    EXPECT_EQ(*changes, (QStringList{QStringLiteral("k"), QStringLiteral("list")}));
    EXPECT_TRUE(Defaults(m_path).keys().isEmpty());

    // A value that cannot be stored is refused, not half-written.
    store.set(QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN());
    // A time zone has no stored form, and one such element refuses the whole list. Like the NaN
    // above, which JSON cannot express, it logs one line and emits no signal.
    store.set(QStringLiteral("bad"), QVariantList{QVariant::fromValue(QTimeZone::utc())});
    EXPECT_FALSE(store.contains(QStringLiteral("nan")));
    EXPECT_FALSE(store.contains(QStringLiteral("bad")));
    EXPECT_EQ(changes->size(), 2);
    EXPECT_EQ(m_lines.size(), 2);
}

TEST_F(DefaultsTest, FailedWriteKeepsValueInMemory)
{
    ASSERT_TRUE(QDir().mkpath(m_path)); // a folder where the file should be
    Defaults store(m_path);
    const std::shared_ptr<QStringList> changes = recordChanges(store);
    // Opening a store on a folder may already have logged; clearing leaves just the line for the
    // failed write.
    m_lines.clear();

    // The save fails, yet the new value stays readable and the signal still goes out, so listeners
    // and later reads agree on it.
    store.set(QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(store.string(QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_EQ(changes->size(), 1);
    ASSERT_EQ(m_lines.size(), 1);
    EXPECT_EQ(m_lines.at(0).first, Log::Area::norvane);
    EXPECT_TRUE(QFileInfo(m_path).isDir()) << "the folder in the way was touched";
    EXPECT_TRUE(damagedCopies().isEmpty());
}

TEST_F(DefaultsTest, SharedStoreIsResetInPlace)
{
    Defaults &shared = Defaults::shared();
    EXPECT_EQ(shared.filePath(), configHome() + QStringLiteral("/Norvane/defaults.json"));
    shared.set(QStringLiteral("k"), true);
    shared.setArguments({QStringLiteral("-a"), QStringLiteral("b")});
    EXPECT_TRUE(QFile::exists(shared.filePath()));

    const QString other = tempPath(QStringLiteral("other/defaults.json"));
    writeFile(other, R"({"o": 2})");
    // The object is reused, not replaced, so references taken earlier, like shared, stay valid.
    // Path, values and arguments are all exchanged: k and the argument a are gone, and o comes
    // from the new file, which is therefore written before the call.
    Defaults::resetSharedForTests(other);
    EXPECT_EQ(&Defaults::shared(), &shared);
    EXPECT_EQ(shared.filePath(), other);
    EXPECT_FALSE(shared.contains(QStringLiteral("k")));
    EXPECT_FALSE(shared.contains(QStringLiteral("a")));
    EXPECT_EQ(shared.integer(QStringLiteral("o")), 2);
}

TEST_F(DefaultsTest, ConcurrentWritersLoseNothing)
{
    Defaults store(m_path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread writes its own 25 keys, so 4 times 25, or 100, must survive. Reading between
        // writes mixes lookups with changes from the other threads. A final save built from an
        // outdated snapshot would drop another thread's keys.
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 25; ++i) {
                const QString key = QStringLiteral("t%1.%2").arg(t).arg(i);
                store.set(key, i);
                (void)store.integer(key);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    const Defaults reopened(m_path);
    EXPECT_EQ(reopened.keys().size(), 100);
    EXPECT_EQ(reopened.integer(QStringLiteral("t3.24")), 24);
}

TEST_F(DefaultsTest, TheFileEndsWithTheLastChangeMadeInMemory)
{
    // Writers race on one key: whichever change came last in memory must be the one on disk,
    // never an older snapshot written after it.
    Defaults store(m_path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each value names its thread and step, so the 160 texts all differ and a stale one on
        // disk cannot pass for the last.
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 40; ++i)
                store.set(QStringLiteral("shared"), QStringLiteral("%1-%2").arg(t).arg(i));
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    const Defaults reopened(m_path);
    // Which thread finishes last is open, so the file is compared with memory and not with a fixed
    // text.
    EXPECT_EQ(reopened.string(QStringLiteral("shared")), store.string(QStringLiteral("shared")));
}

} // namespace
