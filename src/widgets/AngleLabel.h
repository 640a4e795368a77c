#pragma once

#include <QString>
#include <QWidget>

// A caption turned by 90°, read from bottom to top like the title of a vertical axis, in the widget's font and
// centred in the widget. A screen reader reads it as static text whose name is the caption (unless an accessible
// name is set).
class AngleLabel : public QWidget
{
    Q_OBJECT
public:
    explicit AngleLabel(QWidget* parent = nullptr);
    explicit AngleLabel(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    // The turned text with a small margin: as wide as a line is high, as tall as the text is long.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
};
