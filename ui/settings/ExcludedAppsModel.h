#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The excluded applications as the recording page lists them: by display name, compared
// case-insensitively in the user's language. Rows are identified by the application identifier.
class ExcludedAppsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the recording page's model")

public:
    enum Role {
        AppIDRole = Qt::UserRole + 1,
        NameRole,
    };

    explicit ExcludedAppsModel(QObject *parent = nullptr);

    // The language whose order the names follow; the user's unless a test sets another.
    void setLocale(const QLocale &locale) { m_locale = locale; }
    // Identifier -> display name, in any order.
    void setEntries(const QMap<QString, QString> &entries);

    struct Entry {
        QString id;
        QString name;
    };
    [[nodiscard]] QList<Entry> entries() const { return m_entries; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QLocale m_locale;
    QList<Entry> m_entries;
};
