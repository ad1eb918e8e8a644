#pragma once

#include "Core/files/QAPair.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The conversation of the questions tab, one row per pair, oldest first. A pair counts as saved
// while the personal notes hold "### " and its question. Changes arrive as row changes, so the
// rendered answers already on screen are kept.
class ChatListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The meeting page holds its conversation")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { pairIdRole = Qt::UserRole + 1, questionRole, answerRole, pendingRole, savedRole };

    explicit ChatListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_pairs.size()); }
    const QList<QAPair> &pairs() const { return m_pairs; }
    // The pairs now; rows that kept their id are changed in place.
    void setPairs(const QList<QAPair> &pairs);
    // The personal notes now: only the rows whose saved state turned are announced.
    void setNotes(const QString &notes);
    [[nodiscard]] static bool savedIn(const QString &notes, const QString &question);
    [[nodiscard]] bool saved(int row) const;

Q_SIGNALS:
    void countChanged();
    // The pair count or the last answer changed: the view scrolls to its end.
    void scrollRequested();

private:
    QList<QAPair> m_pairs;
    QList<bool> m_saved;
    QString m_notes;
};
