#pragma once

#include "app/theme/vesper_palette.h"

#include <QFont>
#include <QWidget>

#include <functional>

namespace pictarra::app {

// Which colour of the theme a text is drawn in, looked up at paint time so that a theme switch
// repaints it right.
using ThemeColor = std::function<QColor(const VesperPalette &)>;

ThemeColor themeColor(QColor VesperPalette::*named);
// The text colour in the light theme, white in the dark one (headlines, names, the wordmark).
ThemeColor headingColor();
ThemeColor warningColor();

struct TextStyleOptions
{
    QFont font;
    ThemeColor color = themeColor(&VesperPalette::text);
    // Height of each line as a multiple of the font size; 0 keeps the font's own line height.
    qreal lineHeight = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
    // Breaks lines to fit the width; otherwise one line per "\n"-separated part.
    bool wrap = false;
    // One line cut with an ellipsis when it does not fit.
    bool elide = false;
};

// A text in one style: font, named colour, line height, alignment, wrapping or an ellipsis.
class StyledText : public QWidget
{
    Q_OBJECT
public:
    using Options = TextStyleOptions;

    StyledText(const QString &text, Options options, QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return m_text; }
    const Options &options() const { return m_options; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_options.wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    qreal lineHeight() const;
    QSizeF layoutSize(qreal width) const;

    QString m_text;
    Options m_options;
};

} // namespace pictarra::app
