#pragma once

#include "Core/store/NoteSearch.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class SidebarContext;
class SidebarModel;

// The sidebar's search: the window's search text asked of the store's index off the main thread,
// and the hits of the latest question kept for the list's "Risultati". An answer is kept only
// while the field still holds the text it was asked for; the list model says when to ask.
class SidebarSearch : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    // The field held text when the list last followed it: the rows are, or wait for, results.
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)

public:
    explicit SidebarSearch(const SidebarContext &context, QObject *parent = nullptr);

    [[nodiscard]] bool searching() const { return m_searching; }
    // The hits of the last answer that came back, and the text it answered.
    [[nodiscard]] const QList<NoteSearch::SearchResult> &hits() const { return m_hits; }
    [[nodiscard]] bool answered(const QString &text) const { return m_hitsFor == text; }
    [[nodiscard]] bool asked(const QString &text) const { return m_askedFor == text; }
    // Nothing asked since the field was last empty.
    [[nodiscard]] bool idle() const { return m_askedFor.isEmpty(); }

    // Asks the index for the hits of the window's search text; hitsArrived tells when they come.
    void ask();
    // The field is empty: an answer still on its way is dropped, and the hits with it.
    void forget();
    // The index may answer otherwise now: the text counts as neither asked nor answered.
    void invalidate();

Q_SIGNALS:
    void searchingChanged();
    // The answer to the latest question came back, for the text the field still holds.
    void hitsArrived();

private:
    friend class SidebarModel;
    // Takes up whether the field holds text; the list model calls it as its rows follow the field.
    void follow();
    QCoro::Task<void> run(quint64 ticket, QString text);

    const SidebarContext &m_context;
    bool m_searching = false;
    QList<NoteSearch::SearchResult> m_hits;
    QString m_hitsFor;
    // The text and the ticket of the latest question asked.
    QString m_askedFor;
    quint64 m_ticket = 0;
};
