#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class RecorderModel;

// What the main window shows until its own views arrive: the storage root and the recorder's
// state.
class RootPlaceholderModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString storageRoot READ storageRoot CONSTANT)
    Q_PROPERTY(QString recorderStatus READ recorderStatus NOTIFY recorderChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY recorderChanged)
    Q_PROPERTY(QString elapsed READ elapsed NOTIFY recorderChanged)

public:
    explicit RootPlaceholderModel(QObject *parent = nullptr);

    [[nodiscard]] QString storageRoot() const;
    [[nodiscard]] QString recorderStatus() const;
    [[nodiscard]] bool isRecording() const;
    [[nodiscard]] QString elapsed() const;

Q_SIGNALS:
    void recorderChanged();

private:
    QPointer<RecorderModel> m_model;
};
