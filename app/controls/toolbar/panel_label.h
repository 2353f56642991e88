#pragma once

#include <QWidget>

namespace pictarra::app {

// A section heading in a toolbar panel ("DRAW", "LINE WIDTH"): "Outfit" 10, weight 600, letter
// spacing 1.6, in the accent colour, with 2 px to its left and 6 px below.
class PanelLabel : public QWidget
{
    Q_OBJECT
public:
    explicit PanelLabel(const QString &text, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

} // namespace pictarra::app
