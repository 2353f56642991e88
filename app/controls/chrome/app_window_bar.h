#pragma once

#include "app/controls/chrome/backdrop.h"
#include "app/controls/chrome/overhang.h"

#include <QList>
#include <QWidget>

namespace pictarra::app {

// The 48-pixel bar at the top of the window screens: what lies behind it blurred (sigma 14)
// under `glassFill`, a hairline along its bottom edge. Left to right: the leading button, a gap
// (4 after a leading button, 18 without), then the brand (logo and wordmark), or the tab bar
// filling the width and scrolling sideways, or the title; a flexible space; the actions; a
// 6-pixel margin.
class AppWindowBar : public QWidget, public BackdropSource, public OverhangHost, public OpaqueGlass
{
    Q_OBJECT
public:
    static constexpr int kHeight = 48;

    struct Content
    {
        QString title;
        QWidget *tabBar = nullptr;
        QWidget *leading = nullptr;
        QList<QWidget *> actions;
        bool showBrand = false; // wins over the tab bar, which wins over the title
    };

    explicit AppWindowBar(Content content, QWidget *parent = nullptr);

    QWidget *backdropWidget() override { return this; }
    Picture backdropPicture() override;
    QRegion opaqueRegion() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BackdropBlur m_blur;
};

// The app logo (24 × 24, corners rounded by 6), 9 pixels, and the wordmark at size 15.
class BrandLockup : public QWidget
{
    Q_OBJECT
public:
    explicit BrandLockup(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace pictarra::app
