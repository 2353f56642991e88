#pragma once

#include <QFont>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace pictarra::app {

struct OptionMenuStyle
{
    QFont font;
    qreal radius = 12;
    int itemHeight = 48;
    int minimumWidth = 0;
    int maximumWidth = 420;
};

// The pop-up list of a drop-down: one row per label, in order, `itemHeight` high, on the
// palette's surface colour; the current row is marked with the selection fill. Choosing a row
// (click, or Enter on the highlighted one) calls `onChoose` with its index and closes the menu;
// Esc or a click elsewhere closes it and changes nothing. It deletes itself once closed.
class OptionMenu : public QWidget
{
    Q_OBJECT
public:
    OptionMenu(QStringList labels, int current, std::function<void(int)> onChoose,
               OptionMenuStyle style, QWidget *anchor);

    // Shows the menu under `anchor` (above it when there is no room below), on its screen.
    void popUp();

    const QStringList &labels() const { return m_labels; }
    int current() const { return m_current; }
    void choose(int index);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int rowAt(QPointF position) const;

    QStringList m_labels;
    int m_current;
    int m_highlighted;
    std::function<void(int)> m_onChoose;
    OptionMenuStyle m_style;
    QWidget *m_anchor;
    static constexpr int kPadding = 6;
};

} // namespace pictarra::app
