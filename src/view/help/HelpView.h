#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

// Frequently asked questions, with a way to reach support. Opened over the login screen or a
// station home; the back arrow closes it.
class HelpView : public QWidget {
    Q_OBJECT
public:
    struct Faq {
        QString question; // "Q"
        QString answer;   // "A"
        bool open = true; // "O"
    };

    explicit HelpView(QWidget* parent = nullptr);

    static QList<Faq> defaultEntries();
    const QList<Faq>& entries() const { return m_entries; }

private:
    QWidget* buildFaqTile(int index);
    void toggle(int index);
    void contactUs();

    QList<Faq> m_entries;
    QList<QLabel*> m_icons;
    QList<QLabel*> m_answers;
};
