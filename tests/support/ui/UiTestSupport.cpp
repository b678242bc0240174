#include "UiTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QtTest>

namespace test {

std::unique_ptr<QWidget> exposedWindow(const QSize& size)
{
    auto window = std::make_unique<QWidget>();
    window->resize(size);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window was not exposed");
    return window;
}

void saveArtefact(QWidget* widget, const QString& name)
{
    if (widget)
        saveArtefact(widget->grab(), name);
}

void saveArtefact(const QPixmap& picture, const QString& name)
{
    const QString artefacts = qEnvironmentVariable("QUORVEX_TEST_ARTIFACTS");
    if (!artefacts.isEmpty() && QDir().mkpath(artefacts))
        picture.save(QDir(artefacts).filePath(name + QStringLiteral(".png")));
}

bool shownOnTop(const QWidget* widget)
{
    if (!widget || !widget->isVisible())
        return false;
    QWidget* window = widget->window();
    if (window == widget)
        return true;
    QWidget* top = window->childAt(widget->mapTo(window, widget->rect().center()));
    return top == widget || widget->isAncestorOf(top);
}

ShownTexts::ShownTexts()
{
    qApp->installEventFilter(this);
}

bool ShownTexts::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show)
        if (auto* label = qobject_cast<QLabel*>(watched))
            m_texts.append(label->text());
    return QObject::eventFilter(watched, event);
}

} // namespace test
