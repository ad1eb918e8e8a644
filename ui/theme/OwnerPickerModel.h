#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The rows of the owner picker: the names in the given order, each with its avatar letter,
// whether it is the user and whether it is the current owner.
class OwnerPickerModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList names READ names WRITE setNames NOTIFY namesChanged)
    Q_PROPERTY(QString current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(bool hasCurrent READ hasCurrent WRITE setHasCurrent NOTIFY currentChanged)
    Q_PROPERTY(int count READ count NOTIFY namesChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, LetterRole, IsMeRole, IsCurrentRole };

    using Matcher = std::function<bool(const QString &)>;

    explicit OwnerPickerModel(QObject *parent = nullptr);

    const QStringList &names() const { return m_names; }
    int count() const { return int(m_names.size()); }
    void setNames(const QStringList &names);
    QString current() const { return m_current; }
    void setCurrent(const QString &current);
    bool hasCurrent() const { return m_hasCurrent; }
    void setHasCurrent(bool hasCurrent);

    // By default the user's profile decides.
    void setMatcher(Matcher matchesMe);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The first visible character of the name in upper case; empty for a blank name.
    [[nodiscard]] static QString avatarLetter(const QString &name);
    // Equal without regard to case and diacritics.
    [[nodiscard]] static bool isSameOwner(const QString &name, const QString &current);

Q_SIGNALS:
    void namesChanged();
    void currentChanged();

private:
    void refreshRows();

    QStringList m_names;
    QString m_current;
    bool m_hasCurrent = false;
    Matcher m_matchesMe;
};
