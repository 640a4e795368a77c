#pragma once

#include <QLabel>

// A label for a long text such as a file's path: what does not fit is left out in the middle, so that the start and
// the file's name stay readable; the whole text is the tooltip and what a screen reader gets.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_fullText; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString m_fullText;
};
