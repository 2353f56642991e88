#pragma once

#include "app/controls/chrome/styled_text.h"

#include <QImage>
#include <QMargins>
#include <QScrollArea>
#include <QWidget>

class QVBoxLayout;

namespace pictarra::app {

class GlassContainer;

// A glass card (corner radius 20) around `content`.
GlassContainer *glassCard(QWidget *content, QMargins padding = QMargins(24, 24, 24, 24));

// Text in the small-capitals heading style, in the accent colour unless told otherwise.
StyledText *eyebrowText(const QString &text, ThemeColor color = themeColor(&VesperPalette::accent));

// A status line: a 6 × 6 dot, 8 pixels, and a text in the small-capitals heading style, both in
// one colour; the dot optionally glowing.
class StatusLine : public QWidget
{
    Q_OBJECT
public:
    StatusLine(const QString &text, ThemeColor color, bool glow, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    ThemeColor m_color;
    bool m_glow;
};

// An image from the asset folder drawn at a fixed size, smoothly scaled once.
class AssetImage : public QWidget
{
    Q_OBJECT
public:
    AssetImage(const QString &assetPath, QSize size, QWidget *parent = nullptr);
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_source;
    QSize m_size;
    QImage m_scaled;
};

// A see-through vertical list that scrolls when its content is taller than the window. With
// `focusable` it takes a Tab stop of its own, so that a list without controls can still be
// scrolled with the arrow and page keys.
class ScrollList : public QScrollArea
{
    Q_OBJECT
public:
    explicit ScrollList(bool focusable, QWidget *parent = nullptr);
    QVBoxLayout *column() const { return m_column; }
    QWidget *content() const { return m_content; }

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QWidget *m_content;
    QVBoxLayout *m_column;
};

} // namespace pictarra::app
