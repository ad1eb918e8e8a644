/*
 * Translates symbol names into icon theme names and hands QML the addresses of images to show. A
 * view first gets an icon name from name(), which looks it up in one constant hash, and can then
 * pass that name to image() for a drawing in a given colour. The shadow methods and image() keep
 * nothing here: they pass their arguments on to ShadowImages and SymbolImages, which create()
 * installs into the engine before QML receives the singleton. installThemeFallback() stands apart
 * from this path and changes the QIcon settings of the whole process, which decide where icon
 * names are looked for.
 */
#include "ui/theme/IconTable.h"

#include "ui/theme/ShadowImages.h"
#include "ui/theme/SymbolImages.h"

#include <QIcon>
#include <QStandardPaths>
#include <QtDebug>

// The hash is built on the first call and lives until the program ends, so references and
// iterators into it stay valid after the call. It is const and its initialisation is thread-safe
// by the language, so later reads need no lock.
const QHash<QString, QString> &IconTable::table()
{
    // Keys match as whole strings, so a variant needs a row of its own: "mic.circle.fill" does not
    // fall back to "mic.circle" or "mic". Several symbols may share an icon, as "bookmark" and
    // "bookmark.fill" do, so the table cannot be read backwards. The order of rows has no meaning,
    // but a key entered twice would silently keep the later value. The values all end in
    // "-symbolic", by convention the single-colour shapes that are meant to be recoloured.
    static const QHash<QString, QString> icons = {
        {QStringLiteral("app.dashed"), QStringLiteral("application-x-executable-symbolic")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh-symbolic")},
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("software-update-available-symbolic")},
        {QStringLiteral("arrow.down.doc"), QStringLiteral("document-save-symbolic")},
        {QStringLiteral("arrow.left.arrow.right"), QStringLiteral("object-flip-horizontal-symbolic")},
        {QStringLiteral("arrow.triangle.2.circlepath.icloud"), QStringLiteral("emblem-synchronizing-symbolic")},
        {QStringLiteral("arrow.triangle.branch"), QStringLiteral("media-playlist-shuffle-symbolic")},
        {QStringLiteral("arrow.up"), QStringLiteral("go-up-symbolic")},
        {QStringLiteral("bookmark"), QStringLiteral("bookmark-new-symbolic")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("edit-undo-symbolic")},
        {QStringLiteral("bold"), QStringLiteral("format-text-bold-symbolic")},
        {QStringLiteral("arrowshape.turn.up.right"), QStringLiteral("mail-forward-symbolic")},
        {QStringLiteral("bookmark.fill"), QStringLiteral("bookmark-new-symbolic")},
        {QStringLiteral("calendar"), QStringLiteral("x-office-calendar-symbolic")},
        {QStringLiteral("character.book.closed"), QStringLiteral("accessories-dictionary-symbolic")},
        {QStringLiteral("checklist"), QStringLiteral("checkbox-checked-symbolic")},
        {QStringLiteral("book.closed"), QStringLiteral("accessories-dictionary-symbolic")},
        {QStringLiteral("chart.bar.doc.horizontal"), QStringLiteral("document-properties-symbolic")},
        {QStringLiteral("chart.line.uptrend.xyaxis"), QStringLiteral("x-office-spreadsheet-symbolic")},
        {QStringLiteral("checkmark"), QStringLiteral("object-select-symbolic")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("selection-mode-symbolic")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("checkmark.seal"), QStringLiteral("emblem-default-symbolic")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("emblem-default-symbolic")},
        {QStringLiteral("chevron.down"), QStringLiteral("go-down-symbolic")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous-symbolic")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next-symbolic")},
        {QStringLiteral("chevron.up"), QStringLiteral("go-up-symbolic")},
        {QStringLiteral("chevron.up.chevron.down"), QStringLiteral("pan-down-symbolic")},
        {QStringLiteral("circle"), QStringLiteral("radio-symbolic")},
        {QStringLiteral("clock"), QStringLiteral("alarm-symbolic")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("document-open-recent-symbolic")},
        {QStringLiteral("doc"), QStringLiteral("text-x-generic-symbolic")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy-symbolic")},
        {QStringLiteral("doc.richtext"), QStringLiteral("x-office-document-symbolic")},
        {QStringLiteral("doc.text"), QStringLiteral("emblem-documents-symbolic")},
        {QStringLiteral("doc.zipper"), QStringLiteral("package-x-generic-symbolic")},
        {QStringLiteral("ellipsis"), QStringLiteral("view-more-symbolic")},
        {QStringLiteral("equal.circle"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("ellipsis.circle"), QStringLiteral("view-more-horizontal-symbolic")},
        {QStringLiteral("exclamationmark.icloud"), QStringLiteral("network-error-symbolic")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("hand.wave"), QStringLiteral("face-smile-symbolic")},
        {QStringLiteral("stethoscope"), QStringLiteral("utilities-terminal-symbolic")},
        {QStringLiteral("exclamationmark.bubble"), QStringLiteral("emblem-important-symbolic")},
        {QStringLiteral("film"), QStringLiteral("video-x-generic-symbolic")},
        {QStringLiteral("folder"), QStringLiteral("folder-symbolic")},
        {QStringLiteral("folder.badge.plus"), QStringLiteral("folder-new-symbolic")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder-symbolic")},
        {QStringLiteral("globe"), QStringLiteral("web-browser-symbolic")},
        {QStringLiteral("gearshape"), QStringLiteral("preferences-system-symbolic")},
        {QStringLiteral("gearshape.fill"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("hand.tap"), QStringLiteral("input-touchpad-symbolic")},
        {QStringLiteral("house"), QStringLiteral("go-home-symbolic")},
        {QStringLiteral("icloud"), QStringLiteral("folder-remote-symbolic")},
        {QStringLiteral("icloud.slash"), QStringLiteral("network-offline-symbolic")},
        {QStringLiteral("info.circle"), QStringLiteral("dialog-information-symbolic")},
        {QStringLiteral("internaldrive"), QStringLiteral("drive-harddisk-symbolic")},
        {QStringLiteral("italic"), QStringLiteral("format-text-italic-symbolic")},
        {QStringLiteral("hourglass"), QStringLiteral("document-open-recent-symbolic")},
        {QStringLiteral("largecircle.fill.circle"), QStringLiteral("radio-checked-symbolic")},
        {QStringLiteral("line.3.horizontal.decrease.circle"), QStringLiteral("view-sort-descending-symbolic")},
        {QStringLiteral("lock.shield"), QStringLiteral("security-high-symbolic")},
        {QStringLiteral("key"), QStringLiteral("dialog-password-symbolic")},
        {QStringLiteral("rectangle.on.rectangle"), QStringLiteral("video-display-symbolic")},
        {QStringLiteral("bell.fill"), QStringLiteral("preferences-system-notifications-symbolic")},
        {QStringLiteral("link"), QStringLiteral("insert-link-symbolic")},
        {QStringLiteral("list.bullet"), QStringLiteral("view-list-bullet-symbolic")},
        {QStringLiteral("lock.fill"), QStringLiteral("changes-prevent-symbolic")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("system-search-symbolic")},
        {QStringLiteral("mic"), QStringLiteral("audio-input-microphone-symbolic")},
        {QStringLiteral("number"), QStringLiteral("format-text-rich-symbolic")},
        {QStringLiteral("mic.circle.fill"), QStringLiteral("audio-input-microphone-symbolic")},
        {QStringLiteral("mic.circle"), QStringLiteral("audio-input-microphone-symbolic")},
        {QStringLiteral("minus.circle.fill"), QStringLiteral("list-remove-symbolic")},
        {QStringLiteral("mic.fill"), QStringLiteral("audio-input-microphone-symbolic")},
        {QStringLiteral("paintbrush"), QStringLiteral("color-select-symbolic")},
        {QStringLiteral("paperclip"), QStringLiteral("mail-attachment-symbolic")},
        {QStringLiteral("paperclip.badge.ellipsis"), QStringLiteral("mail-attachment-symbolic")},
        {QStringLiteral("paperplane"), QStringLiteral("mail-send-symbolic")},
        {QStringLiteral("paperplane.fill"), QStringLiteral("mail-send-symbolic")},
        {QStringLiteral("pause.fill"), QStringLiteral("media-playback-pause-symbolic")},
        {QStringLiteral("pencil"), QStringLiteral("document-edit-symbolic")},
        {QStringLiteral("person.2"), QStringLiteral("system-users-symbolic")},
        {QStringLiteral("person.badge.plus"), QStringLiteral("contact-new-symbolic")},
        {QStringLiteral("person.crop.circle"), QStringLiteral("avatar-default-symbolic")},
        {QStringLiteral("person.fill"), QStringLiteral("avatar-default-symbolic")},
        {QStringLiteral("person.wave.2"), QStringLiteral("avatar-default-symbolic")},
        {QStringLiteral("person.slash"), QStringLiteral("edit-clear-symbolic")},
        {QStringLiteral("photo"), QStringLiteral("image-x-generic-symbolic")},
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start-symbolic")},
        {QStringLiteral("plus"), QStringLiteral("list-add-symbolic")},
        {QStringLiteral("printer"), QStringLiteral("document-print-symbolic")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("help-about-symbolic")},
        {QStringLiteral("record.circle"), QStringLiteral("media-record-symbolic")},
        {QStringLiteral("record.circle.fill"), QStringLiteral("media-record-symbolic")},
        {QStringLiteral("scope"), QStringLiteral("find-location-symbolic")},
        {QStringLiteral("sidebar.left"), QStringLiteral("sidebar-show-symbolic")},
        {QStringLiteral("sparkles"), QStringLiteral("starred-symbolic")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("document-save-symbolic")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("document-send-symbolic")},
        {QStringLiteral("speaker.wave.2.fill"), QStringLiteral("audio-volume-high-symbolic")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("document-edit-symbolic")},
        {QStringLiteral("sparkles.rectangle.stack"), QStringLiteral("dialog-question-symbolic")},
        {QStringLiteral("star"), QStringLiteral("starred-symbolic")},
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop-symbolic")},
        {QStringLiteral("text.alignleft"), QStringLiteral("format-justify-left-symbolic")},
        {QStringLiteral("textformat.size"), QStringLiteral("font-x-generic-symbolic")},
        {QStringLiteral("textformat.size.larger"), QStringLiteral("zoom-in-symbolic")},
        {QStringLiteral("textformat.size.smaller"), QStringLiteral("zoom-out-symbolic")},
        {QStringLiteral("trash"), QStringLiteral("user-trash-symbolic")},
        {QStringLiteral("tray.full"), QStringLiteral("view-list-symbolic")},
        // Import takes a file in: the open symbol, never the export's downward arrow.
        {QStringLiteral("tray.and.arrow.down"), QStringLiteral("document-open-symbolic")},
        {QStringLiteral("waveform"), QStringLiteral("audio-x-generic-symbolic")},
        {QStringLiteral("xmark"), QStringLiteral("window-close-symbolic")},
        {QStringLiteral("xmark.icloud"), QStringLiteral("network-error-symbolic")},
        {QStringLiteral("tray"), QStringLiteral("folder-drag-accept-symbolic")},
        {QStringLiteral("arrow.triangle.merge"), QStringLiteral("mail-reply-all-symbolic")},
        {QStringLiteral("circle.dashed"), QStringLiteral("content-loading-symbolic")},
        {QStringLiteral("circle.slash"), QStringLiteral("action-unavailable-symbolic")},
        {QStringLiteral("person.crop.circle.badge.questionmark"), QStringLiteral("dialog-question-symbolic")},
        {QStringLiteral("rectangle.grid.1x2"), QStringLiteral("view-dual-symbolic")},
        {QStringLiteral("person"), QStringLiteral("avatar-default-symbolic")},
        {QStringLiteral("calendar.badge.exclamationmark"), QStringLiteral("task-past-due-symbolic")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("edit-clear-symbolic")},
        {QStringLiteral("envelope"), QStringLiteral("mail-unread-symbolic")},
        {QStringLiteral("plus.circle"), QStringLiteral("list-add-symbolic")},
        {QStringLiteral("video"), QStringLiteral("camera-video-symbolic")},
    };
    return icons;
}

// One exact, case-sensitive lookup: "plus" gives "list-add-symbolic", while "Plus" misses. A miss
// is not remembered, so a binding that asks again for the same unknown symbol logs again.
QString IconTable::name(const QString &symbol)
{
    // The iterator may be compared with the constEnd() of a second table() call because both calls
    // return the same hash.
    const auto it = table().constFind(symbol);
    if (it == table().constEnd()) {
        // The symbol goes in as an argument and not as the format, so a percent sign in it is
        // printed as it stands. The pointer from qUtf8Printable lasts only until the end of this
        // statement.
        qWarning("IconTable: no icon for the symbol \"%s\"", qUtf8Printable(symbol));
        return {};
    }
    // Dereferencing a QHash iterator gives the value, here the icon name, and not the key.
    return *it;
}

// Takes an icon name and not a symbol, and does not consult the table. For "trash" a view passes
// name("trash"), which is "user-trash-symbolic"; the bare symbol would be forwarded unchanged. The
// default colour is an invalid QColor, which is how "no colour" is told from black.
QString IconTable::image(const QString &iconName, const QColor &color)
{
    return SymbolImages::source(iconName, color);
}

// Nothing here links this address to a later shadowBorder() call, so a view must give both the
// same blur and corner radius for the border to belong to the image.
QString IconTable::shadow(double blur, double cornerRadius)
{
    return ShadowImages::source(blur, cornerRadius);
}

// Gives one whole number even though blur and radius are fractional; the caller gets no separate
// figures for each side.
int IconTable::shadowBorder(double blur, double cornerRadius)
{
    return ShadowImages::border(blur, cornerRadius);
}

// Read by QML through a CONSTANT property without a notify signal, so the value must stay the same
// while the program runs: bindings would not hear of a change.
double IconTable::shadowStrength()
{
    return ShadowImages::referenceStrength;
}

// QML calls this when an engine first needs the singleton. The images are installed before the
// object is returned, so they are in place by the time a binding can ask this object for an
// address. C++ code that calls the static image() or shadow() directly does not pass through here
// and gets an address without any installation.
IconTable *IconTable::create(QQmlEngine *engine, QJSEngine *)
{
    // Without an engine there is nothing to install into; the object is still made, and name()
    // works as usual because it needs only the table.
    if (engine) {
        SymbolImages::installInto(*engine);
        ShadowImages::installInto(*engine);
    }
    // Made without a parent: the QML engine takes ownership of what a singleton's create()
    // returns.
    return new IconTable;
}

// Can be run again without piling up entries: the theme name is then no longer empty, and folders
// already listed are skipped.
void IconTable::installThemeFallback()
{
    // The fallback is consulted when the current theme lacks an icon, so it is set even where the
    // desktop names a theme of its own.
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    // Only an empty name is filled in; setting it in every case would override the theme the user
    // chose for the desktop.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    // Starts from the present list because setThemeSearchPaths() below replaces it whole; a fresh
    // list would lose the folders Qt already searches.
    QStringList paths = QIcon::themeSearchPaths();
    // Finds each existing "icons" folder under the shared data locations, on Linux typically
    // ~/.local/share/icons and /usr/share/icons. LocateDirectory is needed because the default
    // option matches files only. When there are none, the loop does nothing and the list is set
    // back as it was.
    const QStringList folders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
        QStringLiteral("icons"),
        QStandardPaths::LocateDirectory);
    for (const QString &folder : folders) {
        // Appending keeps the present folders ahead in the search. With ":/icons" and
        // "/usr/share/icons" listed, and "~/.local/share/icons" and "/usr/share/icons" found, only
        // the first found is added, as the third entry. The comparison is by exact text, so two
        // spellings of one folder would both stay.
        if (!paths.contains(folder))
            paths.append(folder);
    }
    // Set once after the loop, since changes to the local copy have no effect on QIcon until then.
    QIcon::setThemeSearchPaths(paths);
}
