#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

namespace pictarra::app {

// An on/off switch (Qt has none): thumb 0xFF3FBCC9 when on and the muted colour when off; track
// 0xFF1F97B0 at 40 % when on and the faint fill with an outline when off. Click, Space or Enter
// flips it (toggled(bool)); keyboard focus shows a ring.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    QVariantAnimation m_slide; // 0 off .. 1 on
};

} // namespace pictarra::app
