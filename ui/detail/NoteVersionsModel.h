#pragma once

#include "Core/files/NoteHistory.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The earlier versions of one note file of a meeting, newest first, for the history sheet.
class NoteVersionsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString meetingID READ meetingID WRITE setMeetingID NOTIFY sourceChanged)
    Q_PROPERTY(QString file READ file WRITE setFile NOTIFY sourceChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { labelRole = Qt::UserRole + 1, reasonRole };

    explicit NoteVersionsModel(QObject *parent = nullptr);

    QString meetingID() const { return m_meetingID; }
    void setMeetingID(const QString &id);
    QString file() const { return m_file; }
    void setFile(const QString &file);
    int count() const { return int(m_versions.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void reload();
    // The version's text; an unreadable version is the empty text.
    Q_INVOKABLE [[nodiscard]] QString textAt(int row) const;

Q_SIGNALS:
    void sourceChanged();
    void countChanged();

private:
    QString m_meetingID;
    QString m_file;
    QList<NoteHistory::Version> m_versions;
};
