#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QListWidget;

namespace vemo {

// "Select Application": the installed applications by name and icon, one to choose, and a way
// to pick a desktop entry file elsewhere. The result is the chosen entry's file.
class ApplicationChooser final : public QDialog {
    Q_OBJECT

public:
    explicit ApplicationChooser(QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    QString chosenPath() const { return m_chosenPath; }

private:
    void chooseFile();

    QListWidget* m_list = nullptr;
    QString m_chosenPath;
};

// Shows the chooser modally; nothing when it is cancelled.
std::optional<QString> chooseDesktopApplication(QWidget* parent);

} // namespace vemo
