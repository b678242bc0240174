#pragma once

// What the README's walks share: a first run from the badge to a station's home, scans as a
// keyboard-wedge scanner types them, and finding what the user sees by its text. Every label a
// walk uses goes through said(), which checks that the README quotes it, so a README change
// without its walk (or the other way round) fails.

#include "AppHarness.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "utils/Routes.h"
#include "utils/widgets/ThemeValues.h"
#include "view/custom_dropdown/CustomDropdown.h"
#include "view/custom_dropdown/SuggestionsList.h"
#include "view/shell/Navigator.h"
#include "view/widgets/CaseHeaderLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace test {

inline QByteArray sourceFile(const QString& path)
{
    QFile file(sourcePath(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The README's text with its line breaks folded, so a phrase split over two lines is found.
inline QString readmeText()
{
    static const QString text = QString::fromUtf8(sourceFile(QStringLiteral("README.md"))).simplified();
    return text;
}

class ReadmeRoad {
public:
    std::unique_ptr<AppHarness> app;
    std::unique_ptr<ShownTexts> shownTexts;
    QStringList unquoted;

    Navigator& nav() { return app->window().navigator(); }
    fake::FakeBackend& backend() { return app->backend().backend(); }

    // The label as the README quotes it ("text" or `text`); one it does not quote is noted and
    // fails the walk at its end.
    QString said(const QString& label)
    {
        const QString text = readmeText();
        if (!text.contains(QLatin1Char('"') + label + QLatin1Char('"')) &&
            !text.contains(QLatin1Char('`') + label + QLatin1Char('`')) && !unquoted.contains(label))
            unquoted << label;
        return label;
    }

    void start()
    {
        app = std::make_unique<AppHarness>();
        resetToSignedOut();
        clearPreferences();
        shownTexts = std::make_unique<ShownTexts>();
        unquoted.clear();
    }
    void finish()
    {
        settle(300);
        shownTexts.reset();
        app.reset();
        QVERIFY2(unquoted.isEmpty(),
                 qPrintable(QStringLiteral("not in the README: ") + unquoted.join(u", ")));
    }

    template <class T> T* shown(const QString& objectName)
    {
        for (T* w : app->window().findChildren<T*>(objectName))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    // A case screen's header as the user sees it: the one height and brand-blue band of every
    // station, with white texts.
    void checkCaseHeader(const QString& objectName)
    {
        QWidget* bar = nullptr;
        QTRY_VERIFY((bar = shown<QWidget>(objectName)) != nullptr);
        QCOMPARE(bar->height(), CaseHeaderLook::kHeight);
        const QImage drawn = bar->grab().toImage();
        QCOMPARE(QColor(drawn.pixel(1, 1)), Theme::brandBlue);
        QCOMPARE(QColor(drawn.pixel(drawn.width() - 2, drawn.height() - 2)), Theme::brandBlue);
        for (QLabel* label : bar->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                QVERIFY2(label->palette().color(QPalette::WindowText) == QColor(Qt::white),
                         qPrintable(objectName + QStringLiteral(": ") + label->text()));
    }
    // The text a shown label, button or field of that name shows; empty when none is shown.
    QString textOf(const QString& objectName)
    {
        for (QWidget* w : app->window().findChildren<QWidget*>(objectName))
            if (w->isVisible()) {
                if (auto* label = qobject_cast<QLabel*>(w))
                    return label->text();
                if (auto* b = qobject_cast<QAbstractButton*>(w))
                    return b->text();
                if (auto* edit = qobject_cast<QLineEdit*>(w))
                    return edit->text();
            }
        return QString();
    }
    // A label the user sees now, or saw since the walk began (a snack bar replaced at once).
    bool shows(const QString& text)
    {
        for (QLabel* label : app->window().findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }
    bool saw(const QString& text)
    {
        if (shows(text) || shownTexts->seen(text))
            return true;
        QWidget* bar = app->screen().currentSnackBar();
        for (QLabel* label : bar ? bar->findChildren<QLabel*>() : QList<QLabel*>())
            if (label->text() == text)
                return true;
        return false;
    }
    // What the user sees now, for a failure's message.
    QString onScreen()
    {
        QStringList texts;
        for (QLabel* label : app->window().findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text();
        return texts.join(u" | ");
    }
    QAbstractButton* button(const QString& text)
    {
        QAbstractButton* found = nullptr;
        for (QAbstractButton* b : app->window().findChildren<QAbstractButton*>())
            if (b->isVisible() && b->text() == text)
                found = b; // the topmost: popups are made last
        return found;
    }
    QLineEdit* field(const QString& hint)
    {
        for (QLineEdit* f : app->window().findChildren<QLineEdit*>())
            if (f->isVisible() && f->placeholderText() == hint)
                return f;
        return nullptr;
    }
    void idle() { QTRY_VERIFY_WITH_TIMEOUT(!app->screen().isLoaderVisible(), 10000); }

    // A scan from a keyboard-wedge scanner with no field focused.
    void scan(const QString& label)
    {
        settle(200); // a screen just shown may still move the focus to its field
        if (QWidget* focus = QApplication::focusWidget(); focus && qobject_cast<QLineEdit*>(focus))
            focus->clearFocus();
        app->window().setFocus();
        wedgeScan(&app->window(), label, WedgeStyle::plain);
    }
    // Typed into a field and sent with Enter.
    void typeInto(QLineEdit* edit, const QString& text)
    {
        QVERIFY(edit);
        app->window().activateWindow();
        tap(edit);
        edit->setFocus();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    void press(const QString& text)
    {
        QTRY_VERIFY2(button(text), qPrintable(text + QStringLiteral(" not among: ") + onScreen()));
        QTRY_VERIFY2(button(text)->isEnabled(), qPrintable(text));
        tap(button(text));
    }

    // "Sign in ... `QRK1010|lab1` typed as a badge scan": station selection follows.
    void signInWithBadge()
    {
        nav().replaceAll(Routes::login, {{Routes::sessionExpiredArg, false}});
        QVERIFY(QTest::qWaitForWindowExposed(&app->window()));
        app->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&app->window()));
        QTRY_VERIFY(QApplication::focusWidget() &&
                    QApplication::focusWidget()->objectName() == QLatin1String("barcodeFocusNode"));
        wedgeScan(QApplication::focusWidget(), said(QStringLiteral("QRK1010|lab1")), WedgeStyle::plain);
        QTRY_COMPARE_WITH_TIMEOUT(nav().routeNames(), QStringList{Routes::selectModule}, 10000);
        idle();
    }
    // "pick a card, give the workstation an id (...a laboratory) ... and press Finish".
    void reachHome(const QString& card, const QString& laboratory = {})
    {
        signInWithBadge();
        if (QTest::currentTestFailed())
            return;
        QLabel* heading = nullptr;
        QTRY_VERIFY([&] {
            for (QLabel* l : app->window().findChildren<QLabel*>(QStringLiteral("moduleCardHeading")))
                if (l->isVisible() && l->text() == card)
                    heading = l;
            return heading != nullptr;
        }());
        tap(heading->parentWidget());
        QTRY_COMPARE(nav().currentRoute(), Routes::deviceSettings);
        QTRY_VERIFY(shown<QLineEdit>(QStringLiteral("deviceSetting_workstationid")));
        QLineEdit* id = shown<QLineEdit>(QStringLiteral("deviceSetting_workstationid"));
        tap(id);
        QTest::keyClicks(id, QStringLiteral("WS-1"));
        if (!laboratory.isEmpty()) {
            auto* labs = shown<CustomDropdown>(QStringLiteral("deviceSetting_laboratoryDropdown"));
            QVERIFY(labs);
            tap(labs->lineEdit());
            labs->lineEdit()->setFocus();
            QTRY_VERIFY(labs->suggestionsBox().list() &&
                        labs->suggestionsBox().list()->view() == SuggestionsList::View::rows);
            SuggestionRow* row = nullptr;
            for (SuggestionRow* r : labs->suggestionsBox().list()->rows())
                if (QLabel* l = r->findChild<QLabel*>(); l && l->text() == laboratory)
                    row = r;
            QVERIFY2(row, qPrintable(laboratory));
            tap(row);
        }
        press(QStringLiteral("Finish"));
        QTRY_VERIFY_WITH_TIMEOUT(nav().currentRoute() != Routes::deviceSettings, 10000);
        app->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&app->window()));
        idle();
    }
};

} // namespace test
