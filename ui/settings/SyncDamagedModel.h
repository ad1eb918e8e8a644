#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class SyncEngine;

// The records whose copy on the server is damaged, one row each, for the sync section: what the
// record is to the user (a meeting by its title) and its record name for the way out.
class SyncDamagedModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SyncSectionModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { RecordNameRole = Qt::UserRole + 1, TitleRole };
    Q_ENUM(Role)

    explicit SyncDamagedModel(QObject *parent = nullptr);

    void setEngine(SyncEngine *engine);
    [[nodiscard]] int count() const { return int(m_names.size()); }
    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    // The row's text: a meeting's title (its date when it has none), else what the record is.
    [[nodiscard]] static QString titleOf(const QString &recordName);
    // The engine's list again: rows that went and came are removed and inserted one by one.
    void refresh();

Q_SIGNALS:
    void countChanged();

private:
    QPointer<SyncEngine> m_engine;
    QMetaObject::Connection m_connection;
    QStringList m_names;
    QStringList m_titles;
};
