#pragma once

#include <QWidget>

namespace pictarra::app {

// PICTARRA on one line in "Outfit" 800 at `size` with letter spacing 0.08 × size; the last four
// letters in the accent colour, the rest in the text colour (light theme) or white (dark theme).
class BrandWordmark : public QWidget
{
    Q_OBJECT
public:
    explicit BrandWordmark(qreal size, QWidget *parent = nullptr);

    qreal wordmarkSize() const { return m_size; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Paints the wordmark with its top-left corner at `origin`.
    static void paint(QPainter &painter, QPointF origin, qreal size, const QColor &lead,
                      const QColor &accent);
    static QSizeF measure(qreal size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static void drawLayout(QPainter &painter, qreal size, const QColor &lead, const QColor &accent);

    qreal m_size;
};

} // namespace pictarra::app
