#pragma once

#include "Core/services/CalendarStore.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The calendars of the store, in its order, each with whether it feeds the application; rows
// follow the store's list and their switches its selection.
class CalendarChoicesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the calendar page's model")

public:
    enum Role {
        CalendarIDRole = Qt::UserRole + 1,
        TitleRole,
        SelectedRole,
    };

    explicit CalendarChoicesModel(QObject *parent = nullptr);

    void setStore(CalendarStore *store);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void selectionChanged();

    QPointer<CalendarStore> m_store;
    QList<QMetaObject::Connection> m_connections;
};
