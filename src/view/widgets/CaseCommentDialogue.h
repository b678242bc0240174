#pragma once

#include "view/widgets/KeyedRoute.h"
#include "view/widgets/bloc/CassetteCommentEditor.h"

#include <QCoroTask>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class GrossingAreaForm;
namespace templatewidgets {
class ChipArea;
class LimitedTextEdit;
} // namespace templatewidgets

// "Cassette Details for <cassette>": the comment (typed, or built from the organisation's
// cassette comment templates with the pieces placeholders filled) and the pieces count of one
// cassette of the grossing form. The button ("Done", or "Update" for a cassette that had a
// comment) writes the new pieces into the form itself and closes with the trimmed comment, the
// template ids ("0" for none) and the pieces the cassette held before; the close icon and Escape
// close with the cassette's values as they were. The caller stores the comment and the ids into
// the cassette; it never writes the returned pieces back (the form already holds the new count).
class CaseCommentDialogue : public KeyedRoute {
    Q_OBJECT
public:
    CaseCommentDialogue(QWidget* window, QString comments, QString cassetteName, int cassetteIndex,
                        GrossingAreaForm* form);

    // Shows the dialog and completes with its three values.
    static QCoro::Task<CassetteCommentEditor::Result>
    open(QWidget* window, QString comments, QString cassetteName, int cassetteIndex, GrossingAreaForm* form);
    // A dialog built and styled ahead, hidden and holding no cassette, for a screen that opens one
    // on every verified cassette; open() below loads a cassette into it and shows it, once.
    static CaseCommentDialogue* prepare(QWidget* window, GrossingAreaForm* form);
    static QCoro::Task<CassetteCommentEditor::Result> open(CaseCommentDialogue* prepared, QString comments,
                                                           QString cassetteName, int cassetteIndex);
    // The three values of a closed dialog.
    static CassetteCommentEditor::Result resultOf(const QVariant& value);

    const CassetteCommentEditor& editor() const { return m_editor; }
    // True while the missing-value question of the button is open.
    bool isAsking() const { return m_asking; }

    void onTapOfCommentTemplates(int index);
    void onTapOfPieces();
    QCoro::Task<> onTapOfDoneOrUpdate();

protected:
    bool handleKey(QKeyEvent* event) override;
    void focusMovedToNothing() override;
    void showEvent(QShowEvent* event) override;

private:
    CaseCommentDialogue(QWidget* window, GrossingAreaForm* form);
    void load(const QString& comments, const QString& cassetteName, int cassetteIndex);
    static QCoro::Task<CassetteCommentEditor::Result> showAndWait(CaseCommentDialogue* dialog);
    static CassetteCommentEditor::Opening openingOf(const QString& comments, int cassetteIndex,
                                                    GrossingAreaForm* form);
    QString detailPieces() const;
    void render();
    void setFieldText(const QString& text);
    void fieldEdited();
    void fieldSelectionChanged();
    void updateStateAndPop();
    void closeUnchanged();

    GrossingAreaForm* m_form;
    int m_cassetteIndex;
    QString m_openingPieces;
    CassetteCommentEditor m_editor;
    QWidget* m_window;
    QLabel* m_heading = nullptr;
    QLineEdit* m_pieces = nullptr;
    templatewidgets::LimitedTextEdit* m_field = nullptr;
    templatewidgets::ChipArea* m_chips = nullptr;
    QPushButton* m_button = nullptr;
    bool m_settingText = false;
    bool m_focused = false;
    bool m_asking = false;
};
