#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class ContentRouting;
class MeetingStore;

// How many items the section page shown holds, made again only for the page that shows it. Main
// thread only.
class SectionCounts : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int sectionCount READ sectionCount NOTIFY sectionCountChanged)

public:
    // The page shown is read from the routing, the items from the store.
    SectionCounts(MeetingStore &store, const ContentRouting &routing, QObject *parent = nullptr);

    // For the pages still to come: how many items the section holds; 0 for other pages.
    [[nodiscard]] int sectionCount() const { return m_sectionCount; }

Q_SIGNALS:
    void sectionCountChanged();

private:
    void countSection();

    MeetingStore &m_store;
    const ContentRouting &m_routing;
    int m_sectionCount = 0;
};
