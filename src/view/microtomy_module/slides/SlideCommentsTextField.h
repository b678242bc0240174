#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QPlainTextEdit;
class QToolButton;

// The slide page's comments: a blue "Comments" header with the template button, and the text
// area (at most 1000 characters, longer input cut). The template button opens the slide comments
// dialog and takes its result: the text into the area, the ids to `onIds`.
class SlideCommentsTextField : public QWidget {
    Q_OBJECT
public:
    using IdsCallback = std::function<void(const QString& ids)>;

    SlideCommentsTextField(QPlainTextEdit* comments, IdsCallback onIds, QString templateIds,
                           QWidget* parent = nullptr);

    // The page's current template ids, given again on every rebuild of the page.
    void setTemplateIds(const QString& ids) { m_ids = ids; }
    QPlainTextEdit* textArea() const { return m_comments; }

    // Opens the dialog and applies its result.
    void openTemplates();

private:
    QPlainTextEdit* m_comments;
    IdsCallback m_onIds;
    QString m_ids;
    QToolButton* m_button = nullptr;
    bool m_opening = false;
};
