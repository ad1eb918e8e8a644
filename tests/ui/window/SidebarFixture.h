#pragma once

#include "Core/files/Storage.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/services/ShareServiceHttp.h"
#include "Core/store/MeetingStore.h"
#include "tests/ui/window/WindowFixture.h"
#include "ui/window/ContentViewModel.h"
#include "ui/window/SidebarModel.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <ostream>

// A failed comparison shows a row by what it shows, not by its bytes.
inline void PrintTo(const SidebarRow &row, std::ostream *out)
{
    *out << row.key.toStdString() << " (" << int(row.kind) << ") count " << row.count
         << (row.expanded ? " expanded" : "") << " \"" << row.title.toStdString() << "\" under \""
         << row.project.toStdString() << "\" colour \"" << row.colorName.toStdString() << "\""
         << (row.canMoveUp ? " up" : "") << (row.canMoveDown ? " down" : "") << (row.canSort ? " sort" : "")
         << (row.published ? " published" : "") << (row.libraryEmpty ? " empty library" : "")
         << (row.snippet.isEmpty() ? "" : " snippet \"" + row.snippet.toStdString() + "\"");
}

// A library of the test's own in a store of its own, the window's model over it and the
// sidebar's model, which runs under QAbstractItemModelTester for its whole life.
class SidebarFixture : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        root = Storage::recordingsDirectory();
        store = std::make_unique<MeetingStore>();
        view = std::make_unique<ContentViewModel>(*store, model);
        sidebar = std::make_unique<SidebarModel>();
        tester = std::make_unique<QAbstractItemModelTester>(sidebar.get(),
            QAbstractItemModelTester::FailureReportingMode::Fatal);
        sidebar->setView(view.get());
    }
    void TearDown() override
    {
        tester.reset();
        sidebar.reset();
        view.reset();
        store.reset();
        MeetingIndex::resetSharedForTests();
        WindowFixture::TearDown();
    }

    // A meeting folder with "meta.json" made of `meta` (none when empty) and the note text.
    QString meeting(const QString &id, const QJsonObject &meta = {}, const QByteArray &notes = {})
    {
        QMap<QString, QByteArray> files;
        if (!meta.isEmpty())
            files.insert(QStringLiteral("meta.json"), QJsonDocument(meta).toJson(QJsonDocument::Compact));
        if (!notes.isEmpty())
            files.insert(QStringLiteral("notes.md"), notes);
        return makeMeetingFolder(root, id, files);
    }
    void projects(const QStringList &names)
    {
        for (const QString &name : names)
            EXPECT_TRUE(store->createFolder(name)) << name.toStdString();
    }
    // The store rereads the disk and the index takes it in; the sidebar follows on the next turn
    // of the event loop.
    void reload()
    {
        store->reload();
        MeetingIndex::shared().waitForIdle();
        settle();
    }
    void settle()
    {
        // What the store writes on its write thread is written, and the library read again after
        // a project's files.
        if (store) {
            EXPECT_TRUE(waitUntil([this] {
                store->waitForWrites();
                return !store->isWriting() && !store->isProjectWorkRunning() && !store->isReloadingInBackground();
            }));
        }
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    [[nodiscard]] QStringList keys() const
    {
        QStringList out;
        for (const SidebarRow &row : sidebar->rows())
            out.append(row.key);
        return out;
    }
    // The keys after the nine sections and the divider.
    [[nodiscard]] QStringList tree() const { return keys().mid(10); }
    [[nodiscard]] QVariant role(const QString &key, SidebarModel::Role role) const
    {
        const int row = sidebar->rowOf(key);
        EXPECT_GE(row, 0) << key.toStdString();
        return row < 0 ? QVariant() : sidebar->data(sidebar->index(row), role);
    }
    [[nodiscard]] std::optional<QString> projectOf(const QString &id) const
    {
        for (const Meeting &m : store->meetings())
            if (m.id == id)
                return m.folderName;
        return std::nullopt;
    }

    QString root;
    std::unique_ptr<MeetingStore> store;
    std::unique_ptr<ContentViewModel> view;
    std::unique_ptr<SidebarModel> sidebar;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Three projects and three meetings: one outside any project, one in "Acme", one published
// outside any project; every project expanded.
class SidebarLibraryFixture : public SidebarFixture
{
protected:
    static inline const QString kLoose = QStringLiteral("2026-03-01_10-00-00");
    static inline const QString kInAcme = QStringLiteral("2026-03-02_10-00-00");
    static inline const QString kPublished = QStringLiteral("2026-03-03_10-00-00");

    void SetUp() override
    {
        SidebarFixture::SetUp();
        projects({QStringLiteral("Acme"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
        meeting(kLoose);
        meeting(kInAcme, meta(QStringLiteral("In Acme"), QStringLiteral("Acme")));
        QJsonObject published = meta(QStringLiteral("Pubblicata"));
        published.insert(QStringLiteral("publishedId"), QStringLiteral("page1"));
        published.insert(QStringLiteral("publishedURL"), QStringLiteral("https://share.example/p/page1#key"));
        published.insert(QStringLiteral("publishedKey"), ShareServiceHttp::keyText(QByteArray(32, 'k')));
        published.insert(QStringLiteral("publishedTranscript"), true);
        meeting(kPublished, published);
        view->setExpandedFolders(store->folders());
        reload();
    }

    static QJsonObject meta(const QString &title, const QString &project = {})
    {
        QJsonObject object{{QStringLiteral("title"), title}};
        if (!project.isEmpty())
            object.insert(QStringLiteral("folder"), project);
        return object;
    }
    QByteArray metaOf(const QString &id) const { return readFile(root + u'/' + id + QStringLiteral("/meta.json")); }
    bool hasMeta(const QString &id) const { return QFile::exists(root + u'/' + id + QStringLiteral("/meta.json")); }
};
