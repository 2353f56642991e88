#pragma once

#include <QCoroTask>
#include <QLineEdit>
#include <QString>

#include <optional>

namespace pictarra::app {

// The profile's name field: at most kMaxNameLength characters (as the user sees characters,
// not code units), "Guest" as its hint, an underline that turns into a 2-pixel accent line
// while it has the keyboard.
class NameField : public QLineEdit
{
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 32;

    explicit NameField(const QString &name, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// How many characters a user sees in `text` (grapheme clusters).
int visibleLength(const QString &text);

// The "Your name" dialog over `host`'s window, starting with `name`. Completes with the field's
// text trimmed of white space at both ends on "Save" or Enter, none on "Cancel" or any other way
// out.
QCoro::Task<std::optional<QString>> showRenameDialog(QWidget *host, QString name);

} // namespace pictarra::app
