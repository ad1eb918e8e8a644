#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The decisions page as one flat list for a lazy list view: a month header, then the cards
// of that month's meetings, and so on.
class DecisionRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by DecisionsViewModel")

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        MonthRole,
        MeetingIDRole,
        TitleRole,
        DateTextRole,
        FolderNameRole,
        HasFolderColorRole,
        FolderColorRole,
        DecisionsRole,
    };
    Q_ENUM(Role)

    struct Row {
        bool isMonth = false;
        QString month; // the header's label
        QString meetingID;
        QString title;
        QString dateText;
        QString folderName; // empty: no chip
        bool hasFolderColor = false;
        QColor folderColor;
        QStringList decisions; // in note order

        friend bool operator==(const Row &, const Row &) = default;
    };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<Row> &rows() const { return m_rows; }
    void setRows(QList<Row> rows);

private:
    QList<Row> m_rows;
};
