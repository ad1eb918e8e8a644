#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The user defaults: one typed JSON file, $XDG_CONFIG_HOME/Norvane/defaults.json,
// rewritten atomically on every change. Keys are flat texts ("/" and "." mean nothing).
// Values keep their types across a restart: text, bool, integer, double, data, date,
// arrays and dictionaries. A "-key value" pair in the process arguments forms a volatile
// layer in front of the file, never written to it. Safe to use from any thread; the
// change signal is emitted on the thread that made the change.
class Defaults : public QObject
{
    Q_OBJECT

public:
    static Defaults &shared();

    // A store backed by the given file (tests, tools). shared() uses the standard path.
    explicit Defaults(const QString &filePath, QObject *parent = nullptr);
    ~Defaults() override;

    QString filePath() const;

    // The raw value (argument layer first), or an invalid QVariant when absent.
    // Types: QString, bool, qint64, double, QByteArray, QDateTime, QVariantList, QVariantMap.
    QVariant value(const QString &key) const;
    bool contains(const QString &key) const;

    // Typed readers: none when absent or of another type. Values from the argument layer
    // are texts; the bool and number readers parse them ("YES"/"true"/"1", "NO"/"false"/"0").
    std::optional<QString> string(const QString &key) const;
    std::optional<bool> boolean(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;
    std::optional<double> real(const QString &key) const; // integers read as doubles too
    std::optional<QByteArray> data(const QString &key) const;
    std::optional<QDateTime> date(const QString &key) const;
    std::optional<QVariantList> array(const QString &key) const;
    std::optional<QStringList> stringArray(const QString &key) const; // every element a text
    std::optional<QVariantMap> dictionary(const QString &key) const;

    // Writes at once. An invalid QVariant removes the key. False when the file could not be
    // written (the value is kept in memory all the same).
    bool set(const QString &key, const QVariant &value);
    void remove(const QString &key);

    QStringList keys() const; // persistent keys, sorted

    // The volatile layer from process arguments: every "-key value" pair.
    void setArguments(const QStringList &arguments);
    // One value of that layer, for this process only.
    void setArgument(const QString &key, const QString &value);
    // That layer alone, read as a boolean: none when it lacks the key or the text is no boolean.
    // For options that a stored value must never switch on.
    std::optional<bool> argumentBoolean(const QString &key) const;

    // Tests: point the shared store at a fresh file and clear the argument layer.
    static void resetSharedForTests(const QString &filePath);

Q_SIGNALS:
    void changed(const QString &key);

private:
    // The value and whether it came from the argument layer.
    QVariant lookup(const QString &key, bool *fromArguments) const;
    void load();
    // Writes a snapshot taken under m_mutex, without holding it; a snapshot older than the one
    // last written is dropped.
    bool persist(const QString &path, const QVariantMap &values, quint64 generation);

    QString m_path;
    mutable QMutex m_mutex;
    QVariantMap m_values;
    QHash<QString, QString> m_arguments;
    quint64 m_generation = 0; // counts changes, under m_mutex
    QMutex m_writeMutex; // orders the writers; readers never wait for it
    quint64 m_written = 0; // the generation on disk, under m_writeMutex
};
