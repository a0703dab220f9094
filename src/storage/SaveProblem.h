#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

namespace vemo {

class ModelContext;

// Whether what is being recorded is kept. Once the context's saves have kept failing for a
// minute, one line says that recording cannot be saved and why, until a save succeeds; a
// shorter trouble (another program holding the store's lock for a moment) passes unremarked.
class SaveProblem final : public QObject {
    Q_OBJECT

public:
    explicit SaveProblem(ModelContext& context, QObject* parent = nullptr);

signals:
    // `text` is empty again once a save has succeeded.
    void textChanged(const QString& text);

private:
    void saveFailed(const QString& error);
    void setText(const QString& text);

    QDateTime m_failingSince;
    QString m_text;
};

} // namespace vemo
