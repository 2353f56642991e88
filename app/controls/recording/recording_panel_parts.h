#pragma once

#include "app/controls/chrome/glass_container.h"
#include "app/controls/recording/ink_button.h"
#include "app/controls/recording/option_menu.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QPushButton;

namespace pictarra::app {

class IconButton;

// The building blocks of the recording settings panel.

// A section heading: an icon (14) and, 8 pixels to its right, the text in the small-capitals
// heading style, both in the accent colour.
class RecordingSectionLabel : public QWidget
{
    Q_OBJECT
public:
    RecordingSectionLabel(const QString &icon, const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    const QString &text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    QString m_text;
};

// One setting: at least 48 high, its label in a 170-wide column and the control filling the rest.
class PanelRow : public QWidget
{
    Q_OBJECT
public:
    PanelRow(const QString &label, QWidget *control, QWidget *parent = nullptr);
    const QString &label() const { return m_label; }
    QWidget *control() const { return m_control; }

private:
    QString m_label;
    QWidget *m_control;
};

// A glass card (corner radius 20) of rows with a hairline between neighbouring shown rows.
class PanelCard : public GlassContainer
{
    Q_OBJECT
public:
    explicit PanelCard(QList<PanelRow *> rows, QWidget *parent = nullptr);
    void setRowVisible(PanelRow *row, bool visible);

private:
    void placeDividers();

    QList<PanelRow *> m_rows;
    QList<QFrame *> m_dividers; // m_dividers[i] lies above m_rows[i + 1]
};

// A drop-down: its face shows the current item's label on one line ("Urbanist" 13, no
// underline) and an arrow; its menu has corners of 12 on the surface colour. Without an action
// it is shown disabled.
class Dropdown : public InkButton
{
    Q_OBJECT
public:
    explicit Dropdown(QWidget *parent = nullptr);

    // The items, the current one, and what picking one does (none: disabled).
    void setItems(QStringList labels, int current, std::function<void(int)> onPick);
    const QStringList &labels() const { return m_labels; }
    int current() const { return m_current; }
    QString currentLabel() const { return m_labels.value(m_current); }

    OptionMenu *menu() const { return m_menu; }
    void openMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintFace(QPainter &painter, const VesperPalette &colors) override;

private:
    QStringList m_labels;
    int m_current = -1;
    std::function<void(int)> m_onPick;
    QPointer<OptionMenu> m_menu;
};

// A shortcut's control: a pill with the shortcut (accent) or "None" (muted), then "Set" or
// "Change", which records a new one, and a close button "No shortcut" that clears it.
class HotKeyControl : public QWidget
{
    Q_OBJECT
public:
    HotKeyControl(std::function<void()> onRecord, std::function<void()> onClear,
                  QWidget *parent = nullptr);
    void setLabel(const std::optional<QString> &label);
    QString pillText() const;
    QPushButton *recordButton() const { return m_record; }
    IconButton *clearButton() const { return m_clear; }

private:
    class Pill;
    Pill *m_pill;
    QPushButton *m_record;
    IconButton *m_clear;
};

} // namespace pictarra::app
