#pragma once

#include <QColor>
#include <QHash>
#include <QLabel>
#include <QWidget>
#include <optional>

class QProgressBar;
class QPushButton;
class QVariantAnimation;

// A snack bar's message, wrapped at spaces only: the usual line breaking would split a tracking
// number, an accession or a label id ("S24-123;A1") after its hyphen. A word wider than the whole
// line is the one thing cut, where the line ends. text() stays the message.
class SnackBarMessage : public QLabel {
public:
    explicit SnackBarMessage(const QString& message, QWidget* parent = nullptr);

    // The lines as drawn at a content width.
    QStringList linesFor(int width) const;
    QStringList shownLines() const { return linesFor(contentsRect().width()); }

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The lines by width for the text they were measured for: a layout pass asks for the same
    // widths again and again, and each measure shapes every word.
    mutable QHash<int, QStringList> m_lines;
    mutable QString m_linesText;
};

// The content of every snack bar: the message, an optional button and a thin bar that fills
// up over the snack bar's display time.
class CustomSnackBar : public QWidget {
    Q_OBJECT
public:
    CustomSnackBar(const QString& message, int durationSeconds, bool isButton, const QString& buttonName,
                   std::optional<QColor> linearProgressIndicatorColor, QWidget* parent = nullptr);

    static inline const QColor kDefaultProgressColor{0x69, 0x9F, 0x4C};

    // Filled part of the bar, 0 to 1.
    double progress() const;
    QColor progressColor() const { return m_color; }
    QPushButton* button() const { return m_button; }
    // The bar's animation, so tests can set its time.
    QVariantAnimation* animation() const { return m_animation; }

signals:
    void buttonPressed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QProgressBar* m_progress;
    QPushButton* m_button = nullptr;
    QVariantAnimation* m_animation;
    QColor m_color;
};
