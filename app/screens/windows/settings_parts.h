#pragma once

#include "app/controls/chrome/overhang.h"
#include "app/models/app_settings.h"

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <vector>

namespace pictarra::app {

// A button whose look moves between unselected and selected over a short animation.
class SelectableChip : public QAbstractButton
{
    Q_OBJECT
public:
    SelectableChip(const QString &text, int durationMs, QWidget *parent = nullptr);
    void setSelected(bool selected, bool animate);
    bool isSelected() const { return m_selected; }

protected:
    // 0 unselected .. 1 selected, animated.
    qreal selection() const;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_selected = false;
    QVariantAnimation m_animation;
};

// The settings window's tab bar: a row of stadium chips ("Outfit" 13); the current one in the
// selection fill, the text colour and weight 600, the others see-through, muted, weight 500.
class TabBar : public QWidget
{
    Q_OBJECT
public:
    TabBar(const QStringList &labels, int current, std::function<void(int)> onPick,
           QWidget *parent = nullptr);
    void setCurrent(int index);
    int current() const { return m_current; }
    QList<QAbstractButton *> chips() const { return m_chips; }

private:
    QList<QAbstractButton *> m_chips;
    int m_current;
};

// A section heading: an icon (14) and the text in the small-capitals heading style, both in the
// accent colour, 8 pixels apart.
class SectionLabel : public QWidget
{
    Q_OBJECT
public:
    SectionLabel(const QString &icon, const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    const QString &text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    QString m_text;
};

// The theme choice: a glass pill of three equal segments, System, Light and Dark; the current
// one filled with the accent gradient and its soft shadow.
class ThemeSelector : public QWidget
{
    Q_OBJECT
public:
    ThemeSelector(ThemeMode mode, std::function<void(ThemeMode)> onPick, QWidget *parent = nullptr);
    void setMode(ThemeMode mode);
    QList<QAbstractButton *> segments() const { return m_segments; }

private:
    QList<QAbstractButton *> m_segments;
};

} // namespace pictarra::app
