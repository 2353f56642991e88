#pragma once

#include "app/controls/chrome/still_picture.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace pictarra::app {

class Ripple;

// "Ready to capture." in "Outfit" 26 bold: "capture." in the accent gradient across its own
// 110 × 30 box, the rest in the text colour (light) or white (dark).
class Headline : public QWidget
{
    Q_OBJECT
public:
    explicit Headline(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    // Where "capture." is drawn, in widget coordinates.
    QRectF gradientWordRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintText(QPainter &painter) const;

    StillPicture m_picture;
};

// The capture shortcut as a stadium chip: its label in the accent colour while registered, or,
// when another program holds it, a warning icon, "In use by another app" and the label struck
// through, in the warning colour.
class ShortcutChip : public QWidget
{
    Q_OBJECT
public:
    explicit ShortcutChip(QWidget *parent = nullptr);
    void setShortcut(const QString &label, bool active);
    const QString &label() const { return m_label; }
    bool active() const { return m_active; }
    QString caption() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintChip(QPainter &painter) const;

    QString m_label;
    bool m_active = true;
    StillPicture m_picture;
};

// A 32 × 32 circle in the faint fill with an outline border and the `settings_rounded` icon in
// the accent colour; tooltip "Change shortcut".
class RoundIconButton : public QAbstractButton
{
    Q_OBJECT
public:
    RoundIconButton(const QString &icon, const QString &tooltip, std::function<void()> onPressed,
                    QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(32, 32); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_icon;
    Ripple *m_ripple;
};

// A small text button: "Urbanist" 12, weight 500, muted.
class QuietLink : public QAbstractButton
{
    Q_OBJECT
public:
    QuietLink(const QString &text, std::function<void()> onPressed, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace pictarra::app
