#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// A few rows of the home screen (events, actions), built when what they show changes, with the
// role names their delegates require.
class HomeRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("rows of the home screen's model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using Row = QList<QVariant>; // in the order of the role names

    explicit HomeRows(QList<QByteArray> roles, QObject *parent = nullptr);

    [[nodiscard]] int count() const { return static_cast<int>(m_rows.size()); }
    [[nodiscard]] const QList<Row> &rows() const { return m_rows; }
    // The value of a role in a row, by name (tests).
    [[nodiscard]] QVariant value(int row, const QByteArray &role) const;
    // Rows of the same count change in place; others reset the model.
    void setRows(const QList<Row> &rows);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<QByteArray> m_roles;
    QList<Row> m_rows;
};
