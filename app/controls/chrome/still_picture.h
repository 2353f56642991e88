#pragma once

#include <QPixmap>
#include <QString>

#include <functional>

class QPainter;
class QWidget;

namespace pictarra::app {

// The painting of a control whose look changes only with its own state, kept as a picture. Over
// the animated background every new frame repaints every control above it; a control that keeps
// its painting here costs one copy of it instead of drawing its text and shapes again.
class StillPicture
{
public:
    // Draws the kept picture, painting it first with `paint` (in widget coordinates, onto a
    // transparent picture at the widget's pixel ratio) when `key`, the widget's size or its
    // pixel ratio changed since.
    void draw(QPainter &painter, const QWidget &widget, const QString &key,
              const std::function<void(QPainter &)> &paint);

private:
    QPixmap m_picture;
    QString m_key;
};

} // namespace pictarra::app
