#include "app/screens/windows/rename_dialog.h"

#include "app/controls/chrome/modal_dialog.h"
#include "app/theme/app_fonts.h"
#include "app/theme/vesper_palette.h"

#include <QPainter>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QValidator>

namespace pictarra::app {

namespace {

constexpr int kFieldWidth = 320;

// The first `count` characters of `text`, as a user counts them.
QString leadingCharacters(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

// Keeps the field within its length the way typing and pasting expect: a key typed into a full
// field does nothing; a longer paste is cut to what still fits.
class LengthLimit : public QValidator
{
public:
    LengthLimit(QLineEdit *field, int limit)
        : QValidator(field)
        , m_limit(limit)
        , m_before(field->text())
    {
        // The field already holds the changed text while it asks: remember the one before.
        connect(field, &QLineEdit::textChanged, this,
                [this](const QString &text) { m_before = text; });
    }

    State validate(QString &input, int &pos) const override
    {
        if (visibleLength(input) <= m_limit)
            return Acceptable;
        if (visibleLength(m_before) >= m_limit)
            return Invalid;
        input = leadingCharacters(input, m_limit);
        pos = qMin(pos, int(input.size()));
        return Acceptable;
    }

private:
    int m_limit;
    QString m_before;
};

} // namespace

int visibleLength(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

NameField::NameField(const QString &name, QWidget *parent)
    : QLineEdit(parent)
{
    setObjectName(QStringLiteral("nameField"));
    setFrame(false);
    setFont(urbanistFont(16));
    setPlaceholderText(QStringLiteral("Guest"));
    setValidator(new LengthLimit(this, kMaxNameLength));
    setText(leadingCharacters(name, kMaxNameLength));
    setTextMargins(0, 6, 0, 8);
    setFixedWidth(kFieldWidth);
    // The dialog's surface shows through: only the underline marks the field.
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
}

void NameField::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    const VesperPalette &colors = VesperPalette::of(this);
    QPainter p(this);
    if (hasFocus())
        p.fillRect(QRect(0, height() - 2, width(), 2), colors.accent);
    else
        p.fillRect(QRect(0, height() - 1, width(), 1), colors.textMuted);
}

QCoro::Task<std::optional<QString>> showRenameDialog(QWidget *host, QString name)
{
    auto *field = new NameField(name);
    auto *dialog = new ModalDialog(QStringLiteral("Your name"), field, QStringLiteral("Cancel"),
                                   QStringLiteral("Save"), host);
    QObject::connect(field, &QLineEdit::returnPressed, dialog, [dialog] { dialog->answer(true); });
    QPointer<NameField> alive(field);
    auto shown = showModalDialog(dialog);
    const std::optional<bool> answer = co_await shown;
    // The dialog (and its field) is deleted only after this step has read it.
    if (!answer.value_or(false) || !alive)
        co_return std::nullopt;
    co_return alive->text().trimmed();
}

} // namespace pictarra::app
