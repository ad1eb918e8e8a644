#pragma once

#include "ui/theme/TextSize.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <functional>

// One view the screenshot program draws: its QML file by resource path, the window size, the
// fixture data it needs, made before it loads, and the root item's initial properties.
struct ScreenView {
    QString name; // the PNG's name stem
    QString url;
    QSize size;
    std::function<void()> prepare = {};
    QList<TextSize> textSizes = {}; // small and extra large unless given
    QVariantMap properties = {};
    // What the pressing harness finds shown once the view has settled: the item of that object
    // name, visible, its property holding the text.
    struct Shown {
        QString objectName;
        QString property;
        QString contains;
    };
    QList<Shown> expect = {};
    // The view selects: a click anywhere on a row, its controls included, picks the row and
    // opens nothing. The pressing harness clicks each control of the rows shown to see it.
    bool clicksPick = false;
};

// Every registered view; Views.cpp holds the list.
[[nodiscard]] const QList<ScreenView> &screenViews();
