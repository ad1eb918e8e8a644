/*
 * Writes meeting folders to disk, loads the shared store from them and builds a view model over
 * that store and the recorder for each test. The order matters: the base fixture comes first, the
 * folders must exist before the reload, and the view model is made last.
 */
#pragma once

#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "tests/ui/window/WindowFixture.h"
#include "ui/window/ContentViewModel.h"

#include <QStringList>

#include <memory>

// The window's model over three meetings in the test's storage root, two of them in projects
// ("Beta", "Acme"), and the recorder of the window fixture.
class ContentFixture : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        root = Storage::recordingsDirectory();
        makeMeetingFolder(root,
            QStringLiteral("2026-03-01_09-00-00"),
            {{QStringLiteral("meta.json"), R"({"title":"Debrief con Nicolò","folder":"Beta"})"}});
        makeMeetingFolder(root,
            QStringLiteral("2026-03-02_15-30-00"),
            {{QStringLiteral("meta.json"), R"({"title":"Sincronizzazione settimanale"})"}});
        makeMeetingFolder(root,
            QStringLiteral("2026-03-03_10-00-00"),
            {{QStringLiteral("meta.json"), R"({"title":"Riunione budget Q2","folder":"Acme"})"}});
        MeetingStore::shared().reload();
        view = std::make_unique<ContentViewModel>(MeetingStore::shared(), model);
    }
    void TearDown() override
    {
        // Released before the base is torn down, because it was built on the base's recorder
        // model.
        view.reset();
        WindowFixture::TearDown();
    }

    // Does not look in the store, so tests can also name meetings that do not exist.
    static Selection meeting(const char *id) { return Selection::meeting(QString::fromLatin1(id)); }
    // Joined in list order, so two lists compare equal only with the same entries in the same
    // order, and a mismatch prints readably.
    static QString ids(const QList<Selection> &list)
    {
        QStringList out;
        for (const Selection &sel : list)
            out.append(sel.debugText());
        return out.join(u' ');
    }

    QString root;
    std::unique_ptr<ContentViewModel> view;
};
