#pragma once

#include "Core/store/Meeting.h"
#include "Core/store/TaccuinoFilter.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class MeetingStore;

// The notebook page: the notebook's entries newest first, narrowed by the filter, each with
// its note text read once per rebuild, and the moves of a card (into a project, into the
// library, to the trash), all through the store. Rebuilt on the store's signals and after every
// move made here (the `refresh` counter).
class TaccuinoViewModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int refresh READ refresh NOTIFY refreshChanged)
    Q_PROPERTY(int filter READ filterIndex WRITE setFilterIndex NOTIFY filterChanged)
    Q_PROPERTY(QString filterLabel READ filterLabel NOTIFY filterChanged)
    Q_PROPERTY(bool filterActive READ filterActive NOTIFY filterChanged)
    Q_PROPERTY(bool showFilterPicker READ showFilterPicker WRITE setShowFilterPicker NOTIFY showFilterPickerChanged)
    Q_PROPERTY(QStringList filterLabels READ filterLabels CONSTANT)
    Q_PROPERTY(bool hasSelfReviews READ hasSelfReviews NOTIFY contentChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY contentChanged)
    Q_PROPERTY(QStringList projects READ projects NOTIFY contentChanged)

public:
    enum Role { EntryIDRole = Qt::UserRole + 1, TitleRole, DateTextRole, TextRole, DebriefRole, FileNameRole };
    Q_ENUM(Role)

    struct Card {
        Meeting entry;
        QString dateText;
        QString text; // "notes.md"; empty when missing or unreadable
        QString fileName; // the export's proposed name
    };

    explicit TaccuinoViewModel(QObject *parent = nullptr);
    explicit TaccuinoViewModel(MeetingStore &store, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int refresh() const { return m_refresh; }
    [[nodiscard]] TaccuinoFilter filter() const { return m_filter; }
    void setFilter(TaccuinoFilter filter);
    [[nodiscard]] int filterIndex() const { return static_cast<int>(m_filter); }
    void setFilterIndex(int index);
    [[nodiscard]] QString filterLabel() const { return TaccuinoFilters::label(m_filter); }
    [[nodiscard]] bool filterActive() const { return m_filter != TaccuinoFilter::all; }
    [[nodiscard]] bool showFilterPicker() const { return m_showFilterPicker; }
    void setShowFilterPicker(bool show);
    [[nodiscard]] static QStringList filterLabels();
    [[nodiscard]] bool hasSelfReviews() const { return m_hasSelfReviews; }
    [[nodiscard]] bool empty() const { return m_entryCount == 0; }
    [[nodiscard]] QStringList projects() const;
    [[nodiscard]] const QList<Card> &cards() const { return m_cards; }

    // A row of the filter list: the filter, and the list closes.
    Q_INVOKABLE void chooseFilter(int index);
    // The card's menu and button.
    Q_INVOKABLE void moveToProject(int row, const QString &project);
    Q_INVOKABLE void moveToArchive(int row);
    Q_INVOKABLE void moveToTrash(int row);

Q_SIGNALS:
    void refreshChanged();
    void filterChanged();
    void showFilterPickerChanged();
    void contentChanged();

private:
    void rebuild();
    void raiseRefresh();

    MeetingStore &m_store;
    int m_refresh = 0;
    TaccuinoFilter m_filter = TaccuinoFilter::all;
    bool m_showFilterPicker = false;
    bool m_hasSelfReviews = false;
    qsizetype m_entryCount = 0;
    QList<Card> m_cards;
};
