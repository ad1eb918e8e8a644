#pragma once

#include "Core/store/Meeting.h"
#include "Core/store/MeetingStore.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The store's meetings as the choices of a picker, newest first: "title — d MMM yyyy". A
// label is formatted when a row first shows, so a long library opens at once.
class MeetingChoiceModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MeetingStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        MeetingIDRole = Qt::UserRole + 1,
        LabelRole,
    };

    explicit MeetingChoiceModel(QObject *parent = nullptr);

    [[nodiscard]] MeetingStore *store() const { return m_store; }
    void setStore(MeetingStore *store);
    [[nodiscard]] int count() const { return static_cast<int>(m_meetings.size()); }

    [[nodiscard]] static QString label(const Meeting &meeting);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void storeChanged();
    void countChanged();

private:
    void reload();

    QPointer<MeetingStore> m_store;
    QList<Meeting> m_meetings;
    mutable QList<QString> m_labels; // null until shown
};
