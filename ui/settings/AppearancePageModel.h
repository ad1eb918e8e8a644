#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The appearance page's own state: the language shown by its picker, read once when the
// window's state is made. Theme, appearance and text size are the theme model's.
class AppearancePageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SettingsViewModel")
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(QVariantList languageOptions READ languageOptions CONSTANT)
    Q_PROPERTY(QVariantList appearanceOptions READ appearanceOptions CONSTANT)
    Q_PROPERTY(QVariantList textSizeOptions READ textSizeOptions CONSTANT)

public:
    explicit AppearancePageModel(QObject *parent = nullptr);

    [[nodiscard]] QString language() const { return m_language; }
    // { value, label }: the languages by their own names, as written.
    [[nodiscard]] QVariantList languageOptions() const;
    // { value, label } of the theme model's appearances.
    [[nodiscard]] QVariantList appearanceOptions() const;
    // { value, pixelSize }: the text sizes, each drawn as an "A" of its own size.
    [[nodiscard]] QVariantList textSizeOptions() const;

    // Stores an actual change of language and asks for a restart; the same language, or an
    // unknown one, does nothing.
    Q_INVOKABLE void chooseLanguage(const QString &raw);

    // The theme grid's columns at `width`: as many as fit at 120 or more each, 12 apart.
    Q_INVOKABLE static int themeColumns(double width);

Q_SIGNALS:
    void languageChanged();
    // The interface follows the new language only after a restart.
    void languageChosen();

private:
    QString m_language;
};
